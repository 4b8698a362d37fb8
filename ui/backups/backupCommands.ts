// The page side of the backup commands. The host owns the backup files; the
// page sends the stored texts and gets back what the folder holds.

import { invoke } from '../shared/bridge'
import { downloadText, isDownload } from '../store/hostBackend'
import type { BackedUpKey } from '../store/registry'

export type { BackedUpKey }

export interface BackupInfo {
  /** The file name in the backup folder, as the host named it. */
  name: string
  /** When the backup was taken, in ms since 1970. */
  time: number
  /** Bytes of the file. */
  size: number
  /** Entries of each list; null when the backup does not hold it. */
  cards: number | null
  notes: number | null
  plans: number | null
}

export interface CreatedBackup {
  /** False when the newest backup already held exactly this data. */
  written: boolean
  backup: BackupInfo
}

/** The stored texts of the four documents; null for an absent one. */
export type BackupDocuments = Record<BackedUpKey, string | null>

const isCount = (value: unknown): value is number | null =>
  value === null || (typeof value === 'number' && Number.isInteger(value) && value >= 0)

export function isBackupInfo(value: unknown): value is BackupInfo {
  if (typeof value !== 'object' || value === null) return false
  const info = value as Record<string, unknown>
  return (
    typeof info.name === 'string' &&
    typeof info.time === 'number' &&
    typeof info.size === 'number' &&
    isCount(info.cards) &&
    isCount(info.notes) &&
    isCount(info.plans)
  )
}

function unexpected(command: string): Error {
  return new Error(`${command}: unexpected answer`)
}

/**
 * Texts longer than this go to the host in pieces, each in its own task: one
 * message of several MiB keeps the page busy for as long as it takes to
 * serialise it.
 */
export const UPLOAD_PIECE_CHARS = 64 * 1024

/** Lets other work run; unlike a chain of zero timeouts, never held back to 4 ms a turn. */
function nextTask(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel()
    channel.port1.onmessage = () => {
      channel.port1.close()
      resolve()
    }
    channel.port2.postMessage(null)
  })
}

/**
 * Sends the documents and resolves once the backup is on disk. `urgent`
 * sends everything at once, for a page that is going away and gets no more
 * tasks.
 */
export async function createBackup(
  documents: BackupDocuments,
  urgent = false,
): Promise<CreatedBackup> {
  const sent: Record<string, string | { upload: string } | null> = {}
  const pieces: Promise<unknown>[] = []
  for (const [key, text] of Object.entries(documents)) {
    if (text === null || text.length <= UPLOAD_PIECE_CHARS) {
      sent[key] = text
      continue
    }
    const upload = `${key}-${Date.now()}-${Math.random().toString(36).slice(2, 10)}`
    let at = 0
    while (at < text.length) {
      // A piece never ends between the halves of a surrogate pair.
      let end = Math.min(at + UPLOAD_PIECE_CHARS, text.length)
      const last = text.charCodeAt(end - 1)
      if (end < text.length && last >= 0xd800 && last <= 0xdbff) end -= 1
      // The host refuses the backup when a piece went missing, so the
      // backup's answer says it all.
      pieces.push(invoke('backup_upload', { upload, text: text.slice(at, end) }).catch(() => null))
      at = end
      if (!urgent) await nextTask()
    }
    sent[key] = { upload }
  }
  const create = invoke('backup_create', { documents: sent })
  await Promise.all(pieces)
  return readCreated(await create)
}

/** Asks the host to back up the document files it holds: nothing to send. */
export async function createHostBackup(): Promise<CreatedBackup> {
  return readCreated(await invoke('backup_create', {}))
}

function readCreated(answer: unknown): CreatedBackup {
  const record = answer as Record<string, unknown> | null
  if (!record || typeof record.written !== 'boolean' || !isBackupInfo(record.backup)) {
    throw unexpected('backup_create')
  }
  return { written: record.written, backup: record.backup }
}

/** Every backup in the folder, newest first. */
export async function listBackups(): Promise<BackupInfo[]> {
  const answer = await invoke('backup_list')
  if (!Array.isArray(answer) || !answer.every(isBackupInfo)) throw unexpected('backup_list')
  return answer
}

/** The text of one backup file; a long one comes in pieces. */
export async function readBackup(name: string): Promise<string> {
  const answer = (await invoke('backup_read', { name })) as Record<string, unknown> | null
  if (typeof answer?.text === 'string') return answer.text
  if (isDownload(answer)) {
    return downloadText(invoke, answer.download)
  }
  throw unexpected('backup_read')
}

/** Shows the backup folder in the user's file manager. */
export async function openBackupFolder(): Promise<void> {
  await invoke('backup_open_folder')
}
