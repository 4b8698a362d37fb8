// The rules of the trash: what a delete keeps, where a restore puts a record
// back, and when things are gone for good. Pure functions of the stored
// trash and `now`; the trash service applies them to the documents.

import { excerptOf, plainExcerptOf } from '../shared/excerpt'
import { isRecord } from '../shared/isRecord'
import type { Parsed } from '../store/document'

/** The documents whose records go to the trash when deleted. */
export type TrashedDocument = 'todoList' | 'plans' | 'notes'

export type RecordId = string | number

/** A deleted record with everything needed to put it back where it was. */
export interface TrashItem {
  /** Unique within the trash. */
  trashId: string
  document: TrashedDocument
  /** The whole record as it was stored. */
  record: { id: RecordId } & Record<string, unknown>
  /** When it was deleted, ms since 1970. */
  deletedAt: number
  /** Its index in its list when it was deleted. */
  index: number
  /** The id of the record just before it then; null when it was first. */
  afterId: RecordId | null
}

/**
 * That a record was deleted, for carrying deletions to other computers. It
 * lives while the record is in the trash; a permanent delete or purge stamps
 * `purgedAt`, and the record is dropped `DELETION_RECORD_DAYS` after that.
 */
export interface DeletionRecord {
  document: TrashedDocument
  id: RecordId
  deletedAt: number
  purgedAt?: number
}

export interface Trash {
  /** Newest first. */
  items: TrashItem[]
  deletions: DeletionRecord[]
}

export const TRASH_DAYS = 30
export const DELETION_RECORD_DAYS = 90
const DAY_MS = 24 * 60 * 60 * 1000

export const EMPTY_TRASH: Trash = Object.freeze({ items: [], deletions: [] }) as Trash

export const KIND_LABELS: Readonly<Record<TrashedDocument, string>> = {
  todoList: '待办',
  plans: '计划',
  notes: '笔记',
}

const TRASHED_DOCUMENTS: readonly string[] = Object.keys(KIND_LABELS)

function isTrashedDocument(value: unknown): value is TrashedDocument {
  return typeof value === 'string' && TRASHED_DOCUMENTS.includes(value)
}

function isRecordId(value: unknown): value is RecordId {
  return typeof value === 'string' || (typeof value === 'number' && Number.isFinite(value))
}

const isTime = (value: unknown): value is number =>
  typeof value === 'number' && Number.isFinite(value)

function isTrashItem(value: unknown): value is TrashItem {
  return (
    isRecord(value) &&
    typeof value.trashId === 'string' &&
    isTrashedDocument(value.document) &&
    isRecord(value.record) &&
    isRecordId(value.record.id) &&
    isTime(value.deletedAt) &&
    Number.isInteger(value.index) &&
    (value.index as number) >= 0 &&
    (value.afterId === null || isRecordId(value.afterId))
  )
}

function isDeletionRecord(value: unknown): value is DeletionRecord {
  return (
    isRecord(value) &&
    isTrashedDocument(value.document) &&
    isRecordId(value.id) &&
    isTime(value.deletedAt) &&
    (value.purgedAt === undefined || isTime(value.purgedAt))
  )
}

/** The stored trash; entries that cannot be read are dropped, their text kept aside first. */
export function parseTrash(value: unknown): Parsed<Trash> {
  if (!isRecord(value) || !Array.isArray(value.items) || !Array.isArray(value.deletions)) {
    return { ok: false, error: new TypeError('the stored trash is not a trash') }
  }
  const items = (value.items as unknown[]).filter(isTrashItem)
  const deletions = (value.deletions as unknown[]).filter(isDeletionRecord)
  const trash = { items, deletions }
  if (items.length === value.items.length && deletions.length === value.deletions.length) {
    return { ok: true, value: trash }
  }
  return {
    ok: true,
    value: trash,
    repaired: new TypeError('the stored trash holds entries that cannot be read'),
    lossy: true,
  }
}

/** The title a user knows the record by. */
export function titleOf(item: Pick<TrashItem, 'document' | 'record'>): string {
  const field = item.document === 'plans' ? item.record.name : item.record.title
  const title = typeof field === 'string' ? field.trim() : ''
  return title === '' ? '（无标题）' : title
}

function sameRecord(a: { document: TrashedDocument; id: RecordId }, b: typeof a): boolean {
  return a.document === b.document && a.id === b.id
}

/** What a delete hands to the trash. */
export interface Deleted {
  document: TrashedDocument
  record: { readonly id: RecordId }
  index: number
  afterId: RecordId | null
}

/** Where a record stands in its list, for `moveToTrash`. */
export function placeOf<T extends { id: RecordId }>(
  list: readonly T[],
  index: number,
): Pick<Deleted, 'index' | 'afterId'> {
  return { index, afterId: index > 0 ? list[index - 1].id : null }
}

/** The trash with the deleted record on top, and its deletion record. */
export function moveToTrash(
  trash: Trash,
  deleted: Deleted,
  now: number,
): { trash: Trash; item: TrashItem } {
  const taken = new Set(trash.items.map((item) => item.trashId))
  let trashId = `${deleted.document}:${String(deleted.record.id)}:${now}`
  for (let n = 2; taken.has(trashId); n += 1) {
    trashId = `${deleted.document}:${String(deleted.record.id)}:${now}:${n}`
  }
  const record = deleted.record as TrashItem['record']
  const item: TrashItem = { trashId, ...deleted, record, deletedAt: now }
  const deletion: DeletionRecord = { document: deleted.document, id: record.id, deletedAt: now }
  return {
    item,
    trash: {
      items: [item, ...trash.items],
      deletions: [...trash.deletions.filter((entry) => !sameRecord(entry, deletion)), deletion],
    },
  }
}

