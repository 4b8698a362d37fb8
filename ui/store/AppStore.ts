// The one shared store of the UI: the settings record and the notes with
// their tag index. Every change is written through to storage at once.

import { reactive, toRaw } from 'vue'
import { loadStored, markUnreadable, saveStored } from './storage'
import type { Note, NoteInput, NotesSortOrder, SystemSettings } from './types'

export const SETTINGS_FAILURE = 'Failed to parse system settings:'
export const NOTES_FAILURE = 'Failed to parse notes:'

export const DEFAULT_LOGO = '/vesk-logo.svg'

// Field order here is the key order of every saved settings text.
const DEFAULT_SETTINGS: Readonly<SystemSettings> = deepFreeze({
  siteName: 'Vesk便利贴',
  logo: DEFAULT_LOGO,
  todoTasksWhiteBackground: false,
  navbarBackgroundColor: '#aa80c6',
  timelineHeaderBackgroundColor: '#6bc0f5',
  todoListHeaderBackgroundColor: '#6bc0f5',
  reminderTimes: [{ time: 3600, enabled: true }],
  clockBackground: 'linear-gradient(135deg, #ff6b6b, #a866ee, #5b7fff, #33d9b2)',
  syncFirstTaskWithTitle: true,
  muteFinishedTodos: true,
  backgroundMode: false,
})

const SETTINGS_FIELDS = Object.keys(DEFAULT_SETTINGS) as (keyof SystemSettings)[]

export interface AppState {
  systemSettings: SystemSettings
  /** Frozen: no operation or edit ever changes the defaults. */
  readonly defaultSettings: Readonly<SystemSettings>
  notes: Note[]
  /** Every distinct tag in use, in first-appearance order (new tags at the end). */
  availableTags: string[]
  /** View toggles of the notes page; never saved. */
  notesSortOrder: NotesSortOrder
  notesGroupByTag: boolean
}

const state = reactive<AppState>({
  systemSettings: copyDefaultSettings(),
  defaultSettings: DEFAULT_SETTINGS,
  notes: [],
  availableTags: [],
  notesSortOrder: 'desc',
  notesGroupByTag: false,
})

export const AppStore = {
  state,

  /** Shallow merge: a list among the changes replaces the whole field. */
  updateSystemSettings(changes: Partial<SystemSettings>): void {
    state.systemSettings = { ...state.systemSettings, ...changes }
    saveSettings()
  },

  resetToDefaultSettings(): void {
    state.systemSettings = copyDefaultSettings()
    saveSettings()
  },

  addNote(input: NoteInput): Note {
    const now = Date.now()
    const note: Note = { id: newNoteId(now), createdAt: now, updatedAt: now, ...input }
    state.notes.push(note)
    for (const tag of input.tags) {
      if (!state.availableTags.includes(tag)) state.availableTags.push(tag)
    }
    saveNotes()
    return note
  },

  updateNote(id: string, changes: Partial<Note>): Note | null {
    const index = state.notes.findIndex((note) => note.id === id)
    if (index === -1) return null
    const note: Note = { ...toRaw(state.notes[index]), ...changes }
    note.updatedAt = Date.now()
    state.notes[index] = note
    if (Array.isArray(changes.tags)) state.availableTags = rebuildTagIndex(state.notes)
    saveNotes()
    return note
  },

  deleteNote(id: string): boolean {
    const index = state.notes.findIndex((note) => note.id === id)
    if (index === -1) return false
    state.notes.splice(index, 1)
    state.availableTags = rebuildTagIndex(state.notes)
    saveNotes()
    return true
  },

  toggleNotesSortOrder(): void {
    state.notesSortOrder = state.notesSortOrder === 'asc' ? 'desc' : 'asc'
  },

  toggleNotesGroupByTag(): void {
    state.notesGroupByTag = !state.notesGroupByTag
  },
}

/** The distinct tags of `notes`, in order of first appearance. */
export function rebuildTagIndex(notes: Note[]): string[] {
  const tags = new Set<string>()
  for (const note of notes) for (const tag of note.tags) tags.add(tag)
  return [...tags]
}

