// Rules of the notes list: which notes show, in what order, under which
// groups, and how a card shows a note's text and time. Pure functions; the
// page feeds them the store's records.

import type { Note, NotesSortOrder } from '../store/types'
import { dateText, hourMinuteText, localDateParts, localTimeParts } from '../shared/dateFormat'
import { plainExcerptOf, textOf } from '../shared/excerpt'

export const UNTAGGED_GROUP = '未分类'
export const EXCERPT_LENGTH = 100

export interface NoteGroup {
  name: string
  notes: Note[]
}

/** What a search compares: a note's title and content, lower-cased. */
export interface SearchText {
  title: string
  content: string
}

export type SearchTextOf = (note: Note) => SearchText

// Stored notes may carry a non-text title or content (a hand-edited or imported file).
export { textOf }

export function lowerCaseText(note: Note): SearchText {
  return { title: textOf(note.title).toLowerCase(), content: textOf(note.content).toLowerCase() }
}

/** By `createdAt`; equal times keep their store order. */
export function sortNotes(notes: readonly Note[], order: NotesSortOrder): Note[] {
  const direction = order === 'asc' ? 1 : -1
  return [...notes].sort((a, b) => direction * (a.createdAt - b.createdAt))
}

/**
 * Keeps the order of `notes`. The search text is used as typed (blanks count);
 * an empty one matches every note.
 */
export function filterNotes(
  notes: readonly Note[],
  search: string,
  tag: string | null,
  searchTextOf: SearchTextOf = lowerCaseText,
): Note[] {
  const needle = search.toLowerCase()
  return notes.filter((note) => {
    if (needle !== '') {
      const text = searchTextOf(note)
      if (!text.title.includes(needle) && !text.content.includes(needle)) return false
    }
    return tag === null || note.tags.includes(tag)
  })
}

/** The notes the list shows, in the order it shows them. */
export function visibleNotes(
  notes: readonly Note[],
  search: string,
  tag: string | null,
  order: NotesSortOrder,
): Note[] {
  return filterNotes(sortNotes(notes, order), search, tag)
}

/**
 * "未分类" first, then one group per indexed tag; a note is listed under every
 * one of its tags. Tags missing from the index get no group; empty groups go.
 */
export function groupNotes(visible: readonly Note[], tagIndex: readonly string[]): NoteGroup[] {
  const groups = new Map<string, Note[]>([[UNTAGGED_GROUP, []]])
  for (const tag of tagIndex) if (!groups.has(tag)) groups.set(tag, [])
  for (const note of visible) {
    if (note.tags.length === 0) {
      groups.get(UNTAGGED_GROUP)!.push(note)
      continue
    }
    // A note that repeats a tag is still listed once under it.
    for (const tag of new Set(note.tags)) groups.get(tag)?.push(note)
  }
  return [...groups]
    .filter(([, notes]) => notes.length > 0)
    .map(([name, notes]) => ({ name, notes }))
}

/** The content's text (Markdown read as a reader sees it) up to 100 characters, else its first 100 and "...". */
export function noteExcerpt(content: string): string {
  return plainExcerptOf(content, EXCERPT_LENGTH)
}

/** "2025/06/15 14:30", local time; empty for a time that is no number. */
export function formatNoteTime(ms: number): string {
  const date = new Date(ms)
  if (typeof ms !== 'number' || Number.isNaN(date.getTime())) return ''
  return `${dateText(localDateParts(date), '/')} ${hourMinuteText(localTimeParts(date))}`
}

export const DELETE_QUESTION = '确定要删除这条笔记吗？'

export const NO_NOTES_TEXT = '暂无笔记，点击"新建笔记"按钮创建第一条笔记'

/** The grey box's text when the list shows nothing. */
export function emptyListText(selectedTag: string | null, grouped: boolean): string {
  if (selectedTag !== null && !grouped) return `没有包含标签"${selectedTag}"的笔记`
  return NO_NOTES_TEXT
}
