// Where the dashboard's search hands over to the notes page, and the note-only
// search the dashboard ran before the one search (`../search/`) replaced it:
// kept as the baseline of bench/global-search.mjs.

import type { RouteLocationRaw } from 'vue-router'
import type { Note } from '../store/types'
import { plainExcerptOf, textOf } from '../shared/excerpt'

export const MAX_RESULTS = 5
export const EXCERPT_LENGTH = 50

export interface NoteSearch {
  /** Whether the drop-down opens at all: not for a blank text. */
  visible: boolean
  /** The first matches in store order, at most `MAX_RESULTS`. */
  results: Note[]
}

/**
 * Matches the lower-cased text against lower-cased titles and contents. Only
 * a blank text is special: otherwise its leading and trailing blanks are part
 * of the key.
 */
export function searchNotes(notes: readonly Note[], text: string): NoteSearch {
  if (text.trim() === '') return { visible: false, results: [] }
  const key = text.toLowerCase()
  const results: Note[] = []
  for (const note of notes) {
    if (
      textOf(note.title).toLowerCase().includes(key) ||
      textOf(note.content).toLowerCase().includes(key)
    ) {
      results.push(note)
      if (results.length === MAX_RESULTS) break
    }
  }
  return { visible: true, results }
}

/** The first 50 characters of the content's text (not its Markdown), then "..." when there is more. */
export function noteExcerpt(content: unknown): string {
  return plainExcerptOf(content, EXCERPT_LENGTH)
}

/**
 * The notes page, filtered by the search text as typed and pointed at one
 * note; a blank text opens it without a query.
 */
export function notesLocation(text: string, noteId?: string): RouteLocationRaw {
  if (noteId !== undefined) return { path: '/notes', query: { q: text, noteId } }
  if (text.trim() === '') return { path: '/notes' }
  return { path: '/notes', query: { q: text } }
}
