// The search box filters on every keystroke over every note, so two costs are
// kept off the keystroke: lower-casing each note (cached per record; records
// are replaced, never changed, when a note is edited) and scanning notes that
// cannot match (typing on only narrows the previous result).

import type { Note } from '../store/types'
import { filterNotes, lowerCaseText, type SearchText } from './noteList'

export interface NoteSearch {
  (sorted: readonly Note[], search: string, tag: string | null): Note[]
  /**
   * Lower-cases `notes` ahead of the first keystroke, a slice per timer turn
   * so the page stays responsive. Returns a function that stops it.
   */
  prepare(notes: readonly Note[]): () => void
}

const PREPARE_SLICE = 500

// Shared by every opening of the page: a record's text never changes.
const lowered = new WeakMap<Note, SearchText>()

/** Gives the same result as `filterNotes`, faster when called again and again. */
export function createNoteSearch(): NoteSearch {
  const searchTextOf = (note: Note): SearchText => {
    let text = lowered.get(note)
    if (text === undefined) {
      text = lowerCaseText(note)
      lowered.set(note, text)
    }
    return text
  }

  let last: { source: readonly Note[]; tag: string | null; needle: string; result: Note[] } | null =
    null

  const search = (sorted: readonly Note[], text: string, tag: string | null): Note[] => {
    const needle = text.toLowerCase()
    // A note holding the new text holds the old one too when the new one contains it.
    const narrowing = last !== null && last.source === sorted && last.tag === tag
    const base = narrowing && needle.includes(last!.needle) ? last!.result : sorted
    const result = filterNotes(base, text, tag, searchTextOf)
    last = { source: sorted, tag, needle, result }
    return result
  }

  const prepare = (notes: readonly Note[]): (() => void) => {
    let timer: ReturnType<typeof setTimeout> | undefined
    const step = (from: number): void => {
      const to = Math.min(notes.length, from + PREPARE_SLICE)
      for (let i = from; i < to; i += 1) searchTextOf(notes[i])
      if (to < notes.length) timer = setTimeout(() => step(to), 0)
    }
    timer = setTimeout(() => step(0), 0)
    return () => clearTimeout(timer)
  }

  return Object.assign(search, { prepare })
}
