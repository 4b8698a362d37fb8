// The stored `todoList` document: the list of cards as it is stored, entries
// that cannot be cards included (the dashboard writes those back untouched).

import { defineDocument, parseList } from '../store/document'
import { stampOccurrenceDates } from './occurrenceTicks'
import { isCardRecord } from './records'
import type { TodoRecord } from './types'

export const todoListDocument = defineDocument<unknown[]>(
  'todoList',
  parseList('todoList'),
  'Failed to parse todo list:',
)

/**
 * The cards for the todo page, which drops entries that are no card: their
 * text is kept aside before the page's first write. Empty when nothing
 * readable is stored (an unreadable text is kept aside too).
 */
export function loadTodoCards(): { cards: TodoRecord[]; readable: boolean } {
  const read = todoListDocument.loadLogged()
  if (read.kind !== 'ok') return { cards: [], readable: false }
  const cards = read.value.filter(isCardRecord)
  if (cards.length !== read.value.length) {
    console.error(
      todoListDocument.failureMessage,
      new TypeError('todoList holds entries that are no card'),
    )
    todoListDocument.keepStoredText()
  }
  return { cards, readable: true }
}

/**
 * The stored list as the reminder checker reads it. A recurring card stored
 * without the date its ticks belong to gets the occurrence current at this
 * first read, written back once, so that its ticks reset from the next
 * occurrence on.
 */
export function readStoredCards(now: Date): ReturnType<typeof todoListDocument.load> {
  const stored = todoListDocument.load()
  if (stored.kind !== 'ok') return stored
  const stamped = stampOccurrenceDates(stored.value, now)
  if (stamped === null) return stored
  todoListDocument.save(stamped)
  return { ...stored, value: stamped }
}
