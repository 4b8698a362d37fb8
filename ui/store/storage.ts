// The one module that reads and writes the user's documents, through the
// backend chosen at start (the host's files, or Web Storage without a host).
//
// It holds every document's current text in memory: the text on disk, or a
// newer one not yet on disk (on its way, or refused). It tells "nothing
// stored" from "stored but unreadable", keeps unreadable text aside before it
// would be overwritten, and reports a refused write to the user instead of
// letting the screen show data that is not saved.

import { reactive } from 'vue'
import { showNotice } from '../shared/notices'
import {
  MAX_DOCUMENT_CHARS,
  isPromise,
  andThen,
  type Eventually,
  type PersistenceBackend,
  type RefusalReason,
} from './persistence'
import { DOCUMENTS, STORAGE_KEYS, type StorageKey } from './registry'
import { recordRefusedSave, recordTakenSave } from './unsaved'
import { webStorageBackend } from './webStorageBackend'

export type { StorageKey } from './registry'

export type StoredRead =
  { kind: 'absent' } | { kind: 'ok'; value: unknown } | { kind: 'unreadable'; error: unknown }

export const SAVE_FAILED_FULL = '保存失败：存储空间不足，请导出数据后删除部分内容'
export const SAVE_FAILED_OTHER = '保存失败：数据未能写入存储，请导出数据以免丢失'
export const SAVE_FAILED_TOO_LARGE = '保存失败：单项数据超过 256 MB，请删除部分内容后再保存'

// Long enough to read a sentence that asks the user to act.
const KEPT_NOTICE_MS = 6000

let backend: PersistenceBackend | null = null

function currentBackend(): PersistenceBackend {
  backend ??= webStorageBackend()
  return backend
}

/** Where the documents live: the host's files, or Web Storage. */
export function storageKind(): PersistenceBackend['kind'] {
  return currentBackend().kind
}

/** Chooses where the documents live; called once at start, before anything is read. */
export function useBackend(chosen: PersistenceBackend): void {
  backend = chosen
  for (const key of STORAGE_KEYS) versions[key] += 1
}

/** Grows with every change of a document's text in memory; readers that track it follow. */
const versions = reactive(
  Object.fromEntries(STORAGE_KEYS.map((key) => [key, 0])) as Record<StorageKey, number>,
)

/** Texts newer than the disk's: on their way, or refused. */
const unsavedTexts = new Map<StorageKey, string>()
/** The newest save of each document; only its refusal is reported. */
const latestSave = new Map<StorageKey, object>()
/** Keys whose stored text has been looked at. */
const checkedKeys = new Set<StorageKey>()
/** Keys whose stored text must be copied aside before it is overwritten. */
const unreadableKeys = new Set<StorageKey>()
/** A copy aside under way: writes of that document wait for it. */
const keepingAside = new Map<StorageKey, Eventually<boolean>>()

type WriteListener = (key: StorageKey) => void
const writeListeners = new Set<WriteListener>()

/** Calls `listener` after every write to a document that reached the disk. */
export function onStoredWrite(listener: WriteListener): () => void {
  writeListeners.add(listener)
  return () => writeListeners.delete(listener)
}

/** Tracks the document's text for reactive readers; the number itself means nothing. */
export function trackDocument(key: StorageKey): number {
  return versions[key]
}

/** The text on disk, or null when there is none. */
export function readStoredText(key: StorageKey): string | null {
  return currentBackend().storedText(key)
}

/** The text in memory: the newest the page wrote, saved or not. */
export function currentText(key: StorageKey): string | null {
  return unsavedTexts.get(key) ?? readStoredText(key)
}

/** Whether the document's newest text has not reached the disk. */
export function hasUnsavedText(key: StorageKey): boolean {
  return unsavedTexts.has(key)
}

/** Every stored entry with its text, kept copies included; empty where the backend keeps its own files. */
export function allStoredTexts(): [key: string, text: string][] {
  return currentBackend().allTexts?.() ?? []
}

/** Reads and parses the text in memory. Says nothing on the console: the caller decides. */
export function readStored(key: StorageKey): StoredRead {
  checkedKeys.add(key)
  const text = currentText(key)
  if (text === null || text === '') return { kind: 'absent' }
  try {
    return { kind: 'ok', value: JSON.parse(text) as unknown }
  } catch (error) {
    unreadableKeys.add(key)
    return { kind: 'unreadable', error }
  }
}

/**
 * For a caller that parsed the value but could not use all of it (a wrong
 * shape): the stored text is kept aside before the next write replaces it.
 */
