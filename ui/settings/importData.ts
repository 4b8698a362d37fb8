// Import of an export file, and restore of a backup: parse, check every
// present section, check that the result fits in the storage, then apply
// settings → todo cards → plans → notes. Nothing is applied unless
// everything can be: a write refused half-way puts back what was already
// written.

import { toRaw } from 'vue'
import { plansDocument } from '../plans/plansDocument'
import { isRecord } from '../shared/isRecord'
import { AppStore } from '../store/AppStore'
import { notesDocument, settingsDocument } from '../store/appDocuments'
import { settingsFieldNames, type SettingsField } from '../store/settingsFields'
import type { PlannedWrite } from '../store/document'
import type { SystemSettings } from '../store/types'
import { todoListDocument } from '../todo/todoDocument'
import { EMPTY_TRASH, parseTrash, type Trash } from '../trash/trash'
import { trashDocument } from '../trash/trashService'
import {
  ImportDuplicateIdError,
  ImportEmptyError,
  ImportFormatError,
  readSections,
  SECTION_KEYS,
  type ImportSections,
} from './importSections'
import { writesFit } from './storageSize'
import { MAX_DOCUMENT_CHARS } from '../store/persistence'

export const IMPORT_ERROR = 'Import error:'

/** Why a file was not imported; each has its own message. */
export type ImportFailure =
  'format' | 'empty' | 'duplicateIds' | 'tooLarge' | 'documentTooLarge' | 'writeRefused'

/** A done import names the settings fields it found wrong and set to their defaults. */
export type ImportResult =
  { ok: true; resetFields: SettingsField[] } | { ok: false; error: unknown; reason: ImportFailure }

/** What the user is told: an import is also cancelled when the user would not go on without a backup. */
export type ImportOutcome =
  | { ok: true; resetFields: SettingsField[] }
  | {
      ok: false
      reason: ImportFailure | 'notBackedUp'
      /** What exactly is wrong with the file, when that is known. */
      message?: string
    }

export const IMPORT_MESSAGES: Readonly<Record<'imported' | ImportFailure | 'notBackedUp', string>> =
  {
    imported: '数据导入成功！导入前的数据已自动备份，可在“备份与恢复”中恢复。',
    format: '导入失败，请检查文件格式是否正确！',
    empty: '导入失败：文件中没有可导入的数据（系统设置、待办事项、笔记或计划）',
    duplicateIds: '导入失败：文件中有编号重复的记录',
    tooLarge: '导入失败：文件中的数据超出了存储空间',
    documentTooLarge: '导入失败：文件中有一项数据超过 256 MB，无法保存',
    writeRefused: '导入失败：数据未能写入存储，原有数据保持不变',
    notBackedUp: '导入已取消：无法先备份当前数据',
  }

/** The sentence naming the settings that were wrong in a file and were reset; empty when none were. */
export function resetFieldsSentence(resetFields: readonly SettingsField[]): string {
  if (resetFields.length === 0) return ''
  return `以下设置的值无效，已恢复为默认值：${settingsFieldNames(resetFields)}`
}

/** The success message, naming the settings that were wrong in the file and were reset. */
export function importedMessage(resetFields: readonly SettingsField[]): string {
  return IMPORT_MESSAGES.imported + resetFieldsSentence(resetFields)
}

export interface ImportOptions {
  /**
   * A backup replaces all four documents: a document the backup does not
   * hold becomes the default (empty) one, unless the backup kept its text as
   * unreadable, which leaves it as it is.
   */
  wholeBackup?: boolean
}

/** A document above the size any save accepts. */
export class ImportDocumentTooLargeError extends Error {
  override name = 'ImportDocumentTooLargeError'
}

export class ImportTooLargeError extends Error {
  override name = 'ImportTooLargeError'
}

export class ImportWriteError extends Error {
  override name = 'ImportWriteError'
}

/** Imports the text of a file. Failures are logged and leave storage and store as they were. */
export function importText(text: string): Promise<ImportResult> {
  let data: unknown
  try {
    data = JSON.parse(text) as unknown
  } catch (error) {
    console.error(IMPORT_ERROR, error)
    return Promise.resolve({ ok: false, error, reason: 'format' })
  }
  return applyImport(data)
}

/** Imports a parsed file (or backup). Failures are logged and leave storage and store as they were. */
export async function applyImport(
  data: unknown,
  options: ImportOptions = {},
): Promise<ImportResult> {
  try {
    const { sections, resetFields } = readSections(data)
    if (options.wholeBackup) {
      await applySections(wholeBackup(sections, data), resetFields, backupTrash(data))
    } else {
      await applySections(sections, resetFields)
    }
    return { ok: true, resetFields }
  } catch (error) {
    console.error(IMPORT_ERROR, error)
    return { ok: false, error, reason: failureOf(error) }
  }
}

function defaultsOf(fields: readonly SettingsField[]): Partial<SystemSettings> {
  const defaults = structuredClone(toRaw(AppStore.state.defaultSettings)) as SystemSettings
  return Object.fromEntries(fields.map((field) => [field, defaults[field]]))
}

