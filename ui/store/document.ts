// A stored document: one storage key, the parser that turns its JSON value
// into the record the program works with, and the writes of that record.
// Every page, service and import that reads or writes user data does it
// through one of these, so "unreadable" means the same everywhere: text that
// is no JSON, or JSON of a shape the parser refuses. Such text is kept aside
// by the storage layer before anything overwrites it.

import { markUnreadable, readStored, readStoredText, saveStored, type StorageKey } from './storage'

/** What a parser makes of a parsed JSON value. */
export type Parsed<T> =
  | {
      ok: true
      value: T
      /** The value was mended to be usable; said on the console by `loadLogged`. */
      repaired?: Error
      /** Saving the value would lose stored content: the stored text is kept aside first. */
      lossy?: boolean
    }
  | { ok: false; error: Error }

export type Parser<T> = (value: unknown) => Parsed<T>

export type DocumentRead<T> =
  | { kind: 'absent' }
  | { kind: 'ok'; value: T; repaired?: Error }
  | { kind: 'unreadable'; text: string; error: unknown }

/** One write an import is about to make: the text and whether the old text is kept aside first. */
export interface PlannedWrite {
  key: StorageKey
  text: string
  keepsOldText: boolean
}

/** The stored text at one moment, to put back when a larger change cannot be finished. */
export interface DocumentSnapshot {
  readonly key: StorageKey
  readonly text: string | null
}

export interface StoredDocument<T> {
  readonly key: StorageKey
  /** The console message of a failed read, e.g. "Failed to parse notes:". */
  readonly failureMessage: string
  /** Reads, parses and checks the stored text. Silent: the caller decides what to say. */
  load(): DocumentRead<T>
  /** `load()`, with an unreadable or repaired value reported under `failureMessage`. */
  loadLogged(): DocumentRead<T>
  /** For a caller that could not use all of a readable value: its text is kept aside before the next write. */
  keepStoredText(): void
  /** Writes the value as compact JSON; false (the user told) when it was not written. */
  save(value: T): boolean
  /** The write of `value`, for checking beforehand that a set of writes fits. Throws when it has no JSON text. */
  plannedWrite(value: T): PlannedWrite
  snapshot(): DocumentSnapshot
  /**
   * Puts a snapshot back: readable text comes back as it was (in compact
   * form); for text that was absent or unreadable (then already kept aside)
   * `inUse`, the value the program was working with, is written instead.
   */
  restore(snapshot: DocumentSnapshot, inUse: T): boolean
}

export function defineDocument<T>(
  key: StorageKey,
  parse: Parser<T>,
  failureMessage: string,
): StoredDocument<T> {
  function load(): DocumentRead<T> {
    const read = readStored(key)
    if (read.kind === 'absent') return read
    if (read.kind === 'unreadable') {
      return { kind: 'unreadable', text: readStoredText(key) ?? '', error: read.error }
    }
    const parsed = parse(read.value)
    if (!parsed.ok) {
      // A stored null holds nothing worth keeping.
      if (read.value !== null) markUnreadable(key)
      return { kind: 'unreadable', text: readStoredText(key) ?? '', error: parsed.error }
    }
    if (parsed.lossy) markUnreadable(key)
    return parsed.repaired
      ? { kind: 'ok', value: parsed.value, repaired: parsed.repaired }
      : { kind: 'ok', value: parsed.value }
  }

  return {
    key,
    failureMessage,
    load,
    loadLogged() {
      const read = load()
      if (read.kind === 'unreadable') console.error(failureMessage, read.error)
      else if (read.kind === 'ok' && read.repaired) console.error(failureMessage, read.repaired)
      return read
    },
    keepStoredText: () => markUnreadable(key),
    save: (value) => saveStored(key, value),
    plannedWrite(value) {
      const text = JSON.stringify(value) as string | undefined
      if (text === undefined) throw new TypeError(`${key} has no JSON form`)
      return { key, text, keepsOldText: load().kind === 'unreadable' }
    },
    snapshot: () => ({ key, text: readStoredText(key) }),
    restore(snapshot, inUse) {
      let value: unknown = inUse
      if (snapshot.text !== null && snapshot.text !== '') {
        try {
          value = JSON.parse(snapshot.text) as unknown
        } catch {
          // Unreadable: its text is kept aside already; write what was in use.
        }
      }
      return saveStored(key, value)
    },
  }
}

/** A parser for documents that are a list of anything. */
export function parseList(what: string): Parser<unknown[]> {
  return (value) =>
    Array.isArray(value)
      ? { ok: true, value: value as unknown[] }
      : { ok: false, error: new TypeError(`${what} is not a list`) }
}
