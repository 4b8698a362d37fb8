// The documents in the host's files. The host writes each text atomically on
// a worker and answers once it is on disk. Per document at most one write is
// on its way, and of the writes made meanwhile only the newest waits: each
// replaced write is answered with the result of the one that replaced it.

import type { PersistenceBackend, RefusalReason, WriteOutcome } from './persistence'
import type { StorageKey } from './registry'

export type Invoke = (cmd: string, args?: Record<string, unknown>) => Promise<unknown>

/** Texts longer than this go in pieces: one huge message keeps the page busy while it is serialised. */
export const WRITE_PIECE_CHARS = 256 * 1024

const REASONS: readonly RefusalReason[] = ['no_space', 'read_only', 'too_large', 'io']

interface Waiting {
  text: string
  answers: ((outcome: WriteOutcome) => void)[]
}

export class HostBackend implements PersistenceBackend {
  readonly kind = 'host'
  private readonly disk = new Map<StorageKey, string | null>()
  private readonly waiting = new Map<StorageKey, Waiting>()
  private readonly writing = new Set<StorageKey>()

  constructor(
    private readonly call: Invoke,
    texts: Partial<Record<StorageKey, string | null>>,
  ) {
    for (const [key, text] of Object.entries(texts)) this.disk.set(key as StorageKey, text ?? null)
  }

  storedText(key: StorageKey): string | null {
    return this.disk.get(key) ?? null
  }

  write(key: StorageKey, text: string): Promise<WriteOutcome> {
    return new Promise((answer) => {
      const waiting = this.waiting.get(key)
      if (waiting) {
        waiting.text = text
        waiting.answers.push(answer)
      } else {
        this.waiting.set(key, { text, answers: [answer] })
      }
      if (!this.writing.has(key)) void this.drain(key)
    })
  }

  /**
   * For a page going away: every waiting text is sent at once, past the
   * write on its way (the host keeps their order and the newest wins), since
   * the page gets no more turns to wait for answers.
   */
  flush(): void {
    for (const [key, waiting] of this.waiting) {
      this.waiting.delete(key)
      void this.send(key, waiting.text).then((outcome) => {
        if (outcome.ok) this.disk.set(key, waiting.text)
        for (const answer of waiting.answers) answer(outcome)
      })
    }
  }

  async keepAside(key: StorageKey): Promise<string | null> {
    const answer = (await this.call('document_keep_aside', { name: key })) as {
      kept?: unknown
    } | null
    if (!answer || (typeof answer.kept !== 'string' && answer.kept !== null)) {
      throw new Error('document_keep_aside: unexpected answer')
    }
    return answer.kept
  }

  private async drain(key: StorageKey): Promise<void> {
    this.writing.add(key)
    for (let next = this.waiting.get(key); next; next = this.waiting.get(key)) {
      this.waiting.delete(key)
      const outcome = await this.send(key, next.text)
      if (outcome.ok) this.disk.set(key, next.text)
      for (const answer of next.answers) answer(outcome)
    }
    this.writing.delete(key)
  }

  private async send(key: StorageKey, text: string): Promise<WriteOutcome> {
    try {
      const args: Record<string, unknown> = { name: key }
      if (text.length <= WRITE_PIECE_CHARS) args.text = text
      else args.upload = await this.upload(key, text)
      return readAnswer(await this.call('document_write', args))
    } catch (error) {
      return { ok: false, reason: 'io', error }
    }
  }

  private async upload(key: StorageKey, text: string): Promise<string> {
    const upload = `${key}-${Date.now()}-${Math.random().toString(36).slice(2, 10)}`
    for (const piece of pieces(text, WRITE_PIECE_CHARS)) {
      await this.call('document_upload', { upload, text: piece })
    }
    return upload
  }
}

/** A text the host hands out in pieces, being too long for one answer. */
export interface Download {
  download: string
}

export const isDownload = (value: unknown): value is Download =>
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

/** Cuts `text` into pieces of at most `size` units, never between the halves of a surrogate pair. */
export function* pieces(text: string, size: number): Generator<string> {
  let at = 0
  while (at < text.length) {
    let end = Math.min(at + size, text.length)
    const last = text.charCodeAt(end - 1)
    if (end < text.length && last >= 0xd800 && last <= 0xdbff) end -= 1
    yield text.slice(at, end)
    at = end
  }
}

function readAnswer(answer: unknown): WriteOutcome {
  const record = (answer ?? {}) as { ok?: unknown; reason?: unknown; message?: unknown }
  if (record.ok === true) return { ok: true }
  const reason = REASONS.find((known) => known === record.reason) ?? 'io'
  const message = typeof record.message === 'string' ? record.message : 'unexpected answer'
  return { ok: false, reason, error: new Error(`document_write: ${reason}: ${message}`) }
}
