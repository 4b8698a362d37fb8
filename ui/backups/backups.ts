// The app's one automatic backup service, on the real storage and bridge.

import { BACKED_UP_KEYS } from '../store/registry'
import { onStoredWrite, readStoredText, storageKind } from '../store/storage'
import { AutoBackup } from './autoBackup'
import { createBackup, createHostBackup, type BackupDocuments } from './backupCommands'

export { BACKED_UP_KEYS }

/** The stored texts as they are, unparsed: the host checks them, and parsing 4 MiB here would stall the page. */
export function storedDocuments(): BackupDocuments {
  const documents = {} as BackupDocuments
  for (const key of BACKED_UP_KEYS) documents[key] = readStoredText(key)
  return documents
}

export const autoBackup = new AutoBackup({
  readDocuments: storedDocuments,
  // The reminder log and snoozes change on their own; only the user's data calls for a backup.
  onStoredWrite: (listener) =>
    onStoredWrite((key) => {
      if ((BACKED_UP_KEYS as readonly string[]).includes(key)) listener()
    }),
  // The host backs up its own files; without one the page sends the texts.
  create: (documents, urgent) =>
    storageKind() === 'host' ? createHostBackup() : createBackup(documents, urgent),
  now: () => Date.now(),
  setTimer: (run, ms) => setTimeout(run, ms),
  clearTimer: (timer) => clearTimeout(timer),
})

// The start-up backup waits until the first screen is up and settled: it
// sends every document, which is work the start does not need.
const STARTUP_BACKUP_DELAY_MS = 10_000

/**
 * The start-up backup, and the last one when the page goes away: the host's
 * close flow unloads the page before it quits, and handles the message it
 * sends from `pagehide` before the unload has finished.
 */
export function startAutoBackup(): void {
  window.addEventListener('pagehide', () => autoBackup.flush())
  setTimeout(() => void autoBackup.start(), STARTUP_BACKUP_DELAY_MS)
}
