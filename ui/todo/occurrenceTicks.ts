// The ticks of a recurring card belong to one occurrence: the card stores
// the date of that occurrence in `occurrenceDate`. The current occurrence is
// the latest one on or before today (before the first one: the next one), so
// a weekly card's ticks last until its next due day begins, when its tasks
// show unticked again. A one-time card has one occurrence and keeps its ticks.
// Pure: the caller passes the clock.

import { localDateOf } from './datetime'
import {
  firstOccurrenceAfter,
  isRecurring,
  latestOccurrenceOnOrBefore,
  SCHEDULE_MEMBERS,
  type ScheduleFields,
} from './recurrence'
import { withScheduleOf } from './records'
import type { TodoDraft, TodoPatch, TodoRecord } from './types'

export { isRecurring }

type ScheduledCard = ScheduleFields & Partial<Pick<TodoRecord, 'occurrenceDate'>>

/**
 * The date key (YYYY-MM-DD) of the card's current occurrence: its latest due
 * day on or before today, else its first one after today; null for a card
 * that is never due or is no recurring card.
 */
export function currentOccurrenceKey(card: ScheduledCard, now: Date): string | null {
  if (!isRecurring(card)) return null
  const today = localDateOf(now)
  return latestOccurrenceOnOrBefore(card, today) ?? firstOccurrenceAfter(card, today)
}

// A recurring card stored before occurrences had ticks of their own: its
// ticks count for the occurrence current when it is read.
function ticksKey(card: ScheduledCard, now: Date): string | null {
  return typeof card.occurrenceDate === 'string'
    ? card.occurrenceDate
    : currentOccurrenceKey(card, now)
}

/**
 * Whether the card's ticks count for its occurrence on `dayKey`: always for
 * a one-time card, for a recurring one only when they were made for that
 * occurrence.
 */
export function ticksCountFor(card: ScheduledCard, dayKey: string, now: Date): boolean {
  if (!isRecurring(card)) return true
  return ticksKey(card, now) === dayKey
}

/**
 * The card as it is to be shown and changed now: a recurring card whose
 * ticks belong to an earlier occurrence gets its tasks unticked, and every
 * recurring card carries the date of its current occurrence. The same
 * object when nothing changes.
 */
export function withCurrentTicks<T extends ScheduledCard & { tasks?: unknown }>(
  card: T,
  now: Date,
): T {
  if (!isRecurring(card)) return card
  const current = currentOccurrenceKey(card, now)
  if (current === null) return card
  const stamped = ticksKey(card, now)
  if (stamped === current && card.occurrenceDate === current) return card
  const fresh: T = { ...card, occurrenceDate: current }
  if (stamped !== current && Array.isArray(card.tasks)) {
    fresh.tasks = card.tasks.map((task: unknown) =>
      typeof task === 'object' && task !== null && (task as { completed?: unknown }).completed
        ? { ...task, completed: false }
        : task,
    )
  }
  return fresh
}

/**
 * The stored list with the occurrence date added to every recurring card
 * that has none; null when none lacked it (nothing to write).
 */
export function stampOccurrenceDates(list: readonly unknown[], now: Date): unknown[] | null {
  let changed = false
  const next = list.map((entry) => {
    if (typeof entry !== 'object' || entry === null || Array.isArray(entry)) return entry
    const card = entry as ScheduledCard
    if (!isRecurring(card) || typeof card.occurrenceDate === 'string') return entry
    const current = currentOccurrenceKey(card, now)
    if (current === null) return entry
    changed = true
    return { ...card, occurrenceDate: current }
  })
  return changed ? next : null
}

const SCHEDULE_FIELDS: readonly string[] = ['type', 'datetime', ...SCHEDULE_MEMBERS]

/**
 * The card with a change from its tile merged in. The ticks the user saw
 * stay with the card: a change of its schedule carries them over to the
 * occurrence that is current under the new schedule.
 */
export function mergeCardPatch(card: TodoRecord, patch: TodoPatch, now: Date): TodoRecord {
  const merged: TodoRecord = { ...withCurrentTicks(card, now), ...patch }
  if (!isRecurring(merged) || !SCHEDULE_FIELDS.some((field) => field in patch)) return merged
  const current = currentOccurrenceKey(merged, now)
  if (current !== null) merged.occurrenceDate = current
  return merged
}

/**
 * The card after the edit dialog: title, time, rule and reminder choice
 * replaced. As with a change on the tile, the ticks the user saw carry over
 * to the occurrence current under the new rule.
 */
export function rescheduleCard(card: TodoRecord, draft: TodoDraft, now: Date): TodoRecord {
  const next = withScheduleOf(withCurrentTicks(card, now), draft)
  delete next.occurrenceDate
  if (!isRecurring(next)) return next
  const current = currentOccurrenceKey(next, now)
  if (current !== null) next.occurrenceDate = current
  return next
}
