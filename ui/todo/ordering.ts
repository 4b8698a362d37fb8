// Orders of the todo page: the stored order after loading and after a date
// edit, the dated groups of the list and the timeline, and the recurring row.

import { instantOf } from './datetime'
import { recurrenceSortKey } from './recurrence'
import { stableSort } from './schedule'
import type { RecurringType, TodoRecord } from './types'

function compareNumbers(a: number, b: number): number {
  return a < b ? -1 : a > b ? 1 : 0
}

function compareTexts(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0
}

function textOf(value: unknown): string {
  return typeof value === 'string' ? value : ''
}

// Cards without an instant (recurring cards, emptied dates) keep their stored
// order after every dated card, whichever way the dated ones are sorted.
function sortByInstant(cards: readonly TodoRecord[], direction: 1 | -1): TodoRecord[] {
  const keyed = cards.map((card) => ({ card, instant: instantOf(card.datetime) }))
  const sorted = stableSort(keyed, (a, b) => {
    const aMissing = Number.isNaN(a.instant)
    const bMissing = Number.isNaN(b.instant)
    if (aMissing || bMissing) return Number(aMissing) - Number(bMissing)
    return direction * compareNumbers(a.instant, b.instant)
  })
  return sorted.map((entry) => entry.card)
}

/** The order written back when the page opens: earliest first. */
export function sortOnLoad(cards: readonly TodoRecord[]): TodoRecord[] {
  return sortByInstant(cards, 1)
}

/** The order written after a card's date was changed: latest first. */
export function sortAfterDateEdit(cards: readonly TodoRecord[]): TodoRecord[] {
  return sortByInstant(cards, -1)
}

/** The date key of a "normal" card: the text before the first blank. */
export function dateKeyOf(datetime: unknown): string {
  const text = textOf(datetime)
  const blank = text.indexOf(' ')
  return blank < 0 ? text : text.slice(0, blank)
}

export function hasOpenTask(card: TodoRecord): boolean {
  return Array.isArray(card.tasks) && card.tasks.some((task) => task && task.completed === false)
}

export interface DateGroup {
  /** YYYY-MM-DD, or empty for cards whose date was emptied. */
  dateKey: string
  cards: TodoRecord[]
}

/**
 * The "normal" cards grouped by date key, groups earliest first and cards
 * within a group by instant. The group of cards without a date comes last.
 */
export function groupDatedCards(cards: readonly TodoRecord[], hideFinished = false): DateGroup[] {
  const groups = new Map<string, TodoRecord[]>()
  for (const card of cards) {
    if (card.type !== 'normal' || (hideFinished && !hasOpenTask(card))) continue
    const key = dateKeyOf(card.datetime)
    const group = groups.get(key)
    if (group) group.push(card)
    else groups.set(key, [card])
  }
  const ordered = stableSort([...groups.keys()], (a, b) => {
    if (a === '' || b === '') return Number(a === '') - Number(b === '')
    return compareTexts(a, b)
  })
  return ordered.map((dateKey) => ({
    dateKey,
    cards: sortOnLoad(groups.get(dateKey) ?? []),
  }))
}

/** The cards of one recurring type, in the order of the recurring bar's row. */
export function recurringRow(cards: readonly TodoRecord[], type: RecurringType): TodoRecord[] {
  const row = cards.filter((card) => card.type === type)
  const byTime = (a: TodoRecord, b: TodoRecord) =>
    compareTexts(textOf(a.datetime), textOf(b.datetime))
  // Weekly by weekday (Monday first), monthly by day, yearly by date; then by time.
  return stableSort(
    row,
    (a, b) => compareNumbers(recurrenceSortKey(a), recurrenceSortKey(b)) || byTime(a, b),
  )
}
