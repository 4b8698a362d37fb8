// The synced documents as a round reads them from the page's store. A round
// tells an edit saved while it ran by a list that is no longer the object it
// read, so an absent document reads as one shared empty list, not a new one.

import { documents } from '../store/documents'
import type { LocalLists } from './changes'
import { SYNCED_DOCUMENTS } from './syncState'

const NO_RECORDS: readonly unknown[] = Object.freeze([])

/** Null while a document cannot be read: its records would look deleted. */
export function readLocalLists(): LocalLists | null {
  const lists = {} as Record<string, readonly unknown[]>
  for (const doc of SYNCED_DOCUMENTS) {
    const read = documents[doc].load()
    if (read.kind === 'unreadable') return null
    lists[doc] = read.kind === 'ok' ? (read.value as readonly unknown[]) : NO_RECORDS
  }
  return lists as LocalLists
}
