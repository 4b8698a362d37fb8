// The settings record and the notes with their tag index, as the pages use
// them. Every change is taken in memory at once and written through to the
// disk; each action's promise says whether the write got there.

import { reactive, toRaw } from 'vue'
import { notesDocument, settingsDocument } from './appDocuments'
import type { DocumentSnapshot } from './document'
import type { Note, NoteInput, NotesSortOrder, SystemSettings } from './types'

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
  remindAtDue: true,
  appearance: 'system',
})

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

/** A note operation's record, and whether its change reached the disk. */
export interface NoteChange {
  note: Note
  saved: Promise<boolean>
}

// Every action keeps its change in memory even when the write is refused (the
// storage layer has told the user); its result says whether it was written.
export const AppStore = {
  state,

  /** Shallow merge: a list among the changes replaces the whole field. */
  updateSystemSettings(changes: Partial<SystemSettings>): Promise<boolean> {
    state.systemSettings = { ...state.systemSettings, ...changes }
    return saveSettings()
  },

  resetToDefaultSettings(): Promise<boolean> {
    state.systemSettings = copyDefaultSettings()
    return saveSettings()
  },

  /**
   * Puts the settings and their stored text back as they were before a
   * change that could not be finished as a whole (a failed import).
   */
  revertSystemSettings(previous: SystemSettings, stored: DocumentSnapshot): Promise<boolean> {
    state.systemSettings = previous
    return settingsDocument.restore(stored, previous)
  },

  addNote(input: NoteInput): NoteChange {
    const now = Date.now()
    const note: Note = { id: newNoteId(now), createdAt: now, updatedAt: now, ...input }
    state.notes.push(note)
    for (const tag of input.tags) {
      if (!state.availableTags.includes(tag)) state.availableTags.push(tag)
    }
    return { note, saved: saveNotes() }
  },

  updateNote(id: string, changes: Partial<Note>): NoteChange | null {
    const index = state.notes.findIndex((note) => note.id === id)
    if (index === -1) return null
    const note: Note = { ...toRaw(state.notes[index]), ...changes }
    note.updatedAt = Date.now()
    state.notes[index] = note
    if (Array.isArray(changes.tags)) state.availableTags = rebuildTagIndex(state.notes)
    return { note, saved: saveNotes() }
  },

  /** Null when there is no such note; else whether the shorter list was written. */
  deleteNote(id: string): { saved: Promise<boolean> } | null {
    const index = state.notes.findIndex((note) => note.id === id)
    if (index === -1) return null
    state.notes.splice(index, 1)
    state.availableTags = rebuildTagIndex(state.notes)
    return { saved: saveNotes() }
  },

  /** Puts a note back at `index` (or the end), as a restore from the trash does. */
  insertNote(note: Note, index: number): NoteChange {
    state.notes.splice(Math.min(index, state.notes.length), 0, note)
    state.availableTags = rebuildTagIndex(state.notes)
    return { note, saved: saveNotes() }
  },

  /**
   * Replaces every note (an import). Nothing changes when the list cannot be
   * written, so the screen never shows notes that are not stored.
   */
  async replaceNotes(notes: readonly Note[]): Promise<boolean> {
    const before = notesDocument.snapshot()
    if (!(await notesDocument.save([...notes]))) {
      // The refused list is not on screen: the text in memory goes back to the disk's.
      await notesDocument.restore(before, toRaw(state.notes))
      return false
    }
    takeNotes([...notes])
    return true
  },

  /**
   * The notes as a sync merged them: on screen at once, and written. The
   * page's list is then the merged one, so its next save keeps the merge.
   */
  takeSyncedNotes(notes: readonly Note[]): Promise<boolean> {
    takeNotes([...notes])
    return saveNotes()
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

/** Start-up load, once the documents are in memory: settings first, then notes. Falls back to defaults on any failure. */
export function loadAppStore(): void {
  loadSettings()
  loadNotes()
}

function loadSettings(): void {
  const read = settingsDocument.loadLogged()
  if (read.kind !== 'ok') return
  // Known fields over the defaults, so the record keeps the defaults' field order.
  state.systemSettings = { ...state.systemSettings, ...read.value }
}

function loadNotes(): void {
  const read = notesDocument.loadLogged()
  // A copy: the store changes its list in place.
  if (read.kind === 'ok') takeNotes([...read.value])
}

/** Puts a list of notes into the store, with the tag index rebuilt from it. */
function takeNotes(notes: Note[]): void {
  state.notes = notes
  state.availableTags = rebuildTagIndex(notes)
}

function saveSettings(): Promise<boolean> {
  return settingsDocument.save(toRaw(state.systemSettings))
}

function saveNotes(): Promise<boolean> {
  // A list of its own: the store changes `state.notes` in place, and a sync
  // round tells an edit saved while it ran by the stored list being new.
  return notesDocument.save([...toRaw(state.notes)])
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
