// A stored document: one entry of the registry, the parser that turns its
// JSON value into the record the program works with, and the writes of that
// record. The parsed value is kept with the text it came from, so readers
// (the reminder checker once a second) parse only when the text changed, and
// a reader inside a computed follows every change of the text (a restore).
// Every page, service and import that reads or writes user data does it
// through one of these, so "unreadable" means the same everywhere: text that
// is no JSON, or JSON of a shape the parser refuses. Such text is kept aside
// by the storage layer before anything overwrites it.

import {
  currentText,
  dropUnsavedText,
  markUnreadable,
  readStored,
  readStoredText,
  saveStored,
  trackDocument,
  type StorageKey,
} from './storage'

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
  /**
   * Reads, parses and checks the text in memory (parsed again only when it
   * changed). Silent: the caller decides what to say. Reactive.
   */
  load(): DocumentRead<T>
  /** `load()`, with an unreadable or repaired value reported under `failureMessage`. */
  loadLogged(): DocumentRead<T>
  /** For a caller that could not use all of a readable value: its text is kept aside before the next write. */
  keepStoredText(): void
  /**
   * Takes the value in memory at once and writes it as compact JSON;
   * resolves false (the user told) when it did not reach the disk.
   */
  save(value: T): Promise<boolean>
  /** The write of `value`, for checking beforehand that a set of writes fits. Throws when it has no JSON text. */
  plannedWrite(value: T): PlannedWrite
  snapshot(): DocumentSnapshot
  /**
   * Puts a snapshot back: readable text comes back as it was (in compact
   * form); for text that was absent or unreadable (then already kept aside)
   * `inUse`, the value the program was working with, is written instead.
   */
  restore(snapshot: DocumentSnapshot, inUse: T): Promise<boolean>
}

export function defineDocument<T>(
  key: StorageKey,
  parse: Parser<T>,
  failureMessage: string,
): StoredDocument<T> {
  /** The last read, with the text it was made from. */
  let cached: { text: string | null; read: DocumentRead<T> } | null = null

  function parseText(): DocumentRead<T> {
    const read = readStored(key)
    if (read.kind === 'absent') return read
    if (read.kind === 'unreadable') {
      return { kind: 'unreadable', text: currentText(key) ?? '', error: read.error }
    }
    const parsed = parse(read.value)
    if (!parsed.ok) {
      // A stored null holds nothing worth keeping.
      if (read.value !== null) markUnreadable(key)
      return { kind: 'unreadable', text: currentText(key) ?? '', error: parsed.error }
    }
    if (parsed.lossy) markUnreadable(key)
    return parsed.repaired
      ? { kind: 'ok', value: parsed.value, repaired: parsed.repaired }
      : { kind: 'ok', value: parsed.value }
  }

  function load(): DocumentRead<T> {
    trackDocument(key)
    const text = currentText(key)
    if (cached?.text !== text) cached = { text, read: parseText() }
    return cached.read
  }

  function save(value: T): Promise<boolean> {
    const saved = saveStored(key, value)
    // What was just written needs no parse to be read back.
    cached = { text: currentText(key), read: { kind: 'ok', value } }
    return saved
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
    save,
    plannedWrite(value) {
      const text = JSON.stringify(value) as string | undefined
      if (text === undefined) throw new TypeError(`${key} has no JSON form`)
      return { key, text, keepsOldText: load().kind === 'unreadable' }
    },
    snapshot: () => ({ key, text: readStoredText(key) }),
    restore(snapshot, inUse) {
      // The disk still holds it: only the text in memory goes.
      if (snapshot.text !== null && snapshot.text === readStoredText(key)) {
        dropUnsavedText(key)
        return Promise.resolve(true)
      }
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
