// The sync target through the host's bridge commands. The host does the file
// and network work on its worker; long texts travel in pieces both ways so no
// single message stalls the page or the host's main loop. The password goes
// to the host once and never comes back.

import { downloadText, pieces, type Invoke } from '../store/hostBackend'
import type { SyncTarget } from './syncState'
import { syncErrorFrom, type SyncEntry, type SyncTransport } from './transport'

/** A text above this goes up in pieces first. */
export const SYNC_UPLOAD_PIECE_CHARS = 64 * 1024

function unexpected(command: string): Error {
  return new Error(`io: ${command}: unexpected answer`)
}

/** Every rejection of the host as a `SyncError` with its code. */
async function call(
  invoke: Invoke,
  command: string,
  args: Record<string, unknown>,
): Promise<unknown> {
  try {
    return await invoke(command, args)
  } catch (error) {
    throw syncErrorFrom(error)
  }
}

function isEntry(value: unknown): value is SyncEntry {
  const entry = value as Partial<SyncEntry> | null
  return (
    typeof entry === 'object' &&
    entry !== null &&
    typeof entry.name === 'string' &&
    typeof entry.dir === 'boolean' &&
    typeof entry.size === 'number' &&
    typeof entry.etag === 'string'
  )
}

export function hostTransport(invoke: Invoke): SyncTransport {
  let uploads = 0
  return {
    async list(dir) {
      const answer = (await call(invoke, 'sync_list', { dir })) as { entries?: unknown } | null
      if (!Array.isArray(answer?.entries)) throw syncErrorFrom(unexpected('sync_list'))
      return answer.entries.filter(isEntry)
    },
    async read(name) {
      const answer = (await call(invoke, 'sync_read', { name })) as {
        text?: unknown
        download?: unknown
        etag?: unknown
      } | null
      const etag = typeof answer?.etag === 'string' ? answer.etag : ''
      if (typeof answer?.text === 'string') return { text: answer.text, etag }
      if (typeof answer?.download === 'string') {
        try {
          return { text: await downloadText(invoke, answer.download), etag }
        } catch (error) {
          throw syncErrorFrom(error)
        }
      }
      throw syncErrorFrom(unexpected('sync_read'))
    },
    async write(name, text, options = {}) {
      const args: Record<string, unknown> = { name }
      if (options.ifMatch !== undefined) args.ifMatch = options.ifMatch
      if (options.create) args.create = true
      if (text.length <= SYNC_UPLOAD_PIECE_CHARS) {
        args.text = text
      } else {
        uploads += 1
        const upload = `sync-${Date.now()}-${uploads}`
        for (const piece of pieces(text, SYNC_UPLOAD_PIECE_CHARS)) {
          await call(invoke, 'sync_upload', { upload, text: piece })
        }
        args.upload = upload
      }
      const answer = (await call(invoke, 'sync_write', args)) as { etag?: unknown } | null
      return { etag: typeof answer?.etag === 'string' ? answer.etag : '' }
    },
    async remove(name, options = {}) {
      const args: Record<string, unknown> = { name }
      if (options.ifMatch !== undefined) args.ifMatch = options.ifMatch
      await call(invoke, 'sync_delete', args)
    },
  }
}

/** Tells the host where to sync to; the page keeps the choice in its sync state. */
export async function setHostTarget(invoke: Invoke, target: SyncTarget): Promise<void> {
  await call(invoke, 'sync_target_set', { ...target })
}

export type PasswordPlace = 'keyring' | 'session'

export interface PasswordState {
  known: boolean
  where: PasswordPlace | null
  keyringAvailable: boolean
}

/** Hands the password to the host; says where it is kept ("session": for this run only). */
export async function setPassword(
  invoke: Invoke,
  account: { url: string; user: string },
  password: string,
): Promise<PasswordPlace> {
  const answer = (await call(invoke, 'sync_password_set', { ...account, password })) as {
    where?: unknown
  } | null
  return answer?.where === 'keyring' ? 'keyring' : 'session'
}

export async function passwordState(
  invoke: Invoke,
  account: { url: string; user: string },
): Promise<PasswordState> {
  const answer = (await call(invoke, 'sync_password_state', { ...account })) as Partial<
    Record<keyof PasswordState, unknown>
  > | null
  const where = answer?.where === 'keyring' || answer?.where === 'session' ? answer.where : null
  return {
    known: answer?.known === true,
    where,
    keyringAvailable: answer?.keyringAvailable === true,
  }
}

export async function forgetPassword(
  invoke: Invoke,
  account: { url: string; user: string },
): Promise<void> {
  await call(invoke, 'sync_password_forget', { ...account })
}

/** The system's folder chooser; null when the user cancelled. */
export async function chooseFolder(invoke: Invoke): Promise<string | null> {
  const answer = (await call(invoke, 'sync_choose_folder', {})) as { path?: unknown } | null
  return typeof answer?.path === 'string' ? answer.path : null
}
