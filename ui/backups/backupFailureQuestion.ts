// When the backup before an import or a restore cannot be written, the user
// decides whether to go on: refusing outright would block recovery exactly
// when the backups folder is broken. One question at a time, shown by
// TheBackupFailureQuestion.

import { shallowRef } from 'vue'

export interface BackupFailureQuestion {
  message: string
  answer(goOn: boolean): void
}

/** The question on screen, if any. */
export const backupFailureQuestion = shallowRef<BackupFailureQuestion | null>(null)

/** "无法先备份当前数据（原因）。仍要继续吗？" */
export function backupFailureMessage(error: unknown): string {
  const reason = error instanceof Error ? error.message : String(error)
  return `无法先备份当前数据（${reason || '原因不明'}）。仍要继续吗？`
}

/** Asks; resolves true for yes. A question still open is answered no first. */
export function askToGoOnWithoutBackup(error: unknown): Promise<boolean> {
  backupFailureQuestion.value?.answer(false)
  return new Promise((resolve) => {
    const question: BackupFailureQuestion = {
      message: backupFailureMessage(error),
      answer(goOn) {
        if (backupFailureQuestion.value === question) backupFailureQuestion.value = null
        resolve(goOn)
      },
    }
    backupFailureQuestion.value = question
  })
}
