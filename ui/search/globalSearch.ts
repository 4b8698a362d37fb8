// One search over cards (title, tasks), plans (name, items) and notes (title,
// text, tags), grouped by kind and ranked. Pure: the caller hands in the
// records. The index lower-cases each record's text once; a keystroke only
// scans it, and typing on narrows the previous hits instead of all records.

import { markdownToPlainText } from '../shared/plainText'

export type SearchKind = 'card' | 'plan' | 'note'

export interface SearchCard {
  id: string
  title: string
  tasks: readonly { content: string }[]
}

export interface SearchPlan {
  id: number
  name: string
  items: readonly { name: string }[]
}

export interface SearchNote {
  id: string
  title: string
  content: string
  tags: readonly string[]
}

interface Entry {
  kind: SearchKind
  id: string
  title: string
  /** Shown under the title when the match is not in it. */
  body: string
  lowerTitle: string
  lowerBody: string
}

export interface SearchHit {
  kind: SearchKind
  id: string
  title: string
  /** The text shown: the title, or the part of the body around the match. */
  text: string
  /** Where the match is in `text`: [start, end). */
  match: [number, number]
  inTitle: boolean
}

export type SearchGroups = Record<SearchKind, SearchHit[]>

const str = (value: unknown): string => (typeof value === 'string' ? value : '')

function entry(kind: SearchKind, id: string, title: string, body: string): Entry {
  return { kind, id, title, body, lowerTitle: title.toLowerCase(), lowerBody: body.toLowerCase() }
}

export interface SearchIndex {
  entries: readonly Entry[]
}

export function buildSearchIndex(
  cards: readonly SearchCard[],
  plans: readonly SearchPlan[],
  notes: readonly SearchNote[],
): SearchIndex {
  const entries: Entry[] = []
  for (const card of cards) {
    const tasks = Array.isArray(card.tasks) ? card.tasks.map((task) => str(task?.content)) : []
    entries.push(entry('card', String(card.id), str(card.title), tasks.join(' · ')))
  }
  for (const plan of plans) {
    const items = Array.isArray(plan.items) ? plan.items.map((item) => str(item?.name)) : []
    entries.push(entry('plan', String(plan.id), str(plan.name), items.join(' · ')))
  }
  for (const note of notes) {
    const tags = Array.isArray(note.tags) ? note.tags.filter((tag) => typeof tag === 'string') : []
    const text = markdownToPlainText(str(note.content))
    const body = tags.length > 0 ? `${text} #${tags.join(' #')}` : text
    entries.push(entry('note', String(note.id), str(note.title), body))
  }
  return { entries }
}

const SNIPPET_BEFORE = 12
const SNIPPET_LENGTH = 60

function hitOf(entry: Entry, key: string): { hit: SearchHit; rank: number } | null {
  const inTitle = entry.lowerTitle.indexOf(key)
  if (inTitle >= 0) {
    // A title that starts with the text first, then by where it matches.
    return {
      hit: {
        kind: entry.kind,
        id: entry.id,
        title: entry.title,
        text: entry.title,
        match: [inTitle, inTitle + key.length],
        inTitle: true,
      },
      rank: inTitle === 0 ? 0 : 1,
    }
  }
  const inBody = entry.lowerBody.indexOf(key)
  if (inBody < 0) return null
  const start = Math.max(0, inBody - SNIPPET_BEFORE)
  const prefix = start > 0 ? '…' : ''
  const text = prefix + entry.body.slice(start, start + SNIPPET_LENGTH)
  const at = inBody - start + prefix.length
  return {
    hit: {
      kind: entry.kind,
      id: entry.id,
      title: entry.title,
      text,
      match: [at, Math.min(text.length, at + key.length)],
      inTitle: false,
    },
    rank: 2,
  }
}

export const GROUP_LIMIT = 8

/** The best hits of each kind for `query` (blanks around it ignored); empty groups for a blank one. */
export function searchAll(
  index: SearchIndex,
  query: string,
  limit: number = GROUP_LIMIT,
): SearchGroups {
  const groups: SearchGroups = { card: [], plan: [], note: [] }
  const key = query.trim().toLowerCase()
  if (key === '') return groups
  const ranked: Record<SearchKind, { hit: SearchHit; rank: number; order: number }[]> = {
    card: [],
    plan: [],
    note: [],
  }
  index.entries.forEach((entry, order) => {
    const found = hitOf(entry, key)
    if (found) ranked[entry.kind].push({ ...found, order })
  })
  for (const kind of ['card', 'plan', 'note'] as const) {
    groups[kind] = ranked[kind]
      .sort((a, b) => a.rank - b.rank || a.hit.match[0] - b.hit.match[0] || a.order - b.order)
      .slice(0, limit)
      .map((entry) => entry.hit)
  }
  return groups
}
