// Changes item by item and field by field: what this computer changed since
// the version it last agreed on, and how a change from elsewhere merges in.
// Every field is its own register where the later stamp wins, so computers
// that have seen the same changes hold the same items, whatever the order.

import { dateText, hourMinuteText, localDateParts, localTimeParts } from '../shared/dateFormat'
import { compareStamps, deviceOf, wallOf, type HybridClock, type Stamp } from './hlc'
import { ALIVE, flatten, isAlive, isSyncedRecord, newestFieldStamp, type Flat } from './flatten'
import { inOneGo, inSlices, type Slicer, type Steps } from './slices'
import {
  SYNCED_DOCUMENTS,
  type ItemState,
  type ItemTable,
  type ItemTables,
  type JsonValue,
  type SyncedDocument,
} from './syncState'

export type { ItemTables }

/** One item's changed fields, as it travels in a log segment or a snapshot. */
export interface ItemChange {
  doc: SyncedDocument
  id: string | number
  v: Record<string, JsonValue>
  s: Record<string, Stamp>
  p?: Record<string, Stamp>
}

export type LocalLists = Record<SyncedDocument, readonly unknown[]>

/** Fields whose losing side, when both computers changed them, is kept as a copy. */
const COPIED_ON_CONFLICT: Readonly<Record<SyncedDocument, readonly string[]>> = {
  notes: ['f:content'],
  todoList: [],
  plans: [],
}

export const itemKey = (id: string | number): string => JSON.stringify(id)

const isPositionKey = (field: string) => field.startsWith('l:') && field.endsWith(':#')

/** The newest stamp among the fields of the task or plan item whose place is `positionKey`. */
function newestEntryStamp(item: ItemState, positionKey: string): Stamp | undefined {
  const prefix = positionKey.slice(0, -1)
  let newest: Stamp | undefined
  for (const [field, stamp] of Object.entries(item.s)) {
    if (field.startsWith(prefix) && (newest === undefined || compareStamps(stamp, newest) > 0)) {
      newest = stamp
    }
  }
  return newest
}

function sameJson(a: JsonValue | undefined, b: JsonValue | undefined): boolean {
  if (a === b) return true
  if (a === undefined || b === undefined) return false
  return JSON.stringify(a) === JSON.stringify(b)
}

function changedKeys(flat: Flat, old: ItemState | undefined): string[] {
  if (!old) return Object.keys(flat)
  const keys = new Set([...Object.keys(flat), ...Object.keys(old.v)])
  return [...keys].filter((key) => !sameJson(flat[key], old.v[key]))
}

function withField(
  item: ItemState,
  key: string,
  value: JsonValue | undefined,
  stamp: Stamp,
  previous: Stamp | undefined,
  keepPrevious: boolean,
): void {
  if (value === undefined) delete item.v[key]
  else item.v[key] = value
  item.s[key] = stamp
  if (!keepPrevious) return
  item.p ??= {}
  if (previous === undefined) delete item.p[key]
  else item.p[key] = previous
}

function copyItem(item: ItemState): ItemState {
  return {
    id: item.id,
    v: { ...item.v },
    s: { ...item.s },
    ...(item.p ? { p: { ...item.p } } : {}),
  }
}

/** A note holding the losing text of a conflict; its id follows from the losing version, so it is made once. */
export interface ConflictCopy {
  id: string
  title: string
  content: JsonValue
  tags: JsonValue
  at: number
}

function hashText(text: string): string {
  let hash = 0x811c9dc5
  for (let i = 0; i < text.length; i += 1) {
    hash ^= text.charCodeAt(i)
    hash = Math.imul(hash, 0x01000193)
  }
  return (hash >>> 0).toString(36)
}

export function conflictTitle(title: string, deviceName: string, at: number): string {
  const moment = new Date(at)
  const time = `${dateText(localDateParts(moment))} ${hourMinuteText(localTimeParts(moment))}`
  return `${title}（冲突副本 ${deviceName} ${time}）`
}

function conflictCopy(
  item: ItemState,
  losing: JsonValue | undefined,
  losingStamp: Stamp,
  deviceName: string,
): ConflictCopy {
  const title = typeof item.v['f:title'] === 'string' ? item.v['f:title'] : ''
  const at = wallOf(losingStamp)
  return {
    id: `note-${at}-conflict${hashText(`${String(item.id)}|${losingStamp}`)}`,
    title: conflictTitle(title.trim() === '' ? '无标题' : title, deviceName, at),
    content: losing ?? '',
    tags: item.v['f:tags'] ?? [],
    at,
  }
}

