// The in-memory store of every document in the registry: one StoredDocument
// each, built from its registry entry.

import { defineDocument, type StoredDocument } from './document'
import {
  DOCUMENTS,
  STORAGE_KEYS,
  type DocumentEntry,
  type DocumentValue,
  type StorageKey,
} from './registry'

export type Documents = { readonly [K in StorageKey]: StoredDocument<DocumentValue<K>> }

export const documents = Object.fromEntries(
  STORAGE_KEYS.map((key) => {
    const entry = DOCUMENTS[key] as DocumentEntry<unknown>
    return [key, defineDocument(key, entry.parse, entry.failureMessage)]
  }),
) as unknown as Documents
