// The automatic backups: one at start-up, one after changes (at most one
// every five minutes), one when the page goes away with changes not yet
// backed up, and one on request before an import or a restore. The host
// skips a snapshot identical to the newest backup, so asking twice is cheap.

import { shallowRef, type ShallowRef } from 'vue'
import type { BackupDocuments, CreatedBackup } from './backupCommands'
import { changeBackupDelay } from './backupSchedule'

export const BACKUP_ERROR = 'Backup error:'

export interface AutoBackupDeps {
  /** The stored texts as they are now. */
  readDocuments(): BackupDocuments
  /** Calls `listener` after every write to a stored document. */
  onStoredWrite(listener: () => void): void
  /** `urgent`: for a page going away, sent at once. */
  create(documents: BackupDocuments, urgent?: boolean): Promise<CreatedBackup>
  now(): number
  setTimer(run: () => void, ms: number): ReturnType<typeof setTimeout>
  clearTimer(timer: ReturnType<typeof setTimeout>): void
}

const isEmpty = (documents: BackupDocuments) =>
  Object.values(documents).every((text) => text === null || text === '')

export class AutoBackup {
  /** The last backup the host confirmed (written, or identical to the newest). */
  readonly last: ShallowRef<CreatedBackup | null> = shallowRef(null)

  private dirty = false
  private lastChangeBackupAt: number | null = null
  private timer: ReturnType<typeof setTimeout> | null = null
  private queue: Promise<unknown> = Promise.resolve()

  constructor(private readonly deps: AutoBackupDeps) {
    deps.onStoredWrite(() => this.changed())
  }

  /** The start-up backup. Nothing is sent while every document is absent. */
  async start(): Promise<void> {
    try {
      await this.backUp()
    } catch (error) {
      console.error(BACKUP_ERROR, error)
    }
  }

  /**
   * Backs up the data as it is now and resolves once the host has it on
   * disk; rejects when it could not. Null when there is nothing to back up.
   */
  backUp(): Promise<CreatedBackup | null> {
    // Read now, not when the queue gets to it: this is the data to keep.
    const documents = this.deps.readDocuments()
    if (isEmpty(documents)) return Promise.resolve(null)
    const wasDirty = this.dirty
    this.dirty = false
    const run = this.queue.then(() => this.deps.create(documents))
    this.queue = run.catch(() => undefined)
    return run.then(
      (created) => {
        this.last.value = created
        return created
      },
      (error: unknown) => {
        // Not kept: the next chance must try again.
        if (wasDirty) this.dirty = true
        throw error
      },
    )
  }

  /**
   * For the page going away: one last backup if anything changed since the
   * last, sent at once, past any backup still under way (the page gets no
   * more turns to finish it).
   */
  flush(): void {
    if (this.timer !== null) this.deps.clearTimer(this.timer)
    this.timer = null
    if (!this.dirty) return
    const documents = this.deps.readDocuments()
    if (isEmpty(documents)) return
    this.dirty = false
    this.deps.create(documents, true).catch((error: unknown) => console.error(BACKUP_ERROR, error))
  }

  private changed(): void {
    this.dirty = true
    if (this.timer !== null) return
    const delay = changeBackupDelay(this.lastChangeBackupAt, this.deps.now())
    this.timer = this.deps.setTimer(() => {
      this.timer = null
      if (!this.dirty) return // an import or restore backed it up meanwhile
      this.lastChangeBackupAt = this.deps.now()
      this.backUp().catch((error: unknown) => console.error(BACKUP_ERROR, error))
    }, delay)
  }
}