/**
 * Takes an item out to be restored: its deletion record goes too, since the
 * record lives again. Null when the trash no longer holds it.
 */
export function takeFromTrash(
  trash: Trash,
  trashId: string,
): { trash: Trash; item: TrashItem } | null {
  const item = trash.items.find((entry) => entry.trashId === trashId)
  if (!item) return null
  const id = { document: item.document, id: item.record.id }
  return {
    item,
    trash: {
      items: trash.items.filter((entry) => entry !== item),
      deletions: trash.deletions.filter((entry) => !sameRecord(entry, id)),
    },
  }
}

function purgeItems(trash: Trash, gone: (item: TrashItem) => boolean, now: number): Trash {
  const purged = trash.items.filter(gone)
  if (purged.length === 0) return trash
  const stamp = (entry: DeletionRecord): DeletionRecord =>
    entry.purgedAt === undefined &&
    purged.some((item) => sameRecord(entry, { document: item.document, id: item.record.id }))
      ? { ...entry, purgedAt: now }
      : entry
  return {
    items: trash.items.filter((item) => !gone(item)),
    deletions: trash.deletions.map(stamp),
  }
}

/** Deletes one item for good; its deletion record stays for the sync to carry. */
export function deleteForGood(trash: Trash, trashId: string, now: number): Trash {
  return purgeItems(trash, (item) => item.trashId === trashId, now)
}

export function emptyTrash(trash: Trash, now: number): Trash {
  return purgeItems(trash, () => true, now)
}

/**
 * Items deleted `TRASH_DAYS` ago or earlier are deleted for good; deletion
 * records purged `DELETION_RECORD_DAYS` ago are dropped. The same object
 * when nothing is due, so nothing is written.
 */
export function purgeExpired(trash: Trash, now: number): Trash {
  const afterItems = purgeItems(trash, (item) => item.deletedAt <= now - TRASH_DAYS * DAY_MS, now)
  const keep = (entry: DeletionRecord) =>
    entry.purgedAt === undefined || entry.purgedAt > now - DELETION_RECORD_DAYS * DAY_MS
  if (afterItems.deletions.every(keep)) return afterItems
  return { items: afterItems.items, deletions: afterItems.deletions.filter(keep) }
}

/** The items newest first, as the trash view lists them. */
export function newestFirst(items: readonly TrashItem[]): TrashItem[] {
  return [...items].sort((a, b) => b.deletedAt - a.deletedAt)
}

/**
 * An id no record of the list has, of the same kind as the old one: cards
 * and notes have text ids, plans numbers; all are made from `now`.
 */
export function freshId(
  document: TrashedDocument,
  taken: ReadonlySet<RecordId>,
  now: number,
  random: () => number = Math.random,
): RecordId {
  for (let stamp = now; ; stamp += 1) {
    const id: RecordId =
      document === 'plans'
        ? stamp
        : document === 'notes'
          ? `note-${stamp}-${random().toString(36).substring(2, 11)}`
          : String(stamp)
    if (!taken.has(id)) return id
  }
}

function idOf(entry: unknown): unknown {
  return isRecord(entry) ? entry.id : undefined
}

/**
 * Where the item's record goes back in the list as it is now: right after
 * the record that was before it, else at its old index (or the end). When a
 * record of the list has its id now, the restored one gets a fresh id, so
 * neither overwrites the other.
 */
export function placeBack(
  list: readonly unknown[],
  item: TrashItem,
  now: number,
): { index: number; record: TrashItem['record']; renamed: boolean } {
  const taken = new Set<RecordId>()
  for (const entry of list) {
    const id = idOf(entry)
    if (isRecordId(id)) taken.add(id)
  }
  const renamed = taken.has(item.record.id)
  const record = renamed
    ? { ...item.record, id: freshId(item.document, taken, now) }
    : { ...item.record }
  let index: number
  if (item.afterId === null) index = 0
  else {
    const before = list.findIndex((entry) => idOf(entry) === item.afterId)
    index = before >= 0 ? before + 1 : Math.min(item.index, list.length)
  }
  return { index, record, renamed }
}

/** The list with the item's record back at its place (see `placeBack`). */
export function putBack<T>(
  list: readonly T[],
  item: TrashItem,
  now: number,
): { list: T[]; record: TrashItem['record']; renamed: boolean } {
  const { index, record, renamed } = placeBack(list, item, now)
  return { list: [...list.slice(0, index), record as T, ...list.slice(index)], record, renamed }
}

const EXCERPT_LENGTH = 80

function joinedTexts(list: unknown, field: string): string {
  if (!Array.isArray(list)) return ''
  return list
    .map((entry) => (isRecord(entry) && typeof entry[field] === 'string' ? entry[field] : ''))
    .filter((text) => text.trim() !== '')
    .join('、')
}

/** A short plain-text excerpt: a note's text, a card's tasks, a plan's items. */
export function excerptOfItem(item: Pick<TrashItem, 'document' | 'record'>): string {
  switch (item.document) {
    case 'notes':
      return plainExcerptOf(item.record.content, EXCERPT_LENGTH)
    case 'todoList':
      return excerptOf(joinedTexts(item.record.tasks, 'content'), EXCERPT_LENGTH)
    case 'plans':
      return excerptOf(joinedTexts(item.record.items, 'name'), EXCERPT_LENGTH)
  }
}

/** Whole days until the item is purged, at least 0. */
export function daysLeft(item: Pick<TrashItem, 'deletedAt'>, now: number): number {
  return Math.max(0, Math.ceil((item.deletedAt + TRASH_DAYS * DAY_MS - now) / DAY_MS))
}
