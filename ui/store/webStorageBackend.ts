// The documents in the web view's Web Storage: used where there is no host
// (unit tests, the UI opened in a plain browser). Also the reader of what an
// older version of the app left there, for moving in.

import type { PersistenceBackend, WriteOutcome } from './persistence'
import type { StorageKey } from './registry'

export function webStorageBackend(): PersistenceBackend {
  return {
    kind: 'webStorage',
    storedText: (key) => localStorage.getItem(key),
    write(key, text): WriteOutcome {
      try {
        localStorage.setItem(key, text)
        return { ok: true }
      } catch (error) {
        return { ok: false, reason: isQuotaError(error) ? 'no_space' : 'io', error }
      }
    },
    keepAside(key) {
      const text = localStorage.getItem(key)
      if (text === null || text === '') return null
      const name = freeBackupKey(key)
      localStorage.setItem(name, text)
      return name
    },
    allTexts() {
      const entries: [string, string][] = []
      for (let i = 0; i < localStorage.length; i += 1) {
        const key = localStorage.key(i)
        const text = key === null ? null : localStorage.getItem(key)
        if (key !== null && text !== null) entries.push([key, text])
      }
      return entries
    },
  }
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

function isQuotaError(error: unknown): boolean {
  return error instanceof DOMException && error.name === 'QuotaExceededError'
}
