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
import type { PlannedWrite } from '../store/document'
import type { SystemSettings } from '../store/types'
import { todoListDocument } from '../todo/todoDocument'
import {
  ImportDuplicateIdError,
  ImportEmptyError,
  readSections,
  SECTION_KEYS,
  type ImportSections,
} from './importSections'
import { writesFit } from './storageSize'

export const IMPORT_ERROR = 'Import error:'

/** Why a file was not imported; each has its own message. */
export type ImportFailure = 'format' | 'empty' | 'duplicateIds' | 'tooLarge' | 'writeRefused'

export type ImportResult = { ok: true } | { ok: false; error: unknown; reason: ImportFailure }

/** What the user is told: an import also fails when the data could not be backed up first. */
export type ImportOutcome =
  | { ok: true }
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
    writeRefused: '导入失败：数据未能写入存储，原有数据保持不变',
    notBackedUp: '导入已取消：无法先备份当前数据',
  }

export interface ImportOptions {
  /**
   * A backup replaces all four documents: a document the backup does not
   * hold becomes the default (empty) one, unless the backup kept its text as
   * unreadable, which leaves it as it is.
   */
  wholeBackup?: boolean
}

export class ImportTooLargeError extends Error {
  override name = 'ImportTooLargeError'
}

export class ImportWriteError extends Error {
  override name = 'ImportWriteError'
}

/** Imports the text of a file. Failures are logged and leave storage and store as they were. */
export function importText(text: string): ImportResult {
  let data: unknown
  try {
    data = JSON.parse(text) as unknown
  } catch (error) {
    console.error(IMPORT_ERROR, error)
    return { ok: false, error, reason: 'format' }
  }
  return applyImport(data)
}

/** Imports a parsed file (or backup). Failures are logged and leave storage and store as they were. */
export function applyImport(data: unknown, options: ImportOptions = {}): ImportResult {
  try {
    const sections = readSections(data)
    applySections(options.wholeBackup ? wholeBackup(sections, data) : sections)
    return { ok: true }
  } catch (error) {
    console.error(IMPORT_ERROR, error)
    return { ok: false, error, reason: failureOf(error) }
  }
}

function failureOf(error: unknown): ImportFailure {
  if (error instanceof ImportEmptyError) return 'empty'
  if (error instanceof ImportDuplicateIdError) return 'duplicateIds'
  if (error instanceof ImportTooLargeError) return 'tooLarge'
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

function applySections(sections: ImportSections): void {
  const oldSettings: SystemSettings = { ...toRaw(AppStore.state.systemSettings) }
  const { systemSettings: settings, todoList, notes, plans } = sections

  // The settings section is merged over the current record, as the store does.
  // Planning throws for values that have no JSON text, before anything is written.
  const writes: PlannedWrite[] = []
  if (settings) writes.push(settingsDocument.plannedWrite({ ...oldSettings, ...settings }))
  if (todoList) writes.push(todoListDocument.plannedWrite(todoList))
  if (plans) writes.push(plansDocument.plannedWrite(plans))
  if (notes) writes.push(notesDocument.plannedWrite(notes))
  if (!writesFit(writes)) throw new ImportTooLargeError('the file does not fit in the storage')

  const undo: (() => void)[] = []
  try {
    if (settings) {
      const before = settingsDocument.snapshot()
      const saved = AppStore.updateSystemSettings(settings as Partial<SystemSettings>)
      undo.push(() => AppStore.revertSystemSettings(oldSettings, before))
      if (!saved) throw new ImportWriteError('the settings could not be saved')
    }
    if (todoList) {
      const before = todoListDocument.snapshot()
      if (!todoListDocument.save(todoList)) {
        throw new ImportWriteError('the todo cards could not be saved')
      }
      undo.push(() => todoListDocument.restore(before, []))
    }
    if (plans) {
      const before = plansDocument.snapshot()
      if (!plansDocument.save(plans)) throw new ImportWriteError('the plans could not be saved')
      undo.push(() => plansDocument.restore(before, []))
    }
    // Last, so a refused write leaves nothing after it to undo.
    if (notes && !AppStore.replaceNotes(notes)) {
      throw new ImportWriteError('the notes could not be saved')
    }
  } catch (error) {
    for (const step of undo.reverse()) step()
    throw error
  }
}
