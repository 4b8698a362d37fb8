// Which reminder points a card raises: the settings' points (with the due
// moment when "到期时提醒" is on), only the due moment, or none, by the
// card's `reminder`. Pure.

import type { ReminderChoice } from './types'

/** The due moment as a reminder point: no lead time. */
export const DUE_POINT = Object.freeze({ time: 0, enabled: true })

/** A card's choice; a card without one, or with one this version does not know, uses the default. */
export function reminderChoiceOf(card: object): ReminderChoice {
  const { reminder } = card as { reminder?: unknown }
  return reminder === 'due' || reminder === 'none' ? reminder : 'default'
}

/** The points of a card that uses the default: the settings' points, then the due moment. */
export function defaultPoints(reminderTimes: unknown, remindAtDue: unknown): unknown[] {
  const points = Array.isArray(reminderTimes) ? [...(reminderTimes as unknown[])] : []
  // Only an explicit false turns it off: settings stored before it existed remind at due time.
  if (remindAtDue !== false) points.push(DUE_POINT)
  return points
}