/** Puts a conflict copy into the notes as a new item of this computer. */
function addCopy(table: ItemTable, copy: ConflictCopy, clock: HybridClock): void {
  const key = itemKey(copy.id)
  if (table[key]) return
  const flat = flatten('notes', {
    id: copy.id,
    createdAt: copy.at,
    updatedAt: copy.at,
    title: copy.title,
    content: copy.content,
    tags: copy.tags,
  })
  const item: ItemState = { id: copy.id, v: {}, s: {} }
  for (const [field, value] of Object.entries(flat)) item.v[field] = value
  for (const field of Object.keys(flat)) item.s[field] = clock.now()
  table[key] = item
}

export interface Detected {
  items: ItemTables
  /** Items whose version here differs from the records now: they go back into the documents. */
  reapply: Set<string>
  /** How many fields a restore would have set back over a newer change made elsewhere. */
  keptOverRestore: number
  changed: number
}

export interface DetectOptions {
  deviceId: string
  deviceName: string
  /** Set after a restore from a backup of that time: see `detectLocalChanges`. */
  restoredFrom: number | null
}

export const applyKey = (doc: SyncedDocument, key: string): string => `${doc}\n${key}`

// A record object already found equal to an item's fields (`v`, which is
// never changed in place) needs no second look: the pages replace the
// records they change, so most of a long list is looked at once per run.
const matched = new WeakMap<object, Record<string, JsonValue>>()

/**
 * Compares the records not yet found equal to their agreed version, giving
 * the page's thread back between slices: the first round after a start
 * looks at every record once, thousands with years of data, and must not
 * hold the window meanwhile. `detectLocalChanges` then looks again only at
 * what changed. Records and versions are never changed in place, so what is
 * found stays true while the lists change during a pause.
 */
export function compareInSlices(
  tables: ItemTables,
  lists: LocalLists,
  slices: Slicer,
): Promise<void> {
  return inSlices(compareSteps(tables, lists), slices)
}

function* compareSteps(tables: ItemTables, lists: LocalLists): Steps<void> {
  for (const doc of SYNCED_DOCUMENTS) {
    for (const record of lists[doc]) {
      if (!isSyncedRecord(record)) continue
      const old = tables[doc][itemKey(record.id)]
      if (!old || matched.get(record) === old.v) continue
      if (changedKeys(flatten(doc, record), old).length === 0) matched.set(record, old.v)
      yield
    }
  }
}

/**
 * Stamps every field that differs from the version last agreed on. A record
 * gone from its list is deleted (its "$" becomes false); a record back from
 * the trash lives again.
 *
 * After a restore the differences are an old version put back, not new
 * edits: a field that another computer changed after the backup was taken
 * keeps that newer value (the record gets it back, a note's text losing to it
 * is kept as a conflict copy), so a restore neither beats newer edits made
 * elsewhere nor is silently undone. Fields this computer changed itself, or
 * that nobody changed since the backup, take the restored value.
 */
export function detectLocalChanges(
  tables: ItemTables,
  lists: LocalLists,
  clock: HybridClock,
  options: DetectOptions,
): Detected {
  return inOneGo(detectSteps(tables, lists, clock, options))
}

/** `detectLocalChanges`, giving the thread back between slices; the same result. */
export function detectLocalChangesInSlices(
  tables: ItemTables,
  lists: LocalLists,
  clock: HybridClock,
  options: DetectOptions,
  slices: Slicer | null,
): Promise<Detected> {
  return inSlices(detectSteps(tables, lists, clock, options), slices)
}

