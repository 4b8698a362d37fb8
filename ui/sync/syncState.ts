// This computer's own record of sync: who it is, where it syncs to, how far
// it has read each other computer's files, and the stamped version of every
// item it has agreed on. It describes this computer and its target, not the
// user's data, so it is neither exported nor synced, and not in backups: a
// restore must not wind back what has been read and sent (see `restoredFrom`).

import { isRecord } from '../shared/isRecord'
import type { Parsed } from '../store/document'
import { isStamp, type Stamp } from './hlc'

/** The documents whose records sync, item by item. */
export type SyncedDocument = 'todoList' | 'notes' | 'plans'
export const SYNCED_DOCUMENTS: readonly SyncedDocument[] = ['todoList', 'notes', 'plans']

export type JsonValue =
  string | number | boolean | null | JsonValue[] | { [key: string]: JsonValue }

/**
 * One item's stamped version, its fields flattened (see `flatten.ts`). A
 * field stamped but absent from `v` was removed. `p` keeps, for fields whose
 * conflicts leave a copy, the stamp the value replaced.
 */
export interface ItemState {
  id: string | number
  v: Record<string, JsonValue>
  s: Record<string, Stamp>
  p?: Record<string, Stamp>
}

export type ItemTable = Record<string, ItemState>
export type ItemTables = Record<SyncedDocument, ItemTable>

export type SyncTarget =
  | { kind: 'none' }
  | { kind: 'folder'; path: string }
  | { kind: 'webdav'; url: string; user: string }

export interface PeerState {
  name: string
  /** The last log segment of that computer read here; 0 before any. */
  cursor: number
  /** When its changes last arrived here (ms). */
  seenAt?: number
}

export interface LastSync {
  at: number
  /** Names of the other computers this computer has synced with. */
  from: string[]
}

export interface SyncState {
  deviceId: string
  deviceName: string
  enabled: boolean
  target: SyncTarget
  /** The sync id of the target this computer last agreed to; null before any. */
  syncId: string | null
  /** The last stamp of this computer's clock. */
  clock: Stamp | null
  /** Local changes stamped up to this one are in this computer's log on the target. */
  sentUpTo: Stamp | null
  /** This computer's last log segment on the target. */
  seq: number
  /** Its last snapshot's segment; 0 before any. */
  snapshotSeq: number
  /** The name written in its device file, so it is written again only when it changes. */
  announcedName: string | null
  peers: Record<string, PeerState>
  items: ItemTables
  /** Set by a restore from a backup of that time (ms), until the next round has looked at it. */
  restoredFrom: number | null
  lastSync: LastSync | null
}

/**
 * What the `syncState` document holds: the state without its item tables.
 * Those change only when an item does, while the rest changes every round,
 * so they are saved apart (`syncItems`). An older stored form still holds
 * them here, in `items`.
 */
export type StoredSyncState = Omit<SyncState, 'items'> & { items?: ItemTables }

export function newDeviceId(random: () => number = Math.random): string {
  const part = () =>
    Math.floor(random() * 0x100000000)
      .toString(16)
      .padStart(8, '0')
  return `${part()}${part()}${part()}${part()}`
}

export function defaultDeviceName(deviceId: string): string {
  return `电脑 ${deviceId.slice(0, 4).toUpperCase()}`
}

export function emptyItems(): ItemTables {
  return { todoList: {}, notes: {}, plans: {} }
}

export function freshSyncState(deviceId: string = newDeviceId()): SyncState {
  return {
    deviceId,
    deviceName: defaultDeviceName(deviceId),
    enabled: false,
    target: { kind: 'none' },
    syncId: null,
    clock: null,
    sentUpTo: null,
    seq: 0,
    snapshotSeq: 0,
    announcedName: null,
    peers: {},
    items: emptyItems(),
    restoredFrom: null,
    lastSync: null,
  }
}

/** What this computer keeps about a target once it points at another one. */
export function forTarget(state: SyncState, target: SyncTarget): SyncState {
  return {
    ...state,
    target,
    syncId: null,
    sentUpTo: null,
    seq: 0,
    snapshotSeq: 0,
    announcedName: null,
    peers: {},
    lastSync: null,
  }
}

function isTarget(value: unknown): value is SyncTarget {
  if (!isRecord(value)) return false
  if (value.kind === 'none') return true
  if (value.kind === 'folder') return typeof value.path === 'string'
  return value.kind === 'webdav' && typeof value.url === 'string' && typeof value.user === 'string'
}

const isCount = (value: unknown): value is number =>
  typeof value === 'number' && Number.isInteger(value) && value >= 0

