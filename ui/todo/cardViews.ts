// What the todo page derives from the stored card list — the page's order,
// the ticks of today's occurrences, the day groups of the list and of the
// timeline — worked out once per list and kept with it. The list and the
// timeline share one grouping, and opening the page again on the same list
// finds everything ready. A stored list is never changed in place (a change
// is a new list, and the document keeps one value per text), so each list
// itself is the key, and a replaced list (a save, an import, a restore) is a
// new key whose views are worked out afresh.

import { formatDateKey, localDateOf } from './datetime'
import { withCurrentTicks } from './occurrenceTicks'
import { groupDatedCards, hasOpenTask, sortOnLoad, type DateGroup } from './ordering'
import { isCardRecord } from './records'
import type { TodoRecord } from './types'

type Views<K extends object, V> = WeakMap<K, V>

function once<K extends object, V>(views: Views<K, V>, key: K, make: () => V): V {
  const known = views.get(key)
  if (known !== undefined) return known
  const made = make()
  views.set(key, made)
  return made
}

const cardLists: Views<readonly unknown[], TodoRecord[]> = new WeakMap()
const opened: Views<readonly TodoRecord[], TodoRecord[]> = new WeakMap()
const ticked: Views<readonly TodoRecord[], { dayKey: string; cards: TodoRecord[] }> = new WeakMap()
const grouped: Views<readonly TodoRecord[], DateGroup[]> = new WeakMap()
const unfinished: Views<readonly DateGroup[], DateGroup[]> = new WeakMap()

/** The entries of a stored list that are cards, in stored order. */
export function cardsIn(stored: readonly unknown[]): TodoRecord[] {
  return once(cardLists, stored, () => stored.filter(isCardRecord))
}

/** The cards in the order the page opens with: earliest first. */
export function openingOrder(cards: readonly TodoRecord[]): TodoRecord[] {
  return once(opened, cards, () => sortOnLoad(cards))
}

/** Every card as shown on `day`: a recurring card with the ticks of its current occurrence. */
export function withTicksOn(cards: readonly TodoRecord[], day: Date): TodoRecord[] {
  const dayKey = formatDateKey(localDateOf(day))
  const known = ticked.get(cards)
  if (known?.dayKey === dayKey) return known.cards
  const shown = cards.map((card) => withCurrentTicks(card, day))
  ticked.set(cards, { dayKey, cards: shown })
  return shown
}

/** The dated cards grouped by day, as the list shows them. */
export function dayGroups(cards: readonly TodoRecord[]): DateGroup[] {
  return once(grouped, cards, () => groupDatedCards(cards))
}

/** The same groups with only the cards that have an open task, empty groups left out. */
export function unfinishedDayGroups(cards: readonly TodoRecord[]): DateGroup[] {
  const all = dayGroups(cards)
  return once(unfinished, all, () =>
    all
      .map((group) => ({ dateKey: group.dateKey, cards: group.cards.filter(hasOpenTask) }))
      .filter((group) => group.cards.length > 0),
  )
}
