// One note as a Markdown file of its own: the title as a heading, the tags
// as a line, then the note's source as written.

import type { Note } from '../store/types'
import { textOf } from './noteList'

// Characters no file name may hold on common systems, and control characters.
// eslint-disable-next-line no-control-regex
const UNSAFE_IN_FILE_NAMES = /[\\/:*?"<>|\u0000-\u001f\u007f]/g
const NAME_LIMIT = 80

/** "<title>.md", with what no file system takes replaced; "笔记.md" for an empty title. */
export function noteFileName(title: unknown): string {
  const name = textOf(title)
    .replace(UNSAFE_IN_FILE_NAMES, ' ')
    .replace(/\s+/g, ' ')
    .trim()
    // A leading dot would hide the file.
    .replace(/^\.+/, '')
    .slice(0, NAME_LIMIT)
    .trim()
  return `${name === '' ? '笔记' : name}.md`
}

export function noteMarkdown(note: Pick<Note, 'title' | 'content' | 'tags'>): string {
  const blocks = [`# ${textOf(note.title).replace(/\s+/g, ' ').trim()}`]
  const tags = Array.isArray(note.tags) ? note.tags.filter((tag) => typeof tag === 'string') : []
  if (tags.length > 0) blocks.push(`标签：${tags.join('、')}`)
  const content = textOf(note.content).replace(/\n$/, '')
  if (content !== '') blocks.push(content)
  return `${blocks.join('\n\n')}\n`
}
