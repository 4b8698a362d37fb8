// What the merged items make of this computer's documents: changed records
// replaced in place, new ones added, deleted ones moved into this computer's
// trash (by the trash's own rules, so the user can still restore them), and
// records the trash holds brought back when an edit elsewhere beat the delete.

import { moveToTrash, placeOf, putBack, type Trash, type TrashItem } from '../trash/trash'
import { applyKey, itemKey, type ItemTables, type LocalLists } from './changes'
import { isAlive, isSyncedRecord, unflatten } from './flatten'
import { inOneGo, inSlices, type Slicer, type Steps } from './slices'
import { SYNCED_DOCUMENTS, type SyncedDocument } from './syncState'

export interface Application {
  /** Only the documents that change. */
  lists: Partial<Record<SyncedDocument, unknown[]>>
  trash: Trash | null
  added: number
  changed: number
  /** Records moved into the trash. */
  removed: number
  /** Records brought back from the trash. */
  revived: number
}

function sameRecord(a: unknown, b: unknown): boolean {
  return JSON.stringify(a) === JSON.stringify(b)
}

function inTrash(trash: Trash, doc: SyncedDocument, id: string | number): TrashItem | undefined {
  return trash.items.find((item) => item.document === doc && item.record.id === id)
}

/** Puts the merged items named in `touched` into the documents. */
export function planApplication(
  tables: ItemTables,
  touched: ReadonlySet<string>,
  lists: LocalLists,
  trashNow: Trash,
  now: number,
): Application {
  return inOneGo(planSteps(tables, touched, lists, trashNow, now))
}

/**
 * `planApplication`, giving the thread back between slices; the same plan.
 * Built from `lists` and `trashNow`: it holds only while they are still the
 * documents, which the caller checks before it applies it.
 */
export function planApplicationInSlices(
  tables: ItemTables,
  touched: ReadonlySet<string>,
  lists: LocalLists,
  trashNow: Trash,
  now: number,
  slices: Slicer | null,
): Promise<Application> {
  return inSlices(planSteps(tables, touched, lists, trashNow, now), slices)
}

function* planSteps(
  tables: ItemTables,
  touched: ReadonlySet<string>,
  lists: LocalLists,
  trashNow: Trash,
  now: number,
): Steps<Application> {
  const application: Application = {
    lists: {},
    trash: null,
    added: 0,
    changed: 0,
    removed: 0,
    revived: 0,
  }
  if (touched.size === 0) return application
  let trash = trashNow
  for (const doc of SYNCED_DOCUMENTS) {
    let list: unknown[] | null = null
    const current = () => (list ??= [...lists[doc]])
    const indexOf = new Map<string, number>()
    for (const [index, record] of lists[doc].entries()) {
      if (isSyncedRecord(record) && !indexOf.has(itemKey(record.id))) {
        indexOf.set(itemKey(record.id), index)
      }
      if (index % 256 === 255) yield
    }
    const removals: string[] = []
    for (const [key, item] of Object.entries(tables[doc])) {
      if (!touched.has(applyKey(doc, key))) continue
      yield
      const at = indexOf.get(key)
      const alive = isAlive(item)
      if (at !== undefined) {
        const record = lists[doc][at] as Record<string, unknown>
        if (!alive) {
          removals.push(key)
          continue
        }
        const merged = unflatten(doc, item, record)
        if (!sameRecord(merged, record)) {
          current()[at] = merged
          application.changed += 1
        }
        continue
      }
      if (!alive) continue
      const kept = inTrash(trash, doc, item.id)
      const merged = unflatten(doc, item, kept?.record)
      if (kept) {
        // Edited elsewhere after it was deleted here: back where it was.
        trash = {
          items: trash.items.filter((entry) => entry !== kept),
          deletions: trash.deletions.filter(
            (entry) => !(entry.document === doc && entry.id === item.id),
          ),
        }
        list = putBack(current(), { ...kept, record: merged as TrashItem['record'] }, now).list
        application.revived += 1
      } else {
        current().push(merged)
        application.added += 1
      }
    }
    if (removals.length > 0) {
      const gone = new Set(removals)
      const source = current()
      const keptList: unknown[] = []
      for (const [index, record] of source.entries()) {
        if (isSyncedRecord(record) && gone.has(itemKey(record.id))) {
          gone.delete(itemKey(record.id))
          const place = placeOf(source as { id: string | number }[], index)
          trash = moveToTrash(trash, { document: doc, record, ...place }, now).trash
          application.removed += 1
          yield
        } else {
          keptList.push(record)
        }
      }
      list = keptList
    }
    if (list !== null) application.lists[doc] = list
  }
  if (trash !== trashNow) application.trash = trash
  return application
}

/** The records of the user's lists, for the share a sync may remove without asking. */
export function countRecords(lists: LocalLists): number {
  return SYNCED_DOCUMENTS.reduce(
    (sum, doc) => sum + lists[doc].filter((record) => isSyncedRecord(record)).length,
    0,
  )
}

/** More than this many removals, or more than half of the records, and the user is asked first. */
export const REMOVALS_ASKED_ABOVE = 50

export function removalsNeedConsent(removed: number, total: number): boolean {
  return removed > REMOVALS_ASKED_ABOVE || (removed > 1 && removed * 2 > total)
}
