// Start-up of the store: where the documents live is decided once, and every
// document is in memory before the first screen. With the host, one call
// brings them all (a long text follows in pieces); at the first start of this
// version, what the web view's store held is handed to the host first (moving
// in), and that store is never written again. Without the host the documents
// stay in Web Storage.

import { invoke, type CommandArgs } from '../shared/bridge'
import { HostBackend, pieces, WRITE_PIECE_CHARS, type Invoke } from './hostBackend'
import { STORAGE_KEYS, isStorageKey, type StorageKey } from './registry'
import { useBackend } from './storage'
import { webStorageBackend } from './webStorageBackend'

type Texts = Partial<Record<StorageKey, string | null>>

interface Loaded {
  movedIn: boolean
  documents: Texts
}

/** A text the host hands out in pieces, being too long for one answer. */
interface Download {
  download: string
}

const isDownload = (value: unknown): value is Download =>
  typeof value === 'object' &&
  value !== null &&
  typeof (value as { download?: unknown }).download === 'string'

/** Takes a long text piece by piece; each answer is one short step for the host. */
export async function downloadText(call: Invoke, id: string): Promise<string> {
  const parts: string[] = []
  for (;;) {
    const piece = (await call('document_download', { download: id })) as {
      text?: unknown
      last?: unknown
    } | null
    if (typeof piece?.text !== 'string' || typeof piece.last !== 'boolean') {
      throw new Error('document_download: unexpected answer')
    }
    parts.push(piece.text)
    if (piece.last) return parts.join('')
  }
}

/** Every document the host holds: one call, then the pieces of any long text. */
async function load(call: Invoke): Promise<Loaded> {
  const record = ((await call('documents_load', {})) ?? {}) as {
    movedIn?: unknown
    documents?: unknown
  }
  const documents = record.documents
  if (typeof record.movedIn !== 'boolean' || typeof documents !== 'object' || documents === null) {
    throw new Error('documents_load: unexpected answer')
  }
  const texts: Texts = {}
  for (const [name, text] of Object.entries(documents as Record<string, unknown>)) {
    if (!isStorageKey(name)) continue
    if (typeof text === 'string' || text === null) texts[name] = text
    else if (isDownload(text)) texts[name] = await downloadText(call, text.download)
  }
  return { movedIn: record.movedIn, documents: texts }
}

/** What an older version kept in the web view's store, by document. */
export function webStoreTexts(storage: Storage = localStorage): Texts {
  const texts: Texts = {}
  for (const key of STORAGE_KEYS) {
    const text = storage.getItem(key)
    if (text !== null && text !== '') texts[key] = text
  }
  return texts
}

/**
 * Hands the web store's documents to the host, which backs them up, writes
 * those it has no file for and marks the move done. Large texts go in pieces.
 */
export async function moveIn(call: Invoke, texts: Texts): Promise<void> {
  const sent: Record<string, string | { upload: string }> = {}
  for (const [key, text] of Object.entries(texts)) {
    if (typeof text !== 'string') continue
    if (text.length <= WRITE_PIECE_CHARS) {
      sent[key] = text
      continue
    }
    const upload = `move-${key}-${Date.now()}`
    for (const piece of pieces(text, WRITE_PIECE_CHARS)) {
      await call('document_upload', { upload, text: piece })
    }
    sent[key] = { upload }
  }
  const answer = (await call('documents_move_in', { documents: sent })) as {
    movedIn?: unknown
  } | null
  if (answer?.movedIn !== true) throw new Error('documents_move_in: unexpected answer')
}

/** Loads every document into memory from where it lives. Rejects when the host could not give them. */
export async function openStore(): Promise<void> {
  if (!window.veskBridge) {
    useBackend(webStorageBackend())
    return
  }
  const call: Invoke = (cmd, args) => invoke(cmd, args as CommandArgs | undefined)
  let loaded = await load(call)
  if (!loaded.movedIn) {
    await moveIn(call, webStoreTexts())
    loaded = await load(call)
  }
  const backend = new HostBackend(call, loaded.documents)
  useBackend(backend)
  // A change still waiting behind a write on its way must not stay behind.
  window.addEventListener('pagehide', () => backend.flush())
}
