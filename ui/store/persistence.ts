// What a persistence backend does: hold the text each document has on disk
// and write a new one. Two backends: the host's document files, and the web
// view's Web Storage when there is no host (unit tests, a plain browser).

import type { StorageKey } from './registry'

export type RefusalReason = 'no_space' | 'read_only' | 'too_large' | 'io'

export type WriteOutcome = { ok: true } | { ok: false; reason: RefusalReason; error: unknown }

/** A value now, or later. Web Storage answers at once, the host later. */
export type Eventually<T> = T | Promise<T>

export interface PersistenceBackend {
  /** The host's files, or Web Storage with its 5 MiB quota. */
  readonly kind: 'host' | 'webStorage'
  /** The text the document has on disk; null when it has none. */
  storedText(key: StorageKey): string | null
  /** Writes the text; on a refusal the old text stays as it was. */
  write(key: StorageKey, text: string): Eventually<WriteOutcome>
  /**
   * Copies the document's stored text aside before it is overwritten; the
   * copy's name, or null when there was no text. Throws when it could not.
   */
  keepAside(key: StorageKey): Eventually<string | null>
  /** Every stored entry with its text, the documents and kept copies, when the backend can list them. */
  allTexts?(): [key: string, text: string][]
}

/** The texts above this size (UTF-16 units) are surely above the per-document limit of the host. */
export const MAX_DOCUMENT_CHARS = 256 * 1024 * 1024

export function isPromise<T>(value: Eventually<T>): value is Promise<T> {
  return typeof (value as { then?: unknown } | null)?.then === 'function'
}

/** Runs `next` on the value, at once when it is there already. */
export function andThen<T, R>(
  value: Eventually<T>,
  next: (value: T) => Eventually<R>,
): Eventually<R> {
  return isPromise(value) ? value.then(next) : next(value)
}
