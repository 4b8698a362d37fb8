// This computer's sync state in the store. Until it is first saved, one fresh
// state (with one new device id) stands in for it.

import { documents } from '../store/documents'
import { freshSyncState, newDeviceId, type SyncState } from './syncState'

export const syncStateDocument = documents.syncState

let unsaved: SyncState | null = null

function randomUnit(): number {
  const values = new Uint32Array(1)
  globalThis.crypto.getRandomValues(values)
  return values[0] / 0x100000000
}

/** The stored state; a fresh one while none is stored or it cannot be read. Reactive. */
export function readSyncState(): SyncState {
  const read = syncStateDocument.loadLogged()
  if (read.kind === 'ok') return read.value
  unsaved ??= freshSyncState(newDeviceId(randomUnit))
  return unsaved
}

export function saveSyncState(state: SyncState): Promise<boolean> {
  unsaved = null
  return syncStateDocument.save(state)
}

/**
 * A restore put back the data of a backup taken at `time`: the next round
 * treats the differences as that old version, not as new edits.
 */
export async function markRestored(time: number): Promise<void> {
  const state = readSyncState()
  if (state.syncId === null) return
  await saveSyncState({ ...state, restoredFrom: time })
}

export { randomUnit }
