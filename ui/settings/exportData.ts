// The export files: which sections each holds, their text form, and the
// download that hands the text to the web view.

import { toRaw } from 'vue'
import { AppStore } from '../store/AppStore'
import { todoListDocument } from '../todo/todoDocument'

export type ExportKind = 'systemSettings' | 'todoList' | 'notes' | 'all'

export type SectionKey = 'systemSettings' | 'todoList' | 'notes'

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
    sections: ['systemSettings', 'todoList', 'notes'],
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

/** Sections as they are now: settings and notes from the store, cards from storage. */
export function currentSection(key: SectionKey): unknown {
  switch (key) {
    case 'systemSettings':
      return toRaw(AppStore.state.systemSettings)
    case 'notes':
      return toRaw(AppStore.state.notes)
    case 'todoList':
      return storedTodoList()
  }
}

function storedTodoList(): unknown {
  const read = todoListDocument.load()
  switch (read.kind) {
    case 'absent':
      return []
    case 'unreadable':
      // Exporting an empty list instead would pass for a backup of the cards.
      throw read.error
    case 'ok':
      return read.value
  }
}

/** Offers `text` as a JSON file download named `fileName`. */
export function downloadText(fileName: string, text: string): void {
  const url = URL.createObjectURL(new Blob([text], { type: 'application/json' }))
  const link = document.createElement('a')
  link.href = url
  link.download = fileName
  link.style.display = 'none'
  document.body.append(link)
  try {
    link.click()
  } finally {
    link.remove()
    URL.revokeObjectURL(url)
  }
}

/** Builds and downloads one export file. A failure writes no file and goes to the console. */
export function exportData(kind: ExportKind, source: SectionSource = currentSection): boolean {
  let text: string
  try {
    text = exportText(kind, source)
  } catch (error) {
    console.error(EXPORT_ERROR, error)
    return false
  }
  downloadText(EXPORT_FILES[kind].fileName, text)
  return true
}
