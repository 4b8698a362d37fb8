// When the reminder checker next has something to do, so that it can sleep
// until then instead of looking every second. Pure: the caller passes the
// clock, the cards, the settings and the checker's memory.
//
// The matching rules stay in `occurrence.ts`: a reminder point first matches
// a due instant D at D − matchOffsetMs (a lead time's first tick, or D itself
// for the due moment). The wake looks, per point, at the due instants whose
// first matching moment falls within the next WAKE_HORIZON_MS, and wakes at
// the earliest one not yet raised.

import {
  matchOffsetMs,
  matchReminders,
  planWindows,
  pointSeconds,
  type DueWindow,
  type TickPlan,
} from './occurrence'
import { DUE_POINT, defaultPoints, reminderChoiceOf } from './reminderChoice'
import type { SnoozedReminder } from './reminderLog'

/**
 * How far ahead a wake is looked for: the checker runs at least this often.
 * A run over thousands of cards leaves garbage that keeps the collector and
 * the allocator's scavenger waking for seconds, so with nothing due it
 * sleeps long; a change, a clock jump or a new time zone wakes it anyway.
 */
export const WAKE_HORIZON_MS = 3_600_000

export interface WakeInput {
  /** The stored list; entries that are no card are passed over. */
  cards: readonly unknown[]
  reminderTimes: unknown
  remindAtDue: unknown
  /** Keys of the reminders already raised. */
  raised: ReadonlySet<string>
  snoozes: readonly SnoozedReminder[]
  nowMs: number
}

/** The first moment (ms) at which a reminder of `lead` seconds for `due` matches. */
export function firstMatchAt(due: number, lead: number): number {
  return due - matchOffsetMs(lead)
}

// Per point, the due instants whose first matching moment lies in (now, now + horizon].
function wakePlan(points: readonly unknown[], nowMs: number): TickPlan {
  const windows: DueWindow[] = []
  for (const entry of points) {
    const seconds = pointSeconds(entry)
    if (Number.isNaN(seconds)) continue
    const startMs = nowMs + matchOffsetMs(seconds) + 1
    windows.push({
      time: seconds,
      startMs,
      endMs: startMs + WAKE_HORIZON_MS,
      onTimeMs: startMs,
    })
  }
  return planWindows(nowMs, windows)
}

/**
 * The moment (ms) the checker next has something to do: a reminder not yet
 * raised begins to match, or a snooze ends. At most `WAKE_HORIZON_MS` ahead;
 * never now or earlier (what matches now was the last check's business).
 */
export function nextWakeAt(input: WakeInput): number {
  const { nowMs } = input
  let wake = nowMs + WAKE_HORIZON_MS
  for (const snooze of input.snoozes) {
    if (snooze.until > nowMs && snooze.until < wake) wake = snooze.until
  }
  const plans = {
    default: wakePlan(defaultPoints(input.reminderTimes, input.remindAtDue), nowMs),
    due: wakePlan([DUE_POINT], nowMs),
  }
  for (const card of input.cards) {
    if (card === null || typeof card !== 'object') continue
    const choice = reminderChoiceOf(card)
    if (choice === 'none') continue
    for (const match of matchReminders(card, plans[choice])) {
      const at = firstMatchAt(match.due, match.time)
      if (at <= nowMs || at >= wake) continue
      if (input.raised.has(match.key)) continue
      wake = at
    }
  }
  return wake
}
