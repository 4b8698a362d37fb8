// Today's cards of a stored card list, worked out once per list and day. The
// dashboard's agenda and the tray's count both read it, and opening the home
// page again on the same list finds it ready. A stored list is never changed
// in place (a change is a new list, and the document keeps one value per
// text), so the list itself is the key.

import { formatDateKey, localDateOf } from './datetime'
import { isCardRecord } from './records'
import { todayAgenda } from './schedule'
import type { TodoRecord } from './types'

const known = new WeakMap<readonly unknown[], { dayKey: string; cards: readonly TodoRecord[] }>()

/** The cards of `stored` due on `now`'s day, in the agenda's order; entries that are no card are left out. */
export function cardsDueOn(stored: readonly unknown[], now: Date): readonly TodoRecord[] {
  const dayKey = formatDateKey(localDateOf(now))
  const hit = known.get(stored)
  if (hit?.dayKey === dayKey) return hit.cards
  const cards = todayAgenda(stored.filter(isCardRecord), now)
  known.set(stored, { dayKey, cards })
  return cards
}
