// One search over cards (title, tasks), plans (name, items) and notes (title,
// text, tags), grouped by kind and ranked. Pure: the caller hands in the
// records. The index lower-cases each record's text (notes as plain text)
// once per opening; a keystroke only scans it, keeps the best few of each
// kind, and typing on narrows the previous matches instead of all records.

import { excerptOf } from '../shared/excerpt'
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
  /** For a match in the title: the start of the body, as a line under it. */
  excerpt: string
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
const EXCERPT_LENGTH = 50

/** Lower is better: a title starting with the text, then a title holding it, then the body. */
interface Ranked {
  entry: Entry
  rank: number
  at: number
  order: number
}

function better(a: Ranked, b: Ranked): boolean {
  return (
    a.rank - b.rank < 0 ||
    (a.rank === b.rank && (a.at - b.at < 0 || (a.at === b.at && a.order < b.order)))
  )
}

function hitOf({ entry, rank, at }: Ranked, length: number): SearchHit {
  if (rank < 2) {
    return {
      kind: entry.kind,
      id: entry.id,
      title: entry.title,
      text: entry.title,
      match: [at, at + length],
      inTitle: true,
      excerpt: excerptOf(entry.body, EXCERPT_LENGTH),
    }
  }
  const start = Math.max(0, at - SNIPPET_BEFORE)
  const prefix = start > 0 ? '…' : ''
  const text = prefix + entry.body.slice(start, start + SNIPPET_LENGTH)
  const from = at - start + prefix.length
  return {
    kind: entry.kind,
    id: entry.id,
    title: entry.title,
    text,
    match: [from, Math.min(text.length, from + length)],
    inTitle: false,
    excerpt: '',
  }
}

export const GROUP_LIMIT = 8

export const SEARCH_KINDS: readonly SearchKind[] = ['card', 'plan', 'note']

export const KIND_NAMES: Readonly<Record<SearchKind, string>> = {
  card: '待办',
  plan: '计划',
  note: '笔记',
}

/** A hit's text in three parts: before the match, the match, after it. */
export function hitParts(hit: SearchHit): [string, string, string] {
  const [start, end] = hit.match
  return [hit.text.slice(0, start), hit.text.slice(start, end), hit.text.slice(end)]
}

// The entries the last text matched: typing on only narrows them.
let last: { index: SearchIndex; key: string; matched: number[] } | null = null

/** The best hits of each kind for `query` (blanks around it ignored); empty groups for a blank one. */
export function searchAll(
  index: SearchIndex,
  query: string,
  limit: number = GROUP_LIMIT,
): SearchGroups {
  const groups: SearchGroups = { card: [], plan: [], note: [] }
  const key = query.trim().toLowerCase()
  if (key === '') return groups
  const candidates =
    last !== null && last.index === index && key.includes(last.key) ? last.matched : null
  const matched: number[] = []
  // Only the best `limit` of each kind are kept while scanning: a short text
  // matches nearly everything, and ranking it all would cost the keystroke.
  const best: Record<SearchKind, Ranked[]> = { card: [], plan: [], note: [] }
  const visit = (order: number): void => {
    const entry = index.entries[order]
    let at = entry.lowerTitle.indexOf(key)
    let rank = at === 0 ? 0 : 1
    if (at < 0) {
      at = entry.lowerBody.indexOf(key)
      if (at < 0) return
      rank = 2
    }
    matched.push(order)
    const kept = best[entry.kind]
    const found: Ranked = { entry, rank, at, order }
    if (kept.length === limit && !better(found, kept[limit - 1])) return
    let place = kept.length
    while (place > 0 && better(found, kept[place - 1])) place -= 1
    kept.splice(place, 0, found)
    if (kept.length > limit) kept.pop()
  }
  if (candidates) for (const order of candidates) visit(order)
  else for (let order = 0; order < index.entries.length; order += 1) visit(order)
  last = { index, key, matched }
  for (const kind of ['card', 'plan', 'note'] as const) {
    groups[kind] = best[kind].map((ranked) => hitOf(ranked, key.length))
  }
  return groups
}
