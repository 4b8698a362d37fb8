// When a card is due, and the order of today's agenda. Pure: the caller
// passes the clock.

import {
  instantOf,
  localDateOf,
  parseLocalDateTime,
  parseTimeOfDay,
  weekdayOf,
  type LocalDate,
} from './datetime'
import { isDueOnDay, type ScheduleFields } from './recurrence'

/** A local calendar date with its weekday (0 = Sunday), worked out once. */
export interface CalendarDay extends LocalDate {
  weekday: number
}

export function calendarDay(date: LocalDate): CalendarDay {
  return { ...date, weekday: weekdayOf(date) }
}

type CardLike = ScheduleFields

// The rule itself lives with the rest of recurrence.
export { isDueOnDay }

export function isDueToday(card: CardLike, now: Date): boolean {
  return isDueOnDay(card, calendarDay(localDateOf(now)))
}

/** Hour × 60 + minute of a card's time, or null when it has none. */
export function minuteOfDay(card: CardLike): number | null {
  const time =
    card.type === 'normal' ? parseLocalDateTime(card.datetime) : parseTimeOfDay(card.datetime)
  return time ? time.hour * 60 + time.minute : null
}

/**
 * A stable merge sort. The agenda's comparison is not transitive within one
 * minute (a recurring card ties with two "normal" cards that differ by
 * seconds), so the engine's own sort could order such cards differently from
 * one web engine to the next; this one always gives the same result.
 */
export function stableSort<T>(items: readonly T[], compare: (a: T, b: T) => number): T[] {
  let current = items.slice()
  let buffer = new Array<T>(current.length)
  for (let width = 1; width < current.length; width *= 2) {
    for (let start = 0; start < current.length; start += 2 * width) {
      const middle = Math.min(start + width, current.length)
      const end = Math.min(start + 2 * width, current.length)
      let left = start
      let right = middle
      let out = start
      while (left < middle && right < end) {
        buffer[out++] =
          compare(current[right], current[left]) < 0 ? current[right++] : current[left++]
      }
      while (left < middle) buffer[out++] = current[left++]
      while (right < end) buffer[out++] = current[right++]
    }
    ;[current, buffer] = [buffer, current]
  }
  return current
}

function compareNumbers(a: number, b: number): number {
  return a < b ? -1 : a > b ? 1 : 0
}

/** The cards due today in time-of-day order; the given array is not changed. */
export function todayAgenda<T extends CardLike>(cards: readonly T[], now: Date): T[] {
  const today = calendarDay(localDateOf(now))
  const due = cards
    .filter((card) => isDueOnDay(card, today))
    .map((card) => ({
      card,
      instant: card.type === 'normal' ? instantOf(card.datetime) : NaN,
      // A recurring card without a readable time has no place in the day: it
      // goes after every timed card.
      minute: minuteOfDay(card) ?? Number.POSITIVE_INFINITY,
    }))
  const sorted = stableSort(due, (a, b) =>
    a.card.type === 'normal' && b.card.type === 'normal'
      ? compareNumbers(a.instant, b.instant)
      : compareNumbers(a.minute, b.minute),
  )
  return sorted.map((entry) => entry.card)
}
