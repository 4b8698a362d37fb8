// What the dashboard reads and writes: its copy of `todoList`, and the notes
// read once more when the store opened without any.

import { AppStore, NOTES_FAILURE, takeStoredNotes } from '../store/AppStore'
import { readStored, saveStored } from '../store/storage'

const TODO_FAILURE = 'Failed to parse todo list:'

export interface TodoCopy {
  /** The stored list as it is, entries that are no card included. */
  cards: unknown[]
  /** False when the stored text could not be read as a list: it is never written over. */
  writable: boolean
}

export function loadTodoCopy(): TodoCopy {
  const stored = readStored('todoList')
  switch (stored.kind) {
    case 'absent':
      return { cards: [], writable: true }
    case 'unreadable':
      console.error(TODO_FAILURE, stored.error)
      return { cards: [], writable: false }
    case 'ok':
      if (Array.isArray(stored.value)) return { cards: stored.value as unknown[], writable: true }
      console.error(TODO_FAILURE, new TypeError('todoList is not a list'))
      return { cards: [], writable: false }
  }
}

export function saveTodoCopy(cards: readonly unknown[]): boolean {
  return saveStored('todoList', cards)
}

/**
 * When the store holds no notes, reads `notes` once more and takes the list.
 * Each note gets a `tags` list if it has none, as at start-up, and the tag
 * index is rebuilt so that the notes page groups and filters the new notes.
 */
export function reloadNotesWhenEmpty(): void {
  if (AppStore.state.notes.length > 0) return
  const stored = readStored('notes')
  if (stored.kind === 'absent') return
  if (stored.kind === 'unreadable') {
    console.error(NOTES_FAILURE, stored.error)
    return
  }
  if (!Array.isArray(stored.value)) {
    console.error(NOTES_FAILURE, new TypeError('stored notes are not a list'))
    return
  }
  if (stored.value.length === 0) return
  takeStoredNotes(stored.value as unknown[])
}
