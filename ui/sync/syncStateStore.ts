// This computer's sync state in the store: the state itself, which every
// round saves (its last sync, its cursors), and the item tables, many
// megabytes with years of data, kept in shards by item and written only
// where an item changed. Until the state is first saved, one fresh state
// (with one new device id) stands in for it.

import { documents } from '../store/documents'
import { SYNC_ITEM_SHARD_KEYS } from '../store/registry'
import {
  SYNCED_DOCUMENTS,
  emptyItems,
  freshSyncState,
  newDeviceId,
  withItems,
  type ItemTables,
  type StoredSyncState,
  type SyncState,
  type SyncedDocument,
} from './syncState'

export const syncStateDocument = documents.syncState
const shardDocuments = SYNC_ITEM_SHARD_KEYS.map((key) => documents[key])

let unsaved: SyncState | null = null

function randomUnit(): number {
  const values = new Uint32Array(1)
  globalThis.crypto.getRandomValues(values)
  return values[0] / 0x100000000
}

/** The shard an item is kept in: FNV-1a of its document and key, so it never moves. */
export function shardOf(doc: SyncedDocument, key: string): number {
  let hash = 0x811c9dc5
  const text = `${doc}\u0000${key}`
  for (let i = 0; i < text.length; i += 1) {
    hash ^= text.charCodeAt(i)
    hash = Math.imul(hash, 0x01000193)
  }
  return (hash >>> 0) % shardDocuments.length
}

function splitIntoShards(items: ItemTables): ItemTables[] {
  const shards = shardDocuments.map(emptyItems)
  for (const doc of SYNCED_DOCUMENTS) {
    for (const [key, item] of Object.entries(items[doc])) shards[shardOf(doc, key)][doc][key] = item
  }
  return shards
}

function joinShards(shards: readonly (ItemTables | null)[]): ItemTables {
  const items = emptyItems()
  for (const shard of shards) {
    if (shard) for (const doc of SYNCED_DOCUMENTS) Object.assign(items[doc], shard[doc])
  }
  return items
}

/** The last combined state, so readers get the same object while no document changed. */
let combined: {
  stored: StoredSyncState
  shards: readonly (ItemTables | null)[]
  state: SyncState
} | null = null

/** The stored state; a fresh one while none is stored or it cannot be read. Reactive. */
export function readSyncState(): SyncState {
  const read = syncStateDocument.loadLogged()
  if (read.kind !== 'ok') {
    unsaved ??= freshSyncState(newDeviceId(randomUnit))
    return unsaved
  }
  const reads = shardDocuments.map((document) => document.loadLogged())
  const shards = reads.map((shard) => (shard.kind === 'ok' ? shard.value : null))
  if (
    combined?.stored === read.value &&
    shards.every((shard, i) => shard === combined?.shards[i])
  ) {
    return combined.state
  }
  let state: SyncState
  if (read.value.items !== undefined) {
    // The older form, or a stop before its first save in shards ended: it is whole.
    state = withItems(read.value, null, true)
  } else {
    // Unreadable shards are kept aside by the store; without them everything is sent again.
    const complete = reads.every(
      (shard) => shard.kind === 'absent' || (shard.kind === 'ok' && !shard.repaired),
    )
    state = withItems(read.value, joinShards(shards), complete)
  }
  combined = { stored: read.value, shards, state }
  return state
}

/** Whether two tables hold the same item versions (versions are never changed in place). */
function sameItems(a: ItemTables, b: ItemTables): boolean {
  for (const doc of SYNCED_DOCUMENTS) {
    const left = a[doc]
    const right = b[doc]
    if (left === right) continue
    const keys = Object.keys(left)
    if (keys.length !== Object.keys(right).length) return false
    for (const key of keys) if (left[key] !== right[key]) return false
  }
  return true
}

/**
 * Saves the shards in which an item changed, then the rest of the state: a
 * stop between the writes leaves cursors that only read again what is
 * already merged.
 */
export async function saveSyncState(state: SyncState): Promise<boolean> {
  unsaved = null
  const { items, ...rest } = state
  const shards = splitIntoShards(items)
  const saves: Promise<boolean>[] = []
  shardDocuments.forEach((document, i) => {
    const stored = document.load()
    if (stored.kind !== 'ok' || !sameItems(shards[i], stored.value)) {
      saves.push(document.save(shards[i]))
    }
  })
  if (!(await Promise.all(saves)).every(Boolean)) return false
  return syncStateDocument.save(rest)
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
