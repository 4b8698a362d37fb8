// Parsers of the two documents AppStore holds: the settings record and the notes.

import { isRecord } from '../shared/isRecord'
import type { Parsed } from './document'
import { checkSettingsFields } from './settingsFields'
import type { Note, SystemSettings } from './types'

export const SETTINGS_FAILURE = 'Failed to parse system settings:'
export const NOTES_FAILURE = 'Failed to parse notes:'

/**
 * The known fields of a stored settings value, each checked against its type
 * and range: a wrong one is left out (the store keeps its default) and
 * reported as repaired. Other fields are dropped; a value that is no record
 * brings none. Null fails the whole value.
 */
export function parseStoredSettings(stored: unknown): Parsed<Partial<SystemSettings>> {
  if (stored === null) return { ok: false, error: new TypeError('stored settings are null') }
  const { fields, reset } = checkSettingsFields(stored)
  if (reset.length === 0) return { ok: true, value: fields }
  // The stored text is kept aside before the next save drops the wrong fields.
  const error = new TypeError(`stored settings reset to their defaults: ${reset.join(', ')}`)
  return { ok: true, value: fields, repaired: error, lossy: true }
}

/**
 * Every note must carry a `tags` list: a note without one gets an empty
 * list (repaired), an entry that is no record at all is dropped. Dropping an
 * entry or a `tags` value that is not a list would lose stored text (lossy).
 */
export function parseStoredNotes(stored: unknown): Parsed<Note[]> {
  if (!Array.isArray(stored)) {
    return { ok: false, error: new TypeError('stored notes are not a list') }
  }
  let repaired = false
  let lossy = false
  const notes: Note[] = []
  for (const entry of stored as unknown[]) {
    if (!isRecord(entry)) {
      repaired = lossy = true
      continue
    }
    const note = entry as unknown as Note
    if (Array.isArray(note.tags)) {
      notes.push(note)
      continue
    }
    repaired = true
    if (note.tags !== undefined && note.tags !== null) lossy = true
    notes.push({ ...note, tags: [] })
  }
  return repaired
    ? { ok: true, value: notes, repaired: new TypeError('a stored note has no tags list'), lossy }
    : { ok: true, value: notes }
}