function* detectSteps(
  tables: ItemTables,
  lists: LocalLists,
  clock: HybridClock,
  options: DetectOptions,
): Steps<Detected> {
  const items = { ...tables } as ItemTables
  const reapply = new Set<string>()
  let keptOverRestore = 0
  let changed = 0
  for (const doc of SYNCED_DOCUMENTS) {
    const table: ItemTable = { ...tables[doc] }
    const copies: ConflictCopy[] = []
    const seen = new Set<string>()
    for (const record of lists[doc]) {
      if (!isSyncedRecord(record)) continue
      const key = itemKey(record.id)
      if (seen.has(key)) continue
      seen.add(key)
      const old = table[key]
      if (old && matched.get(record) === old.v) continue
      yield
      const flat = flatten(doc, record)
      const keys = changedKeys(flat, old)
      if (keys.length === 0) {
        if (old) matched.set(record, old.v)
        continue
      }
      const item: ItemState = old ? copyItem(old) : { id: record.id, v: {}, s: {} }
      // The fields of a removed task stay as they were: an edit made elsewhere brings it back whole.
      const removedEntries = keys
        .filter((field) => isPositionKey(field) && flat[field] === undefined)
        .map((field) => field.slice(0, -1))
      for (const field of keys) {
        if (!isPositionKey(field) && removedEntries.some((prefix) => field.startsWith(prefix))) {
          continue
        }
        const before = old?.s[field]
        if (
          options.restoredFrom !== null &&
          before !== undefined &&
          deviceOf(before) !== options.deviceId &&
          wallOf(before) > options.restoredFrom
        ) {
          keptOverRestore += 1
          reapply.add(applyKey(doc, key))
          if (COPIED_ON_CONFLICT[doc].includes(field) && flat[field] !== undefined) {
            const restored = { ...item, v: { ...item.v, 'f:title': flat['f:title'] ?? '' } }
            copies.push(conflictCopy(restored, flat[field], clock.now(), options.deviceName))
          }
          continue
        }
        changed += 1
        if (isPositionKey(field) && flat[field] === undefined) {
          // A task or plan item removed: like a delete, it records what it had seen.
          withField(item, field, undefined, clock.now(), newestEntryStamp(item, field), true)
          continue
        }
        withField(
          item,
          field,
          flat[field],
          clock.now(),
          before,
          COPIED_ON_CONFLICT[doc].includes(field),
        )
      }
      table[key] = item
    }
    for (const [key, item] of Object.entries(table)) {
      if (seen.has(key) || !isAlive(item)) continue
      yield
      const before = item.s[ALIVE]
      if (
        options.restoredFrom !== null &&
        before !== undefined &&
        deviceOf(before) !== options.deviceId &&
        wallOf(before) > options.restoredFrom
      ) {
        keptOverRestore += 1
        reapply.add(applyKey(doc, key))
        continue
      }
      const deleted = copyItem(item)
      withField(deleted, ALIVE, false, clock.now(), newestFieldStamp(item), true)
      table[key] = deleted
      changed += 1
    }
    for (const copy of copies) {
      addCopy(table, copy, clock)
      reapply.add(applyKey(doc, itemKey(copy.id)))
    }
    items[doc] = table
  }
  return { items, reapply, keptOverRestore, changed }
}

export interface Merged {
  /** Items whose version changed: they go into the documents. */
  touched: Set<string>
  copies: number
}

/**
 * Merges changes from another computer into `tables` (changed in place: the
 * caller passes its own copy). A field takes the change's value when its
 * stamp is later. When a note's text changed here too since the version the
 * other computer started from, the text that loses here is kept as a copy;
 * the computer whose text loses makes the copy, so it is made once.
 */
export function mergeChanges(
  tables: ItemTables,
  changes: readonly ItemChange[],
  clock: HybridClock,
  me: { deviceId: string; deviceName: string },
): Merged {
  return inOneGo(mergeSteps(tables, changes, clock, me))
}

/**
 * `mergeChanges`, giving the thread back between slices; the same result.
 * Nothing but the caller may touch `tables` and `clock` until it resolves.
 */
export function mergeChangesInSlices(
  tables: ItemTables,
  changes: readonly ItemChange[],
  clock: HybridClock,
  me: { deviceId: string; deviceName: string },
  slices: Slicer | null,
): Promise<Merged> {
  return inSlices(mergeSteps(tables, changes, clock, me), slices)
}

function* mergeSteps(
  tables: ItemTables,
  changes: readonly ItemChange[],
  clock: HybridClock,
  me: { deviceId: string; deviceName: string },
): Steps<Merged> {
  const touched = new Set<string>()
  let copies = 0
  // Each table is copied once, not once per change: snapshots carry thousands.
  const copied = new Set<SyncedDocument>()
  for (const change of changes) {
    yield
    if (!copied.has(change.doc)) {
      tables[change.doc] = { ...tables[change.doc] }
      copied.add(change.doc)
    }
    const table = tables[change.doc]
    const key = itemKey(change.id)
    const old = table[key]
    const item: ItemState = old ? copyItem(old) : { id: change.id, v: {}, s: {} }
    let took = false
    for (const [field, stamp] of Object.entries(change.s)) {
      clock.receive(stamp)
      const current = item.s[field]
      if (current !== undefined && compareStamps(stamp, current) <= 0) continue
      const incoming = Object.hasOwn(change.v, field) ? change.v[field] : undefined
      const keepsCopy = COPIED_ON_CONFLICT[change.doc].includes(field)
      if (
        keepsCopy &&
        current !== undefined &&
        deviceOf(current) === me.deviceId &&
        change.p?.[field] !== current &&
        !sameJson(item.v[field], incoming)
      ) {
        const copy = conflictCopy(item, item.v[field], current, me.deviceName)
        const before = Object.keys(table).length
        addCopy(table, copy, clock)
        if (Object.keys(table).length > before) {
          touched.add(applyKey(change.doc, itemKey(copy.id)))
          copies += 1
        }
      }
      withField(
        item,
        field,
        incoming,
        stamp,
        change.p?.[field],
        keepsCopy || field === ALIVE || isPositionKey(field),
      )
      took = true
    }
    if (!took) continue
    table[key] = item
    touched.add(applyKey(change.doc, key))
  }
  return { touched, copies }
}

