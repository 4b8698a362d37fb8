// The export files: which sections each holds, their text form, and the
// download that hands the text to the web view.

import { downloadText } from '../shared/download'
import { toRaw } from 'vue'
import { plansDocument } from '../plans/plansDocument'
import { AppStore } from '../store/AppStore'
import { notesDocument } from '../store/appDocuments'
import type { StoredDocument } from '../store/document'
import { EXPORTED_KEYS, type ExportedKey } from '../store/registry'
import { refusedValue } from '../store/unsaved'
import { todoListDocument } from '../todo/todoDocument'

export type ExportKind = 'systemSettings' | 'todoList' | 'notes' | 'all'

export type SectionKey = ExportedKey

export type ExportResult = { ok: true } | { ok: false; message: string }

/** A stored document that cannot be read: exporting it would pass off nothing as a backup. */
export class ExportUnreadableError extends Error {
  override name = 'ExportUnreadableError'
  constructor(readonly section: SectionKey) {
    super(`the stored ${section} cannot be read`)
  }
}

const UNREADABLE_MESSAGES: Readonly<Record<SectionKey, string>> = {
  systemSettings: '导出失败：已保存的系统设置无法读取',
  todoList: '导出失败：已保存的待办事项无法读取，文件未导出',
  notes: '导出失败：已保存的笔记无法读取，文件未导出',
  plans: '导出失败：已保存的计划无法读取，文件未导出',
}
export const EXPORT_FAILED = '导出失败，请重试'

export interface ExportFile {
  label: string
  fileName: string
  sections: readonly SectionKey[]
}

export const EXPORT_FILES: Readonly<Record<ExportKind, ExportFile>> = {
  systemSettings: {
    label: ' 导出系统设置 ',
    fileName: 'system-settings.json',
    sections: ['systemSettings'],
  },
  todoList: { label: ' 导出待办事项 ', fileName: 'todo-list.json', sections: ['todoList'] },
  notes: { label: ' 导出笔记 ', fileName: 'notes.json', sections: ['notes'] },
  all: {
    label: ' 导出所有数据 ',
    fileName: 'all-data.json',
    sections: EXPORTED_KEYS,
  },
}

export const EXPORT_ERROR = 'Export error:'

export type SectionSource = (key: SectionKey) => unknown

/**
 * The file's text: two-space indentation, keys in each record's own order,
 * non-ASCII characters as themselves, no line break at the end.
 */
export function exportText(kind: ExportKind, source: SectionSource): string {
  const file: Record<string, unknown> = {}
  for (const key of EXPORT_FILES[kind].sections) file[key] = source(key)
  return JSON.stringify(file, null, 2)
}

/**
 * Sections as they are now: settings and notes from the store, cards and
 * plans from storage. A list whose latest save storage refused is taken as
 * it is on screen, so an export saves what storage could not.
 */
export function currentSection(key: SectionKey): unknown {
  const refused = refusedValue(key)
  if (refused) return refused.value
  switch (key) {
    case 'systemSettings':
      return toRaw(AppStore.state.systemSettings)
    case 'notes':
      // The store holds no notes when the stored ones cannot be read.
      readable('notes', notesDocument)
      return toRaw(AppStore.state.notes)
    case 'todoList':
      return readable('todoList', todoListDocument) ?? []
    case 'plans':
      return readable('plans', plansDocument) ?? []
  }
}

/** The stored value, undefined when absent; throws when it cannot be read. */
function readable<T>(section: SectionKey, document: StoredDocument<T>): T | undefined {
  const read = document.load()
  if (read.kind === 'unreadable') throw new ExportUnreadableError(section)
  return read.kind === 'ok' ? read.value : undefined
}

/** Builds and downloads one export file. A failure writes no file; it is logged and said. */
export function exportData(kind: ExportKind, source: SectionSource = currentSection): ExportResult {
  let text: string
  try {
    text = exportText(kind, source)
  } catch (error) {
    console.error(EXPORT_ERROR, error)
    const message =
      error instanceof ExportUnreadableError ? UNREADABLE_MESSAGES[error.section] : EXPORT_FAILED
    return { ok: false, message }
  }
  downloadText(EXPORT_FILES[kind].fileName, text)
  return { ok: true }
}

export { downloadText }
