// The two documents AppStore holds: the settings record and the notes.

import { isRecord } from '../shared/isRecord'
import { defineDocument, type Parsed } from './document'
import type { Note, SystemSettings } from './types'

export const SETTINGS_FAILURE = 'Failed to parse system settings:'
export const NOTES_FAILURE = 'Failed to parse notes:'

// A record, so that a field added to the settings type must be added here too.
const KNOWN_FIELDS: Readonly<Record<keyof SystemSettings, true>> = {
  siteName: true,
  logo: true,
  todoTasksWhiteBackground: true,
  navbarBackgroundColor: true,
  timelineHeaderBackgroundColor: true,
  todoListHeaderBackgroundColor: true,
  reminderTimes: true,
  clockBackground: true,
  syncFirstTaskWithTitle: true,
  muteFinishedTodos: true,
  backgroundMode: true,
  appearance: true,
}
const SETTINGS_FIELDS = Object.keys(KNOWN_FIELDS) as (keyof SystemSettings)[]

/**
 * The known fields a stored settings value has (null counts as present);
 * other fields are dropped, and a value that is no record brings none. Null,
 * or a `reminderTimes` that is not a list, fails the whole value.
 */
export function parseStoredSettings(stored: unknown): Parsed<Partial<SystemSettings>> {
  if (stored === null) return { ok: false, error: new TypeError('stored settings are null') }
  const fields: Record<string, unknown> = {}
  if (isRecord(stored)) {
    for (const field of SETTINGS_FIELDS) {
      if (!Object.hasOwn(stored, field)) continue
      const value = stored[field]
      if (field !== 'reminderTimes') fields[field] = value
      else if (Array.isArray(value)) fields[field] = [...value]
      else return { ok: false, error: new TypeError('reminderTimes is not a list') }
    }
  }
  return { ok: true, value: fields as Partial<SystemSettings> }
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

export const settingsDocument = defineDocument<Partial<SystemSettings>>(
  'systemSettings',
  parseStoredSettings,
  SETTINGS_FAILURE,
)

export const notesDocument = defineDocument<Note[]>('notes', parseStoredNotes, NOTES_FAILURE)
