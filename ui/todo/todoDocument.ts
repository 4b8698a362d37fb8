// The stored `todoList` document: the list of cards as it is stored, entries
// that cannot be cards included (the dashboard writes those back untouched).

import { documents } from '../store/documents'
import { cardsIn } from './cardViews'
import { stampOccurrenceDates } from './occurrenceTicks'
import type { TodoRecord } from './types'

export const todoListDocument = documents.todoList

/** The stored list in memory and the cards in it. */
export interface TodoCards {
  /** The stored value itself; empty when nothing readable is stored. */
  stored: readonly unknown[]
  cards: TodoRecord[]
  readable: boolean
}

const NO_CARDS: readonly unknown[] = []

/**
 * The cards for the todo page, which drops entries that are no card: their
 * text is kept aside before the page's first write. Empty when nothing
 * readable is stored (an unreadable text is kept aside too). Reactive.
 */
export function readTodoCards(): TodoCards {
  const read = todoListDocument.loadLogged()
  if (read.kind !== 'ok') return { stored: NO_CARDS, cards: [], readable: read.kind === 'absent' }
  const cards = cardsIn(read.value)
  if (cards.length !== read.value.length) {
    console.error(
      todoListDocument.failureMessage,
      new TypeError('todoList holds entries that are no card'),
    )
    todoListDocument.keepStoredText()
  }
  return { stored: read.value, cards, readable: true }
}

// The last stored list looked at for cards without their occurrence date:
// the checker reads the list at every tick, and a list already looked at
// (the same text) needs no second look.
let lookedAt: readonly unknown[] | null = null

/**
 * The stored list as the reminder checker reads it. A recurring card stored
 * without the date its ticks belong to gets the occurrence current at this
 * first read, written back once, so that its ticks reset from the next
 * occurrence on.
 */
export function readStoredCards(now: Date): ReturnType<typeof todoListDocument.load> {
  const stored = todoListDocument.load()
  if (stored.kind !== 'ok' || stored.value === lookedAt) return stored
  const stamped = stampOccurrenceDates(stored.value, now)
  if (stamped === null) {
    lookedAt = stored.value
    return stored
  }
  void todoListDocument.save(stamped)
  // The save put this very list in memory: the next read returns it.
  lookedAt = stamped
  return { ...stored, value: stamped }
}
