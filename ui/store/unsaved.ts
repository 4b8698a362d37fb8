// Changes that storage refused. The screen keeps showing them, so each record
// whose save was refused is marked until a later save of its document is
// taken, the refused value is kept for an export, and the failure stays on
// screen until the user dismisses it.

import { reactive, readonly } from 'vue'
import type { StorageKey } from './storage'

export interface SaveFailure {
  /** Grows with every refusal, so a repeated message counts as new. */
  id: number
  message: string
}

interface UnsavedState {
  failure: SaveFailure | null
  /** Ids (as text) of the records of each list document that are not saved. */
  ids: Partial<Record<StorageKey, string[]>>
}

const state = reactive<UnsavedState>({ failure: null, ids: {} })
/** The last refused value of each document, for an export of what is on screen. */
const refusedValues = new Map<StorageKey, unknown>()
let lastId = 0

export const unsavedState = readonly(state)

/** Text of the record ids of a list, by id. */
function recordsById(list: unknown): Map<string, string> {
  const byId = new Map<string, string>()
  if (!Array.isArray(list)) return byId
  for (const entry of list as unknown[]) {
    if (typeof entry !== 'object' || entry === null || !('id' in entry)) continue
    byId.set(String((entry as { id: unknown }).id), JSON.stringify(entry))
  }
  return byId
}

/**
 * The ids of the records in `refused` that differ from (or are missing in)
 * the stored text: the ones the user would lose.
 */
export function changedIds(refused: unknown, storedText: string | null): string[] {
  let stored = new Map<string, string>()
  try {
    if (storedText) stored = recordsById(JSON.parse(storedText) as unknown)
  } catch {
    // Unreadable: nothing of the list is saved.
  }
  const ids: string[] = []
  for (const [id, text] of recordsById(refused)) if (stored.get(id) !== text) ids.push(id)
  return ids
}

export function recordRefusedSave(
  key: StorageKey,
  value: unknown,
  storedText: string | null,
  message: string,
): void {
  refusedValues.set(key, value)
  if (Array.isArray(value)) state.ids[key] = changedIds(value, storedText)
  lastId += 1
  state.failure = { id: lastId, message }
}

export function recordTakenSave(key: StorageKey): void {
  refusedValues.delete(key)
  if (state.ids[key]?.length) state.ids[key] = []
}

export function isUnsaved(key: StorageKey, id: string | number): boolean {
  return state.ids[key]?.includes(String(id)) ?? false
}

/** The refused value of `key` when its latest save was refused. */
export function refusedValue(key: StorageKey): { value: unknown } | null {
  return refusedValues.has(key) ? { value: refusedValues.get(key) } : null
}

export function dismissSaveFailure(): void {
  state.failure = null
}
