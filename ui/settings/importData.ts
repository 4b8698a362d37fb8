// Import of an export file: parse, check every present section, check that
// the result fits in the storage, then apply settings → todo cards → notes.
// Nothing is applied unless everything can be: a write refused half-way
// puts back what was already written.

import { toRaw } from 'vue'
import { AppStore } from '../store/AppStore'
import { notesDocument, settingsDocument } from '../store/appDocuments'
import type { PlannedWrite } from '../store/document'
import type { SystemSettings } from '../store/types'
import { todoListDocument } from '../todo/todoDocument'
import { readSections, type ImportSections } from './importSections'
import { writesFit } from './storageSize'

export const IMPORT_ERROR = 'Import error:'

export type ImportResult = { ok: true } | { ok: false; error: unknown }

export class ImportTooLargeError extends Error {
  override name = 'ImportTooLargeError'
}

export class ImportWriteError extends Error {
  override name = 'ImportWriteError'
}

/** Imports the text of a file. Failures are logged and leave storage and store as they were. */
export function importText(text: string): ImportResult {
  try {
    applySections(readSections(JSON.parse(text) as unknown))
    return { ok: true }
  } catch (error) {
    console.error(IMPORT_ERROR, error)
    return { ok: false, error }
  }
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
  const { systemSettings: settings, todoList, notes } = sections

  // The settings section is merged over the current record, as the store does.
  // Planning throws for values that have no JSON text, before anything is written.
  const writes: PlannedWrite[] = []
  if (settings) writes.push(settingsDocument.plannedWrite({ ...oldSettings, ...settings }))
  if (todoList) writes.push(todoListDocument.plannedWrite(todoList))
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
    // Last, so a refused write leaves nothing after it to undo.
    if (notes && !AppStore.replaceNotes(notes)) {
      throw new ImportWriteError('the notes could not be saved')
    }
  } catch (error) {
    for (const step of undo.reverse()) step()
    throw error
  }
}
