// Test support: the host's backup folder in memory, for `vi.mock` of
// './backupCommands' (or '../backups/backupCommands').

import type { BackupDocuments, BackupInfo, CreatedBackup } from './backupCommands'

export interface FakeBackupFolder {
  /** Newest last, as the host names them. */
  files: { info: BackupInfo; text: string }[]
  /** When set, the next `createBackup` rejects with it. */
  failNext: Error | null
  /** When false, the folder cannot be shown. */
  canOpen: boolean
  opened: number
}

export const fakeBackupFolder: FakeBackupFolder = {
  files: [],
  failNext: null,
  canOpen: true,
  opened: 0,
}

export function resetFakeBackupFolder(): void {
  fakeBackupFolder.files = []
  fakeBackupFolder.failNext = null
  fakeBackupFolder.canOpen = true
  fakeBackupFolder.opened = 0
}

const countOf = (text: string | null) => {
  if (text === null) return null
  const value: unknown = JSON.parse(text)
  return Array.isArray(value) ? value.length : null
}

/** A backup file as the host writes it, for documents given as stored texts. */
export function backupText(documents: Partial<BackupDocuments>): string {
  const sections = Object.entries(documents)
    .filter(([, text]) => text !== null && text !== undefined)
    .map(([key, text]) => `"${key}":${text}`)
  return `{"backup":{"format":1},${sections.join(',')}}`
}

export function addFakeBackup(documents: Partial<BackupDocuments>, time = Date.now()): BackupInfo {
  const text = backupText(documents)
  const info: BackupInfo = {
    name: `backup-${new Date(time).toISOString().replace(/[:.]/g, '-').replace('-', '-')}.json`,
    time,
    size: text.length,
    cards: countOf(documents.todoList ?? null),
    notes: countOf(documents.notes ?? null),
    plans: countOf(documents.plans ?? null),
  }
  fakeBackupFolder.files.push({ info, text })
  return info
}

export async function createBackup(documents: BackupDocuments): Promise<CreatedBackup> {
  if (fakeBackupFolder.failNext) {
    const error = fakeBackupFolder.failNext
    fakeBackupFolder.failNext = null
    throw error
  }
  const newest = fakeBackupFolder.files.at(-1)
  if (newest && newest.text === backupText(documents))
    return { written: false, backup: newest.info }
  const last = newest?.info.time ?? 0
  return { written: true, backup: addFakeBackup(documents, Math.max(Date.now(), last + 1)) }
}

export async function listBackups(): Promise<BackupInfo[]> {
  return fakeBackupFolder.files.map((file) => file.info).reverse()
}

export async function readBackup(name: string): Promise<string> {
  const file = fakeBackupFolder.files.find((f) => f.info.name === name)
  if (!file) throw new Error(`backup_read: cannot open ${name}`)
  return file.text
}

export async function openBackupFolder(): Promise<void> {
  if (!fakeBackupFolder.canOpen)
    throw new Error('backup_open_folder: the folder could not be shown')
  fakeBackupFolder.opened += 1
}
