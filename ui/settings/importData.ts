// Import of an export file: parse, check every present section, check that
// the result fits in the storage, then apply settings → todo cards → notes.
// Nothing is applied unless everything can be: a write refused half-way
// puts back what was already written.

import { toRaw } from 'vue'
import { AppStore, rebuildTagIndex } from '../store/AppStore'
import { readStored, readStoredText, saveStored, type StorageKey } from '../store/storage'
import type { Note, SystemSettings } from '../store/types'
import { readSections, type ImportSections } from './importSections'
import { writesFit, type PlannedWrite } from './storageSize'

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
  const state = AppStore.state
  const oldSettings = toRaw(state.systemSettings)
  const oldNotes = toRaw(state.notes)

  // The settings section is merged over the current record, as the store does.
  const settings = sections.systemSettings
  const writes: PlannedWrite[] = []
  if (settings) writes.push(plannedWrite('systemSettings', { ...oldSettings, ...settings }))
  if (sections.todoList) writes.push(plannedWrite('todoList', sections.todoList))
  if (sections.notes) writes.push(plannedWrite('notes', sections.notes))
  if (!writesFit(writes)) throw new ImportTooLargeError('the file does not fit in the storage')

  const undo: (() => void)[] = []
  try {
    for (const write of writes) {
      const oldText = readStoredText(write.key)
      switch (write.key) {
        case 'systemSettings':
          AppStore.updateSystemSettings(settings as Partial<SystemSettings>)
          undo.push(() => {
            state.systemSettings = oldSettings
            putBack('systemSettings', oldText, oldSettings)
          })
          // The store saves without telling whether the write was taken.
          if (readStoredText('systemSettings') !== write.text) {
            throw new ImportWriteError('the settings could not be saved')
          }
          break
        case 'todoList':
          if (!saveStored('todoList', sections.todoList)) {
            throw new ImportWriteError('the todo cards could not be saved')
          }
          undo.push(() => putBack('todoList', oldText, []))
          break
        case 'notes': {
          const notes = sections.notes as Note[]
          if (!saveStored('notes', notes))
            throw new ImportWriteError('the notes could not be saved')
          undo.push(() => putBack('notes', oldText, oldNotes))
          state.notes = [...notes]
          state.availableTags = rebuildTagIndex(notes)
          break
        }
      }
    }
  } catch (error) {
    for (const step of undo.reverse()) step()
    throw error
  }
}

function plannedWrite(key: StorageKey, value: unknown): PlannedWrite {
  // Throws for values that have no JSON text (too deeply nested), before anything is written.
  const text = JSON.stringify(value)
  return { key, text, keepsOldText: readStored(key).kind === 'unreadable' }
}

/**
 * Writes the key's earlier value back. Text the app wrote comes back byte
 * for byte; for a key that was absent or unreadable (its text is kept aside
 * by the storage layer) the value the app was using is written instead.
 */
function putBack(key: StorageKey, oldText: string | null, inUse: unknown): void {
  let value = inUse
  if (oldText !== null && oldText !== '') {
    try {
      value = JSON.parse(oldText) as unknown
    } catch {
      // Unreadable: keep `inUse`.
    }
  }
  saveStored(key, value)
}
