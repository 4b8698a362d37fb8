// Every stored document, declared once. Storage, the start-up load, moving
// in, export, import, backups, restore and the storage-use figure all derive
// from this table; no feature lists document names itself.

import { parsePlans, type Plan } from '../plans/plans'
import { parseSyncItems, parseSyncState, type StoredSyncState } from '../sync/syncState'
import { parseTrash, type Trash } from '../trash/trash'
import { readRaisedList, readSnoozedList } from '../todo/reminderLog'
import type { RaisedReminder, SnoozedReminder } from '../todo/reminderLog'
import {
  NOTES_FAILURE,
  SETTINGS_FAILURE,
  parseStoredNotes,
  parseStoredSettings,
} from './appParsers'
import type { Parser } from './document'
import type { Note, SystemSettings } from './types'

export interface DocumentEntry<T> {
  /** The name on disk and in Web Storage. */
  readonly key: string
  /** What the user calls it, in notices. */
  readonly label: string
  readonly parse: Parser<T>
  /** The console message of a failed read. */
  readonly failureMessage: string
  /** Part of the user's data: in every backup and restore. */
  readonly inBackups: boolean
  /** In the "all data" export and accepted by an import. */
  readonly inExports: boolean
  /** Carried to the user's other machines. */
  readonly inSync: boolean
}

// Entries that cannot be read are dropped; the rest still guard.
function lenientList<T>(read: (value: unknown) => T[]): Parser<T[]> {
  return (value) => ({ ok: true, value: read(value) })
}

function listOf(what: string): Parser<unknown[]> {
  return (value) =>
    Array.isArray(value)
      ? { ok: true, value: value as unknown[] }
      : { ok: false, error: new TypeError(`${what} is not a list`) }
}

function plansParser(value: unknown): ReturnType<Parser<readonly Plan[]>> {
  const plans = parsePlans(value)
  return plans === null
    ? { ok: false, error: new TypeError('the stored value is not a list of plans') }
    : { ok: true, value: plans }
}

const userData = { inBackups: true, inExports: true, inSync: true } as const
// Deleted records and the deletions themselves: the user's data (a restore
// brings the trash back with the rest), carried to other computers with the
// records they concern, but no part of the export files.
const keptAside = { inBackups: true, inExports: false, inSync: true } as const
// The reminder checker's own memory: it only costs a reminder raised once more.
const appMemory = { inBackups: false, inExports: false, inSync: false } as const
// This computer's own choices: backed up and exported, never carried to another computer.
const perComputer = { inBackups: true, inExports: true, inSync: false } as const
// What this computer knows of its sync target: a restore must not wind it back
// (the sync state says how a restore is merged), and no other computer needs it.
const syncMemory = { inBackups: false, inExports: false, inSync: false } as const

/**
 * The stamped versions of the synced items, apart from the rest of the sync
 * state and in shards by item: they grow with the data, a round changes a
 * few of them, and only the shards holding those are written again.
 */
// prettier-ignore
export const SYNC_ITEM_SHARD_KEYS = [
  'syncItems0', 'syncItems1', 'syncItems2', 'syncItems3',
  'syncItems4', 'syncItems5', 'syncItems6', 'syncItems7',
  'syncItems8', 'syncItems9', 'syncItemsa', 'syncItemsb',
  'syncItemsc', 'syncItemsd', 'syncItemse', 'syncItemsf',
] as const
type SyncItemShardKey = (typeof SYNC_ITEM_SHARD_KEYS)[number]

const syncItemShard = {
  label: '同步记录',
  parse: parseSyncItems,
  failureMessage: 'Failed to parse the sync items:',
  ...syncMemory,
}

const syncItemShards = Object.fromEntries(
  SYNC_ITEM_SHARD_KEYS.map((key) => [key, { key, ...syncItemShard }]),
) as { [K in SyncItemShardKey]: { key: K } & typeof syncItemShard }

// The order is the order of export files and backups.
export const DOCUMENTS = {
  systemSettings: {
    key: 'systemSettings',
    label: '系统设置',
    parse: parseStoredSettings,
    failureMessage: SETTINGS_FAILURE,
    ...perComputer,
  } satisfies DocumentEntry<Partial<SystemSettings>>,
  /** The cards as stored, entries that are no card included. */
  todoList: {
    key: 'todoList',
    label: '待办',
    parse: listOf('todoList'),
    failureMessage: 'Failed to parse todo list:',
    ...userData,
  } satisfies DocumentEntry<unknown[]>,
  notes: {
    key: 'notes',
    label: '笔记',
    parse: parseStoredNotes,
    failureMessage: NOTES_FAILURE,
    ...userData,
  } satisfies DocumentEntry<Note[]>,
  plans: {
    key: 'plans',
    label: '计划',
    parse: plansParser,
    failureMessage: 'Failed to parse plans:',
    ...userData,
  } satisfies DocumentEntry<readonly Plan[]>,
  trash: {
    key: 'trash',
    label: '回收站',
    parse: parseTrash,
    failureMessage: 'Failed to parse the trash:',
    ...keptAside,
  } satisfies DocumentEntry<Trash>,
  reminderLog: {
    key: 'reminderLog',
    label: '提醒记录',
    parse: lenientList(readRaisedList),
    failureMessage: 'Failed to parse the reminder log:',
    ...appMemory,
  } satisfies DocumentEntry<RaisedReminder[]>,
  reminderSnoozes: {
    key: 'reminderSnoozes',
    label: '稍后提醒',
    parse: lenientList(readSnoozedList),
    failureMessage: 'Failed to parse the reminder snoozes:',
    ...appMemory,
  } satisfies DocumentEntry<SnoozedReminder[]>,
  syncState: {
    key: 'syncState',
    label: '同步状态',
    parse: parseSyncState,
    failureMessage: 'Failed to parse the sync state:',
    ...syncMemory,
  } satisfies DocumentEntry<StoredSyncState>,
  ...syncItemShards,
}

export type StorageKey = keyof typeof DOCUMENTS

/** The value type a document's parser makes. */
export type DocumentValue<K extends StorageKey> =
  (typeof DOCUMENTS)[K]['parse'] extends Parser<infer T> ? T : never

export const STORAGE_KEYS = Object.keys(DOCUMENTS) as StorageKey[]

type Flag = 'inBackups' | 'inExports' | 'inSync'
type FlaggedKey<F extends Flag> = {
  [K in StorageKey]: (typeof DOCUMENTS)[K][F] extends true ? K : never
}[StorageKey]

function keysWith<F extends Flag>(flag: F): readonly FlaggedKey<F>[] {
  return STORAGE_KEYS.filter((key) => DOCUMENTS[key][flag]) as FlaggedKey<F>[]
}

export type BackedUpKey = FlaggedKey<'inBackups'>
export type ExportedKey = FlaggedKey<'inExports'>

export const BACKED_UP_KEYS = keysWith('inBackups')
export const EXPORTED_KEYS = keysWith('inExports')
export const SYNCED_KEYS = keysWith('inSync')

export function isStorageKey(name: string): name is StorageKey {
  return Object.hasOwn(DOCUMENTS, name)
}
