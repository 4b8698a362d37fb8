// The one module that reads and writes the user's data in localStorage.
//
// It tells "nothing stored" from "stored but unreadable", keeps unreadable
// text aside before it would be overwritten, and reports a refused write to
// the user instead of letting the screen show data that is not saved.

import { showNotice } from '../shared/notices'
import { recordRefusedSave, recordTakenSave } from './unsaved'

export type StorageKey =
  'systemSettings' | 'notes' | 'todoList' | 'plans' | 'reminderLog' | 'reminderSnoozes'

export type StoredRead =
  { kind: 'absent' } | { kind: 'ok'; value: unknown } | { kind: 'unreadable'; error: unknown }

export const SAVE_FAILED_FULL = '保存失败：存储空间不足，请导出数据后删除部分内容'
export const SAVE_FAILED_OTHER = '保存失败：数据未能写入存储，请导出数据以免丢失'

const KEY_LABELS: Readonly<Record<StorageKey, string>> = {
  systemSettings: '系统设置',
  notes: '笔记',
  todoList: '待办',
  plans: '计划',
  reminderLog: '提醒记录',
  reminderSnoozes: '稍后提醒',
}

// Long enough to read a sentence that asks the user to act.
const KEPT_NOTICE_MS = 6000

/** Keys whose stored text has been looked at in this document. */
const checkedKeys = new Set<StorageKey>()
/** Keys whose stored text must be copied aside before it is overwritten. */
const unreadableKeys = new Set<StorageKey>()

type WriteListener = (key: StorageKey) => void
const writeListeners = new Set<WriteListener>()

/** Calls `listener` after every write to a document that storage took. */
export function onStoredWrite(listener: WriteListener): () => void {
  writeListeners.add(listener)
  return () => writeListeners.delete(listener)
}

/** The raw stored text, or null when the key is absent. */
export function readStoredText(key: StorageKey): string | null {
  return localStorage.getItem(key)
}

/** Every key of the origin with its text: the documents and any kept copies. */
export function allStoredTexts(): [key: string, text: string][] {
  const entries: [string, string][] = []
  for (let i = 0; i < localStorage.length; i += 1) {
    const key = localStorage.key(i)
    const text = key === null ? null : localStorage.getItem(key)
    if (key !== null && text !== null) entries.push([key, text])
  }
  return entries
}

/** Reads and parses a key. Says nothing on the console: the caller decides. */
export function readStored(key: StorageKey): StoredRead {
  checkedKeys.add(key)
  const text = localStorage.getItem(key)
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
 * Writes `value` as compact JSON. Returns false, after telling the user, when
 * the value could not be written; the caller keeps its in-memory change.
 */
export function saveStored(key: StorageKey, value: unknown): boolean {
  let text: string | undefined
  try {
    text = JSON.stringify(value)
  } catch (error) {
    return reportFailedWrite(key, value, error)
  }
  if (text === undefined) {
    return reportFailedWrite(key, value, new TypeError('value has no JSON form'))
  }

  if (!checkedKeys.has(key)) readStored(key)
  if (unreadableKeys.has(key) && !keepUnreadableText(key, value)) return false

  try {
    localStorage.setItem(key, text)
  } catch (error) {
    return reportFailedWrite(key, value, error)
  }
  recordTakenSave(key)
  for (const listener of writeListeners) listener(key)
  return true
}

/** Copies the unreadable text of `key` to a free backup key. */
function keepUnreadableText(key: StorageKey, value: unknown): boolean {
  const text = localStorage.getItem(key)
  if (text !== null && text !== '') {
    const backupKey = freeBackupKey(key)
    try {
      localStorage.setItem(backupKey, text)
    } catch (error) {
      // Without a copy the write would destroy the only one: don't write.
      return reportFailedWrite(key, value, error)
    }
    showNotice(
      `无法读取的${KEY_LABELS[key]}数据已另行保留（${backupKey}）`,
      'warning',
      KEPT_NOTICE_MS,
    )
  }
  unreadableKeys.delete(key)
  return true
}

/** `<key>.unreadable`, or with a time suffix when an earlier copy holds that name. */
function freeBackupKey(key: StorageKey): string {
  const plain = `${key}.unreadable`
  if (localStorage.getItem(plain) === null) return plain
  const timed = `${plain}.${Date.now()}`
  let candidate = timed
  for (let n = 2; localStorage.getItem(candidate) !== null; n += 1) candidate = `${timed}-${n}`
  return candidate
}

/** The failure stays on screen until dismissed, and the refused records are marked. */
function reportFailedWrite(key: StorageKey, value: unknown, error: unknown): false {
  console.error(`Failed to save ${key}:`, error)
  const message = isQuotaError(error) ? SAVE_FAILED_FULL : SAVE_FAILED_OTHER
  recordRefusedSave(key, value, localStorage.getItem(key), message)
  return false
}

function isQuotaError(error: unknown): boolean {
  return error instanceof DOMException && error.name === 'QuotaExceededError'
}