export function markUnreadable(key: StorageKey): void {
  checkedKeys.add(key)
  unreadableKeys.add(key)
}

/**
 * Writes `value` as compact JSON. Resolves to false, after telling the user,
 * when the value did not reach the disk; the caller keeps its in-memory
 * change. With Web Storage everything has happened when this returns.
 */
export function saveStored(key: StorageKey, value: unknown): Promise<boolean> {
  let text: string | undefined
  try {
    text = JSON.stringify(value)
  } catch (error) {
    return Promise.resolve(reportFailedWrite(key, value, 'io', error))
  }
  if (text === undefined) {
    return Promise.resolve(
      reportFailedWrite(key, value, 'io', new TypeError('value has no JSON form')),
    )
  }
  return Promise.resolve(saveText(key, text, value))
}

function saveText(key: StorageKey, text: string, value: unknown): Eventually<boolean> {
  if (!checkedKeys.has(key)) readStored(key)
  // The disk holds it already and nothing newer is on its way: nothing to write.
  if (!unsavedTexts.has(key) && !unreadableKeys.has(key) && text === readStoredText(key)) {
    latestSave.delete(key)
    recordTakenSave(key)
    return true
  }
  const token = {}
  latestSave.set(key, token)
  const kept = keepTextAside(key, value)
  setUnsaved(key, text)
  if (text.length > MAX_DOCUMENT_CHARS) {
    return settle(key, text, value, token, { ok: false, reason: 'too_large', error: 'too large' })
  }
  return andThen(kept, (ready) => {
    if (!ready) return settle(key, text, value, token, null)
    return andThen(currentBackend().write(key, text), (outcome) =>
      settle(key, text, value, token, outcome),
    )
  })
}

function setUnsaved(key: StorageKey, text: string): void {
  if (unsavedTexts.get(key) === text) return
  unsavedTexts.set(key, text)
  versions[key] += 1
}

/**
 * Forgets a text in memory that did not reach the disk: the document reads
 * as stored again (an import put back as it was).
 */
export function dropUnsavedText(key: StorageKey): void {
  latestSave.delete(key)
  if (!unsavedTexts.delete(key)) return
  versions[key] += 1
  recordTakenSave(key)
}

function settle(
  key: StorageKey,
  text: string,
  value: unknown,
  token: object,
  outcome: { ok: true } | { ok: false; reason: RefusalReason; error: unknown } | null,
): boolean {
  if (outcome === null) return false // the copy aside failed; said already
  if (outcome.ok) {
    if (unsavedTexts.get(key) === text) unsavedTexts.delete(key)
    if (latestSave.get(key) === token) recordTakenSave(key)
    for (const listener of writeListeners) listener(key)
    return true
  }
  // An older save refused: the newer one reports for itself.
  if (latestSave.get(key) !== token) return false
  return reportFailedWrite(key, value, outcome.reason, outcome.error)
}

/** Before the first write over unreadable text: a copy aside. False (told) when it failed. */
function keepTextAside(key: StorageKey, value: unknown): Eventually<boolean> {
  const running = keepingAside.get(key)
  if (!unreadableKeys.has(key)) return running ?? true
  unreadableKeys.delete(key)
  const kept = (name: string | null): boolean => {
    if (name !== null) {
      const label = DOCUMENTS[key].label
      showNotice(`无法读取的${label}数据已另行保留（${name}）`, 'warning', KEPT_NOTICE_MS)
    }
    return true
  }
  const failed = (error: unknown): boolean => {
    // Without a copy the write would destroy the only one: don't write.
    unreadableKeys.add(key)
    return reportFailedWrite(key, value, 'io', error)
  }
  let copy: Eventually<string | null>
  try {
    copy = currentBackend().keepAside(key)
  } catch (error) {
    return failed(error)
  }
  // Web Storage copies at once: the whole save stays synchronous there.
  if (!isPromise(copy)) return kept(copy)
  const done = copy.then(kept, failed)
  keepingAside.set(key, done)
  void done.then(() => {
    if (keepingAside.get(key) === done) keepingAside.delete(key)
  })
  return done
}

/** The failure stays on screen until dismissed, and the refused records are marked. */
function reportFailedWrite(
  key: StorageKey,
  value: unknown,
  reason: RefusalReason,
  error: unknown,
): false {
  console.error(`Failed to save ${key}:`, error)
  const message =
    reason === 'no_space'
      ? SAVE_FAILED_FULL
      : reason === 'too_large'
        ? SAVE_FAILED_TOO_LARGE
        : SAVE_FAILED_OTHER
  recordRefusedSave(key, value, readStoredText(key), message)
  return false
}