function failureOf(error: unknown): ImportFailure {
  if (error instanceof ImportEmptyError) return 'empty'
  if (error instanceof ImportDuplicateIdError) return 'duplicateIds'
  if (error instanceof ImportTooLargeError) return 'tooLarge'
  if (error instanceof ImportDocumentTooLargeError) return 'documentTooLarge'
  if (error instanceof ImportWriteError) return 'writeRefused'
  return 'format'
}

function wholeBackup(sections: ImportSections, data: unknown): ImportSections {
  const kept = isRecord(data) && isRecord(data.unreadable) ? Object.keys(data.unreadable) : []
  const whole: ImportSections = { ...sections }
  for (const key of SECTION_KEYS) {
    if (whole[key] !== undefined || kept.includes(key)) continue
    if (key === 'systemSettings') whole.systemSettings = { ...AppStore.state.defaultSettings }
    else whole[key] = []
  }
  if (sections.systemSettings) {
    // Restored as it was: fields the backup lacks take their defaults.
    whole.systemSettings = { ...AppStore.state.defaultSettings, ...sections.systemSettings }
  }
  return whole
}

/**
 * The trash a backup brings back: its own, or an empty one when the backup
 * has none (older backups); none when the backup kept it as unreadable text.
 * Export files never touch the trash.
 */
function backupTrash(data: unknown): Trash | undefined {
  if (!isRecord(data)) return EMPTY_TRASH
  if (isRecord(data.unreadable) && Object.hasOwn(data.unreadable, 'trash')) return undefined
  if (data.trash === undefined || data.trash === null) return EMPTY_TRASH
  const parsed = parseTrash(data.trash)
  if (!parsed.ok) throw new ImportFormatError('the trash of the backup is not a trash')
  return parsed.value
}

/** Reads `file` as UTF-8 and imports it; null when the file cannot be read at all. */
export async function importFile(file: Blob): Promise<ImportResult | null> {
  let text: string
  try {
    // Decoded as UTF-8, dropping a byte-order mark as a browser does.
    text = new TextDecoder('utf-8').decode(await file.arrayBuffer())
  } catch (error) {
    console.error(IMPORT_ERROR, error)
    return null
  }
  return importText(text)
}

async function applySections(
  sections: ImportSections,
  resetFields: readonly SettingsField[],
  trash?: Trash,
): Promise<void> {
  const oldSettings: SystemSettings = { ...toRaw(AppStore.state.systemSettings) }
  const { todoList, notes, plans } = sections
  // A field the file held wrong falls back to its default; the others are merged.
  const settings = sections.systemSettings && {
    ...sections.systemSettings,
    ...defaultsOf(resetFields),
  }

  // The settings section is merged over the current record, as the store does.
  // Planning throws for values that have no JSON text, before anything is written.
  const writes: PlannedWrite[] = []
  if (settings) writes.push(settingsDocument.plannedWrite({ ...oldSettings, ...settings }))
  if (todoList) writes.push(todoListDocument.plannedWrite(todoList))
  if (plans) writes.push(plansDocument.plannedWrite(plans))
  if (trash) writes.push(trashDocument.plannedWrite(trash))
  if (notes) writes.push(notesDocument.plannedWrite(notes))
  if (writes.some((write) => write.text.length > MAX_DOCUMENT_CHARS)) {
    throw new ImportDocumentTooLargeError('a document is above the size limit')
  }
  if (!writesFit(writes)) throw new ImportTooLargeError('the file does not fit in the storage')

  const undo: (() => Promise<boolean>)[] = []
  try {
    if (settings) {
      const before = settingsDocument.snapshot()
      const saved = AppStore.updateSystemSettings(settings)
      undo.push(() => AppStore.revertSystemSettings(oldSettings, before))
      if (!(await saved)) throw new ImportWriteError('the settings could not be saved')
    }
    if (todoList) {
      const before = todoListDocument.snapshot()
      const saved = todoListDocument.save(todoList)
      undo.push(() => todoListDocument.restore(before, []))
      if (!(await saved)) throw new ImportWriteError('the todo cards could not be saved')
    }
    if (plans) {
      const before = plansDocument.snapshot()
      const saved = plansDocument.save(plans)
      undo.push(() => plansDocument.restore(before, []))
      if (!(await saved)) throw new ImportWriteError('the plans could not be saved')
    }
    if (trash) {
      const before = trashDocument.snapshot()
      const saved = trashDocument.save(trash)
      undo.push(() => trashDocument.restore(before, EMPTY_TRASH))
      if (!(await saved)) throw new ImportWriteError('the trash could not be saved')
    }
    // Last, so a refused write leaves nothing after it to undo.
    if (notes && !(await AppStore.replaceNotes(notes))) {
      throw new ImportWriteError('the notes could not be saved')
    }
  } catch (error) {
    for (const step of undo.reverse()) await step()
    throw error
  }
}