/** Start-up load: settings first, then notes. Falls back to defaults on any failure. */
export function loadAppStore(): void {
  loadSettings()
  loadNotes()
}

function loadSettings(): void {
  const stored = loadStored<unknown>('systemSettings', undefined, SETTINGS_FAILURE)
  if (stored === undefined) return
  try {
    state.systemSettings = mergeStoredSettings(state.systemSettings, stored)
  } catch (error) {
    console.error(SETTINGS_FAILURE, error)
    // The stored fields are not used; keep the text before a save replaces it.
    if (stored !== null) markUnreadable('systemSettings')
  }
}

/**
 * Takes the nine known fields that `stored` has (null counts as present) over
 * `current`; other fields are dropped. Throws when the record is null or its
 * `reminderTimes` is not a list, so that the load fails as a whole.
 */
function mergeStoredSettings(current: SystemSettings, stored: unknown): SystemSettings {
  if (stored === null) throw new TypeError('stored settings are null')
  const merged: Record<string, unknown> = { ...current }
  if (typeof stored === 'object' && !Array.isArray(stored)) {
    const record = stored as Record<string, unknown>
    for (const field of SETTINGS_FIELDS) {
      if (!Object.hasOwn(record, field)) continue
      const value = record[field]
      if (field !== 'reminderTimes') merged[field] = value
      else if (Array.isArray(value)) merged[field] = [...value]
      else throw new TypeError('reminderTimes is not a list')
    }
  }
  return merged as unknown as SystemSettings
}

function loadNotes(): void {
  const stored = loadStored<unknown>('notes', undefined, NOTES_FAILURE)
  if (stored === undefined) return
  if (!Array.isArray(stored)) {
    console.error(NOTES_FAILURE, new TypeError('stored notes are not a list'))
    if (stored !== null) markUnreadable('notes')
    return
  }
  takeStoredNotes(stored)
}

/**
 * Puts a stored list of notes into the store (start-up, and the dashboard's
 * second read): repaired so every note carries a `tags` list, with the tag
 * index rebuilt from it.
 */
export function takeStoredNotes(stored: unknown[]): void {
  const { notes, repaired, lossy } = repairStoredNotes(stored)
  if (repaired) console.error(NOTES_FAILURE, new TypeError('a stored note has no tags list'))
  if (lossy) markUnreadable('notes')
  state.notes = notes
  state.availableTags = rebuildTagIndex(notes)
}

/**
 * Every held note must carry a `tags` list: a note without one gets an empty
 * list, an entry that is no record at all is dropped. `lossy` tells whether
 * the next save would lose stored text (a dropped entry, a `tags` value that
 * is not a list).
 */
function repairStoredNotes(stored: unknown[]): {
  notes: Note[]
  repaired: boolean
  lossy: boolean
} {
  let repaired = false
  let lossy = false
  const notes: Note[] = []
  for (const entry of stored) {
    if (typeof entry !== 'object' || entry === null || Array.isArray(entry)) {
      repaired = lossy = true
      continue
    }
    const note = entry as Note
    if (Array.isArray(note.tags)) {
      notes.push(note)
      continue
    }
    repaired = true
    if (note.tags !== undefined && note.tags !== null) lossy = true
    notes.push({ ...note, tags: [] })
  }
  return { notes, repaired, lossy }
}

function saveSettings(): void {
  saveStored('systemSettings', toRaw(state.systemSettings))
}

function saveNotes(): void {
  saveStored('notes', toRaw(state.notes))
}

function copyDefaultSettings(): SystemSettings {
  return {
    ...DEFAULT_SETTINGS,
    reminderTimes: DEFAULT_SETTINGS.reminderTimes.map((point) => ({ ...point })),
  }
}

/** "note-<ms>-<up to nine base-36 characters>". */
function newNoteId(now: number): string {
  return `note-${now}-${Math.random().toString(36).substring(2, 11)}`
}

function deepFreeze<T>(value: T): T {
  if (typeof value === 'object' && value !== null) {
    for (const inner of Object.values(value)) deepFreeze(inner)
    Object.freeze(value)
  }
  return value
}
