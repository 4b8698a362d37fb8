// When the reminder checker next has something to do, so that it can sleep
// until then instead of looking every second. Pure: the caller passes the
// clock, the cards, the settings and the checker's memory.
//
// The matching rules stay in `occurrence.ts`: a reminder of lead time L for
// a due instant D matches at the first tick after D − (⌊L + 2⌋ + 1) s. A plan
// made now with every lead time widened by the horizon H holds exactly the
// due instants whose first matching moment falls before now + H; each one's
// moment is worked out from its own lead time.

import { matchReminders, planTick, reminderKey, type ReminderTimeEntry } from './occurrence'
import { DUE_POINT, defaultPoints, reminderChoiceOf } from './reminderChoice'
import type { SnoozedReminder } from './reminderLog'

/** How far ahead a wake is looked for: the checker runs at least this often. */
export const WAKE_HORIZON_MS = 60_000

const MATCH_TOLERANCE_S = 2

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

interface WidenedPoints {
  points: ReminderTimeEntry[]
  /** The widened lead time → the configured one. */
  leadOf: Map<number, number>
}

function widen(points: readonly unknown[], horizonS: number): WidenedPoints {
  const widened: ReminderTimeEntry[] = []
  const leadOf = new Map<number, number>()
  for (const entry of points) {
    if (entry === null || typeof entry !== 'object') continue
    const { time, enabled } = entry as ReminderTimeEntry
    const seconds =
      typeof time === 'number'
        ? time
        : typeof time === 'string' && time.trim() !== ''
          ? Number(time)
          : NaN
    // The same points the plan itself would drop.
    if (!enabled || !Number.isFinite(seconds) || seconds < 0) continue
    widened.push({ time: seconds + horizonS, enabled: true })
    leadOf.set(seconds + horizonS, seconds)
  }
  return { points: widened, leadOf }
}

/** The first moment (ms) at which a reminder of `lead` seconds for `due` matches. */
export function firstMatchAt(due: number, lead: number): number {
  return due - (Math.floor(lead + MATCH_TOLERANCE_S) + 1) * 1000 + 1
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
  const horizonS = WAKE_HORIZON_MS / 1000
  const widened = {
    default: widen(defaultPoints(input.reminderTimes, input.remindAtDue), horizonS),
    due: widen([DUE_POINT], horizonS),
  }
  const now = new Date(nowMs)
  const plans = {
    default: planTick(widened.default.points, now),
    due: planTick(widened.due.points, now),
  }
  for (const card of input.cards) {
    if (card === null || typeof card !== 'object') continue
    const choice = reminderChoiceOf(card)
    if (choice === 'none') continue
    for (const match of matchReminders(card, plans[choice])) {
      const lead = widened[choice].leadOf.get(match.time)
      if (lead === undefined) continue
      const at = firstMatchAt(match.due, lead)
      if (at <= nowMs || at >= wake) continue
      if (input.raised.has(reminderKey((card as { id?: unknown }).id, match.due, lead))) continue
      wake = at
    }
  }
  return wake
}