function isStampMap(value: unknown): value is Record<string, Stamp> {
  return isRecord(value) && Object.values(value).every(isStamp)
}

export function isItemState(value: unknown): value is ItemState {
  return (
    isRecord(value) &&
    (typeof value.id === 'string' || typeof value.id === 'number') &&
    isRecord(value.v) &&
    isStampMap(value.s) &&
    (value.p === undefined || isStampMap(value.p))
  )
}

function readPeers(value: unknown): Record<string, PeerState> {
  const peers: Record<string, PeerState> = {}
  if (!isRecord(value)) return peers
  for (const [id, peer] of Object.entries(value)) {
    if (isRecord(peer) && typeof peer.name === 'string' && isCount(peer.cursor)) {
      peers[id] = {
        name: peer.name,
        cursor: peer.cursor,
        ...(typeof peer.seenAt === 'number' ? { seenAt: peer.seenAt } : {}),
      }
    }
  }
  return peers
}

function readItems(value: unknown): { items: ItemTables; dropped: boolean } {
  const items = emptyItems()
  let dropped = false
  if (!isRecord(value)) return { items, dropped: value !== undefined }
  for (const document of SYNCED_DOCUMENTS) {
    const table = value[document]
    if (!isRecord(table)) continue
    for (const [key, item] of Object.entries(table)) {
      if (isItemState(item)) items[document][key] = item
      else dropped = true
    }
  }
  return { items, dropped }
}

function readLastSync(value: unknown): LastSync | null {
  if (!isRecord(value) || typeof value.at !== 'number' || !Array.isArray(value.from)) return null
  return {
    at: value.at,
    from: value.from.filter((name): name is string => typeof name === 'string'),
  }
}

/**
 * The stored state. Without a device id it cannot be read at all; anything
 * else that cannot be read takes its default, which at worst costs a fuller
 * round (items are compared again and sent again).
 */
export function parseSyncState(value: unknown): Parsed<StoredSyncState> {
  if (!isRecord(value) || typeof value.deviceId !== 'string' || value.deviceId === '') {
    return { ok: false, error: new TypeError('the stored sync state has no device id') }
  }
  const base = freshSyncState(value.deviceId)
  const state: StoredSyncState = {
    deviceId: value.deviceId,
    deviceName:
      typeof value.deviceName === 'string' && value.deviceName.trim() !== ''
        ? value.deviceName
        : base.deviceName,
    enabled: value.enabled === true,
    target: isTarget(value.target) ? value.target : base.target,
    syncId: typeof value.syncId === 'string' ? value.syncId : null,
    clock: isStamp(value.clock) ? value.clock : null,
    sentUpTo: isStamp(value.sentUpTo) ? value.sentUpTo : null,
    seq: isCount(value.seq) ? value.seq : 0,
    snapshotSeq: isCount(value.snapshotSeq) ? value.snapshotSeq : 0,
    announcedName: typeof value.announcedName === 'string' ? value.announcedName : null,
    peers: readPeers(value.peers),
    restoredFrom: typeof value.restoredFrom === 'number' ? value.restoredFrom : null,
    lastSync: readLastSync(value.lastSync),
  }
  if (value.items === undefined) return { ok: true, value: state }
  // The older form, with the tables inside.
  const items = parseSyncItems(value.items)
  if (!items.ok) return { ok: true, value: { ...state, sentUpTo: null }, repaired: items.error }
  if (!items.repaired) return { ok: true, value: { ...state, items: items.value } }
  return {
    ok: true,
    value: { ...state, items: items.value, sentUpTo: null },
    repaired: items.repaired,
  }
}

/**
 * The stored item tables. Items that cannot be read are dropped: nothing was
 * sent for them as far as we know, so the state that goes with them sends
 * everything again (see `withItems`).
 */
export function parseSyncItems(value: unknown): Parsed<ItemTables> {
  if (!isRecord(value)) {
    return { ok: false, error: new TypeError('the stored sync items are not a table') }
  }
  const { items, dropped } = readItems(value)
  if (!dropped) return { ok: true, value: items }
  return {
    ok: true,
    value: items,
    repaired: new TypeError('the stored sync state holds items that cannot be read'),
  }
}

/** The state with its item tables; `complete` false when some could not be read. */
export function withItems(
  stored: StoredSyncState,
  items: ItemTables | null,
  complete: boolean,
): SyncState {
  const state: SyncState = { ...stored, items: items ?? stored.items ?? emptyItems() }
  return complete ? state : { ...state, sentUpTo: null }
}
