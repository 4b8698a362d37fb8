// An item as a flat table of fields, so each field is merged on its own:
//   "$"              — the item lives (true) or was deleted (false);
//   "f:<name>"       — a field of the record;
//   "l:<id>:<name>"  — a field of one task of a card or item of a plan, by
//                      that entry's own id (JSON, so 7 and "7" differ);
//   "l:<id>:#"       — that entry's place in its list;
//   "l"              — the record has that list (it may be empty).
// A field stamped but absent from the table was removed.

import { isRecord } from '../shared/isRecord'
import type { ItemState, JsonValue, SyncedDocument } from './syncState'
import { compareStamps } from './hlc'

export const ALIVE = '$'
const POSITION = '#'
const LIST = 'l'

/** The list of entries inside a record that merges entry by entry. */
export const LIST_FIELD: Readonly<Record<SyncedDocument, string | null>> = {
  todoList: 'tasks',
  plans: 'items',
  notes: null,
}

export type Flat = Record<string, JsonValue>

type Entry = Record<string, unknown> & { id: string | number }

function hasId(value: unknown): value is Entry {
  return (
    isRecord(value) &&
    (typeof value.id === 'string' || (typeof value.id === 'number' && Number.isFinite(value.id)))
  )
}

export function isSyncedRecord(value: unknown): value is Entry {
  return hasId(value)
}

const listKey = (id: string | number, name: string) => `l:${JSON.stringify(id)}:${name}`

export function flatten(document: SyncedDocument, record: Entry): Flat {
  const flat: Flat = { [ALIVE]: true }
  const listField = LIST_FIELD[document]
  for (const [name, value] of Object.entries(record)) {
    if (name === 'id' || value === undefined) continue
    if (name === listField && Array.isArray(value) && value.every(hasId)) {
      // The list itself, so that an empty one survives and keeps its place.
      flat[LIST] = true
      value.forEach((entry, index) => {
        flat[listKey(entry.id, POSITION)] = index
        for (const [field, fieldValue] of Object.entries(entry)) {
          if (field !== 'id' && fieldValue !== undefined) {
            flat[listKey(entry.id, field)] = fieldValue as JsonValue
          }
        }
      })
      continue
    }
    flat[`f:${name}`] = value as JsonValue
  }
  return flat
}

interface ListKey {
  id: string | number
  name: string
}

function readListKey(key: string): ListKey | null {
  if (!key.startsWith('l:')) return null
  const split = key.lastIndexOf(':')
  if (split <= 2) return null
  try {
    const id = JSON.parse(key.slice(2, split)) as unknown
    if (typeof id !== 'string' && typeof id !== 'number') return null
    return { id, name: key.slice(split + 1) }
  } catch {
    return null
  }
}

/** Whether a key's value was stamped after `than` (an edit after a delete). */
function newerThan(item: ItemState, key: string, than: string | undefined): boolean {
  const stamp = item.s[key]
  return stamp !== undefined && (than === undefined || compareStamps(stamp, than) > 0)
}

/**
 * Whether the item lives: never deleted, or edited where the delete had not
 * seen it (an edit beats a delete, whichever came first by the clock). A
 * delete records in `p` the newest field stamp it had seen. Unknown while
 * its "$" has not arrived.
 */
export function isAlive(item: ItemState): boolean {
  const alive = item.v[ALIVE]
  if (alive === true) return true
  if (alive !== false) return false
  const seen = item.p?.[ALIVE] ?? item.s[ALIVE]
  return Object.keys(item.s).some((key) => key !== ALIVE && newerThan(item, key, seen))
}

/** The newest stamp among an item's fields, "$" aside: what a delete made now has seen. */
export function newestFieldStamp(item: ItemState): string | undefined {
  let newest: string | undefined
  for (const [key, stamp] of Object.entries(item.s)) {
    if (key !== ALIVE && (newest === undefined || compareStamps(stamp, newest) > 0)) newest = stamp
  }
  return newest
}

/**
 * The record the item's fields make. Fields keep the order of `template`
 * (the record as this computer has it), then of the table.
 */
export function unflatten(
  document: SyncedDocument,
  item: ItemState,
  template?: Record<string, unknown>,
): Record<string, unknown> & { id: string | number } {
  const listField = LIST_FIELD[document]
  const names: string[] = template ? Object.keys(template).filter((name) => name !== 'id') : []
  const entries = new Map<string, { id: string | number; fields: Record<string, JsonValue> }>()
  let hasList = listField !== null && template !== undefined && Array.isArray(template[listField])
  for (const key of Object.keys(item.s).concat(Object.keys(item.v))) {
    if (key === LIST && listField !== null) {
      if (item.v[LIST] === true) hasList = true
      if (!names.includes(listField)) names.push(listField)
      continue
    }
    if (key.startsWith('f:')) {
      const name = key.slice(2)
      if (!names.includes(name)) names.push(name)
      continue
    }
    const listKeyParts = readListKey(key)
    if (!listKeyParts || listField === null) continue
    hasList = true
    if (!names.includes(listField)) names.push(listField)
    const entryKey = JSON.stringify(listKeyParts.id)
    if (!entries.has(entryKey)) entries.set(entryKey, { id: listKeyParts.id, fields: {} })
    if (Object.hasOwn(item.v, key)) {
      entries.get(entryKey)!.fields[listKeyParts.name] = item.v[key]
    }
  }
  const record: Record<string, unknown> & { id: string | number } = { id: item.id }
  for (const name of names) {
    if (name === listField && hasList) {
      record[name] = listOf(item, entries, template?.[name])
      continue
    }
    const key = `f:${name}`
    if (Object.hasOwn(item.v, key)) record[name] = item.v[key]
  }
  return record
}

function listOf(
  item: ItemState,
  entries: Map<string, { id: string | number; fields: Record<string, JsonValue> }>,
  templateList: unknown,
): Record<string, unknown>[] {
  // Field order of each entry follows the template's first entry.
  const first = Array.isArray(templateList) && isRecord(templateList[0]) ? templateList[0] : null
  const order = first ? Object.keys(first) : []
  const living: { position: number; id: string | number; entry: Record<string, unknown> }[] = []
  for (const [entryKey, { id, fields }] of entries) {
    const positionKey = `l:${entryKey}:${POSITION}`
    const present = Object.hasOwn(item.v, positionKey)
    // A removal records the newest stamp it had seen of the entry, as a delete does.
    const removedAt = item.p?.[positionKey] ?? item.s[positionKey]
    const edited = Object.keys(item.s).some(
      (key) =>
        key.startsWith(`l:${entryKey}:`) && key !== positionKey && newerThan(item, key, removedAt),
    )
    if (!present && !(removedAt !== undefined && edited)) continue
    const entry: Record<string, unknown> = { id }
    const names = [...order.filter((name) => name !== 'id')]
    for (const name of Object.keys(fields)) if (!names.includes(name)) names.push(name)
    for (const name of names) {
      if (name !== POSITION && Object.hasOwn(fields, name)) entry[name] = fields[name]
    }
    const position = typeof fields[POSITION] === 'number' ? fields[POSITION] : Infinity
    living.push({ position, id, entry })
  }
  living.sort(
    (a, b) =>
      // Infinity − Infinity is NaN, which falls through to the id as well.
      a.position - b.position || JSON.stringify(a.id).localeCompare(JSON.stringify(b.id)),
  )
  return living.map(({ entry }) => entry)
}
