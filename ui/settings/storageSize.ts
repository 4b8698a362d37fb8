// Whether a set of writes fits in the web view's storage (used where there is no host). The web view
// allows 5 MiB per origin, counting keys and values, one byte per character
// for text that is all Latin-1 and two bytes per character otherwise; a
// write that would go past it is refused.

import type { PlannedWrite } from '../store/document'
import { allStoredTexts, readStoredText, storageKind } from '../store/storage'

export const STORAGE_QUOTA_BYTES = 5 * 1024 * 1024

export function storedBytes(text: string): number {
  for (let i = 0; i < text.length; i += 1) {
    if (text.charCodeAt(i) > 0xff) return text.length * 2
  }
  return text.length
}

function entryBytes(key: string, text: string | null): number {
  return text === null ? 0 : storedBytes(key) + storedBytes(text)
}

/** Bytes in use now, over every key of the origin. */
export function usedBytes(): number {
  // Kept unreadable copies share the quota with the documents.
  let total = 0
  for (const [key, text] of allStoredTexts()) total += entryBytes(key, text)
  return total
}

/**
 * True when every write, made in order, stays within the quota at every
 * step. The host's disk has no quota: what does not fit is refused by the
 * write itself, leaving the old text.
 */
export function writesFit(writes: readonly PlannedWrite[], quota = STORAGE_QUOTA_BYTES): boolean {
  if (storageKind() === 'host') return true
  let total = usedBytes()
  if (total > quota) return false
  for (const write of writes) {
    const old = entryBytes(write.key, readStoredText(write.key))
    // A kept copy goes under a longer key name; count it generously.
    if (write.keepsOldText) total += old + 64
    total += entryBytes(write.key, write.text) - old
    if (total > quota) return false
  }
  return true
}