/** This computer's fields stamped after `sentUpTo`; every field of every item when nothing was sent yet. */
export function unsentChanges(
  tables: ItemTables,
  deviceId: string,
  sentUpTo: Stamp | null,
): ItemChange[] {
  return inOneGo(unsentSteps(tables, deviceId, sentUpTo))
}

/** `unsentChanges`, giving the thread back between slices. */
export function unsentChangesInSlices(
  tables: ItemTables,
  deviceId: string,
  sentUpTo: Stamp | null,
  slices: Slicer | null,
): Promise<ItemChange[]> {
  return inSlices(unsentSteps(tables, deviceId, sentUpTo), slices)
}

function* unsentSteps(
  tables: ItemTables,
  deviceId: string,
  sentUpTo: Stamp | null,
): Steps<ItemChange[]> {
  const changes: ItemChange[] = []
  for (const doc of SYNCED_DOCUMENTS) {
    for (const item of Object.values(tables[doc])) {
      yield
      const change: ItemChange = { doc, id: item.id, v: {}, s: {} }
      let any = false
      for (const [field, stamp] of Object.entries(item.s)) {
        // The cheap comparison first: most stamps are long sent.
        if (
          sentUpTo !== null &&
          (compareStamps(stamp, sentUpTo) <= 0 || deviceOf(stamp) !== deviceId)
        ) {
          continue
        }
        any = true
        change.s[field] = stamp
        if (Object.hasOwn(item.v, field)) change.v[field] = item.v[field]
        const previous = item.p?.[field]
        if (previous !== undefined) (change.p ??= {})[field] = previous
      }
      if (any) changes.push(change)
    }
  }
  return changes
}

/**
 * For a target this computer has just set up or joined: every field it knows
 * that did not just come from that target.
 */
export function firstChanges(
  before: ItemTables,
  after: ItemTables,
  deviceId: string,
): ItemChange[] {
  return inOneGo(firstSteps(before, after, deviceId))
}

/** `firstChanges`, giving the thread back between slices. */
export function firstChangesInSlices(
  before: ItemTables,
  after: ItemTables,
  deviceId: string,
  slices: Slicer | null,
): Promise<ItemChange[]> {
  return inSlices(firstSteps(before, after, deviceId), slices)
}

function* firstSteps(before: ItemTables, after: ItemTables, deviceId: string): Steps<ItemChange[]> {
  const all = yield* unsentSteps(after, '', null)
  const kept: ItemChange[] = []
  for (const change of all) {
    yield
    const known = before[change.doc][itemKey(change.id)]
    const fields = Object.keys(change.s).filter(
      (field) => known?.s[field] === change.s[field] || deviceOf(change.s[field]) === deviceId,
    )
    if (fields.length === 0) continue
    const ours: ItemChange = { doc: change.doc, id: change.id, v: {}, s: {} }
    for (const field of fields) {
      ours.s[field] = change.s[field]
      if (Object.hasOwn(change.v, field)) ours.v[field] = change.v[field]
      const previous = change.p?.[field]
      if (previous !== undefined) (ours.p ??= {})[field] = previous
    }
    kept.push(ours)
  }
  return kept
}

/** Every item as a change carrying all its fields: the body of a snapshot. */
export function allChanges(tables: ItemTables): ItemChange[] {
  return unsentChanges(tables, '', null)
}

/** The newest stamp of this computer among the items, for `sentUpTo`. */
export function newestOwnStamp(tables: ItemTables, deviceId: string): Stamp | null {
  let newest: Stamp | null = null
  for (const doc of SYNCED_DOCUMENTS) {
    for (const item of Object.values(tables[doc])) {
      for (const stamp of Object.values(item.s)) {
        if (deviceOf(stamp) === deviceId && (newest === null || stamp > newest)) newest = stamp
      }
    }
  }
  return newest
}

/** Deleted items are forgotten this long after their delete, like the trash's records of deletions. */
export const TOMBSTONE_DAYS = 90

/** The tables without items deleted more than `TOMBSTONE_DAYS` ago; the same object when none are. */
export function forgetOldDeletions(tables: ItemTables, now: number): ItemTables {
  const before = now - TOMBSTONE_DAYS * 24 * 60 * 60 * 1000
  let result = tables
  for (const doc of SYNCED_DOCUMENTS) {
    const old = Object.entries(tables[doc]).filter(
      ([, item]) =>
        item.v[ALIVE] === false && !isAlive(item) && wallOf(item.s[ALIVE] ?? '') < before,
    )
    if (old.length === 0) continue
    const table = { ...tables[doc] }
    for (const [key] of old) delete table[key]
    result = { ...result, [doc]: table }
  }
  return result
}
