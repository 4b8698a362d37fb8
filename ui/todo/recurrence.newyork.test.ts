// Runs in America/New_York (see the "new-york" project of the test config):
// a zone west of UTC with daylight saving, where a rule engine fed local
// dates would move days back by one, and local days are 23 or 25 hours long.

import { describe, expect, it } from 'vitest'
import { formatDateTime, type LocalDate } from './datetime'
import { matchReminders, occursAt, planTick } from './occurrence'
import { currentOccurrenceKey } from './occurrenceTicks'
import { occurrencesBetween, type ScheduleFields } from './recurrence'

const day = (year: number, month: number, dayOfMonth: number): LocalDate => ({
  year,
  month,
  day: dayOfMonth,
})

describe('recurrence in a zone with daylight saving', () => {
  it('runs in New York time', () => {
    expect(new Date(2026, 0, 15).getTimezoneOffset()).toBe(300)
    expect(new Date(2026, 6, 15).getTimezoneOffset()).toBe(240)
  })

  it.each<[string, ScheduleFields, LocalDate, LocalDate, string[]]>([
    [
      'last day of the month, no day moved by the zone',
      { type: 'month', datetime: '23:30:00', dayOfMonth: -1 },
      day(2026, 1, 1),
      day(2026, 4, 30),
      ['2026-01-31', '2026-02-28', '2026-03-31', '2026-04-30'],
    ],
    [
      'every 2 days across the spring change',
      { type: 'day', datetime: '02:30:00', interval: 2, startDate: '2026-03-06' },
      day(2026, 3, 6),
      day(2026, 3, 12),
      ['2026-03-06', '2026-03-08', '2026-03-10', '2026-03-12'],
    ],
    [
      'Sundays across the autumn change',
      { type: 'week', datetime: '01:30:00', dayOfWeek: 0 },
      day(2026, 10, 25),
      day(2026, 11, 8),
      ['2026-10-25', '2026-11-01', '2026-11-08'],
    ],
  ])('%s', (_, card, from, to, expected) => {
    expect(occurrencesBetween(card, from, to)).toEqual(expected)
  })

  // Each occurrence is due at its own local time of day, so the gap between
  // two is 23 or 25 hours around a change; a missing 02:30 becomes 03:30.
  it.each<[string, ScheduleFields, Date, string, number]>([
    [
      'daily 09:00 on the spring day (23 hours after the day before)',
      { type: 'day', datetime: '09:00:00' },
      new Date(2026, 2, 8, 7, 59, 58),
      '2026-03-08 09:00:00',
      Date.UTC(2026, 2, 8, 13),
    ],
    [
      'daily 09:00 on the autumn day (25 hours after the day before)',
      { type: 'day', datetime: '09:00:00' },
      new Date(2026, 10, 1, 7, 59, 58),
      '2026-11-01 09:00:00',
      Date.UTC(2026, 10, 1, 14),
    ],
    [
      'every 2 days at 02:30 on the spring day, when 02:30 does not exist',
      { type: 'day', datetime: '02:30:00', interval: 2, startDate: '2026-03-06' },
      new Date(Date.UTC(2026, 2, 8, 6, 29, 58)),
      '2026-03-08 03:30:00',
      Date.UTC(2026, 2, 8, 7, 30),
    ],
    [
      'Sunday 01:30 on the autumn day, the first of the two',
      { type: 'week', datetime: '01:30:00', dayOfWeek: 0 },
      new Date(Date.UTC(2026, 10, 1, 4, 29, 58)),
      '2026-11-01 01:30:00',
      Date.UTC(2026, 10, 1, 5, 30),
    ],
  ])('%s', (_, fields, now, localDue, dueUtc) => {
    const card = { id: 'c', ...fields }
    const [match] = matchReminders(card, planTick([{ time: 3600, enabled: true }], now))
    expect(match?.due).toBe(dueUtc)
    expect(formatDateTime(new Date(dueUtc))).toBe(localDue)
    expect(match?.key).toBe(`c@${localDue}-3600`)
    expect(occursAt(card, dueUtc)).toBe(true)
    expect(currentOccurrenceKey(card, new Date(dueUtc))).toBe(localDue.slice(0, 10))
  })
})
