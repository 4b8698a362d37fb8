// Restore of a backup: the file is read and checked, the data as it is now
// is backed up first, then all four documents are replaced through the same
// all-or-nothing path as an import. Every page follows the store at once.

import { applyImport, resetFieldsSentence, type ImportFailure } from '../settings/importData'
import { showNotice } from '../shared/notices'
import type { SettingsField } from '../store/settingsFields'
import { askToGoOnWithoutBackup } from './backupFailureQuestion'
import { autoBackup } from './backups'
import { markRestored } from '../sync/syncStateStore'
import { readBackup } from './backupCommands'

export type RestoreFailure = 'unreadable' | 'notBackedUp' | ImportFailure

/** A done restore names the settings fields the backup held wrong and that took their defaults. */
export type RestoreResult =
  { ok: true; resetFields: SettingsField[] } | { ok: false; reason: RestoreFailure }

export const RESTORE_ERROR = 'Restore error:'

export const RESTORE_MESSAGES: Readonly<
  Record<RestoreFailure, string> & { restored: (time: string) => string }
> = {
  restored: (time) => `已恢复 ${time} 的备份，恢复前的数据已另行备份`,
  unreadable: '恢复失败：无法读取备份文件',
  notBackedUp: '恢复已取消：无法先备份当前数据',
  format: '恢复失败：备份文件的内容不正确',
  empty: '恢复失败：备份文件中没有数据',
  duplicateIds: '恢复失败：备份文件中有重复的编号',
  tooLarge: '恢复失败：备份的数据超出存储空间',
  documentTooLarge: '恢复失败：备份中有一项数据超过 256 MB，无法保存',
  writeRefused: '恢复失败：数据未能写入存储，当前数据保持不变',
}

/** `time`: when the backup was taken, so that sync treats the restored data as that old version. */
export async function restoreBackup(name: string, time?: number): Promise<RestoreResult> {
  let data: unknown
  try {
    data = JSON.parse(await readBackup(name)) as unknown
  } catch (error) {
    console.error(RESTORE_ERROR, error)
    return { ok: false, reason: 'unreadable' }
  }
  try {
    await autoBackup.backUp()
  } catch (error) {
    console.error(RESTORE_ERROR, error)
    if (!(await askToGoOnWithoutBackup(error))) return { ok: false, reason: 'notBackedUp' }
  }
  const result = await applyImport(data, { wholeBackup: true })
  if (!result.ok) return { ok: false, reason: result.reason }
  if (time !== undefined) await markRestored(time)
  return { ok: true, resetFields: result.resetFields }
}

/** The message of a restore of the backup written at `time` (as shown). */
export function restoreMessage(result: RestoreResult, time: string): string {
  if (!result.ok) return RESTORE_MESSAGES[result.reason]
  const reset = resetFieldsSentence(result.resetFields)
  return RESTORE_MESSAGES.restored(time) + (reset ? `。${reset}` : '')
}

/** Tells the outcome of a restore in an app-wide notice: the page may be opened afresh. */
export function announceRestore(result: RestoreResult, time: string): void {
  const message = restoreMessage(result, time)
  // A longer message, with settings named, stays long enough to be read.
  if (result.ok) showNotice(message, 'success', result.resetFields.length ? 8000 : 4000)
  else showNotice(message, 'error', 6000)
}
