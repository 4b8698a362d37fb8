// When the automatic backup after a change is due. A burst of edits settles
// first, so it lands in one backup; after that, backups for changes are at
// least five minutes apart, and whatever changed in between is saved by the
// next one (or at quit).

export const CHANGE_BACKUP_INTERVAL_MS = 5 * 60 * 1000
export const CHANGE_SETTLE_MS = 3000

/**
 * Milliseconds from `now` until the backup for a change made now is due,
 * given when the last backup for changes was taken (null: none yet).
 */
export function changeBackupDelay(lastChangeBackupAt: number | null, now: number): number {
  if (lastChangeBackupAt === null) return CHANGE_SETTLE_MS
  const earliest = lastChangeBackupAt + CHANGE_BACKUP_INTERVAL_MS
  // A clock set back must not postpone backups for good.
  if (lastChangeBackupAt > now) return CHANGE_SETTLE_MS
  return Math.max(CHANGE_SETTLE_MS, earliest - now)
}
