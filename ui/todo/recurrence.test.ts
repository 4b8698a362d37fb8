import { describe, expect, it } from 'vitest'
import { dateText } from './cardDate'
import {
  editableInPlace,
  firstOccurrenceAfter,
  isDueOnDay,
  latestOccurrenceOnOrBefore,
  occurrencesBetween,
  recurrenceSortKey,
  type ScheduleFields,
} from './recurrence'
import { formatDateKey, type LocalDate } from './datetime'

function date(key: string): LocalDate {
  const [year, month, day] = key.split('-').map(Number)
  return { year, month, day }
}

function between(card: ScheduleFields, from: string, to: string): string[] {
  return occurrencesBetween(card, date(from), date(to))
}

const card = (fields: Partial<ScheduleFields>): ScheduleFields => ({
  type: 'day',
  datetime: '09:00:00',
  ...fields,
})

describe('days of a rule', () => {
  it.each<[string, Partial<ScheduleFields>, string, string, string[]]>([
    [
      'the 31st only in months that have one',
      { type: 'month', dayOfMonth: 31 },
      '2025-01-01',
      '2025-12-31',
      [
        '2025-01-31',
        '2025-03-31',
        '2025-05-31',
        '2025-07-31',
        '2025-08-31',
        '2025-10-31',
        '2025-12-31',
      ],
    ],
    [
      'the last day of every month, 29 February in a leap year',
      { type: 'month', dayOfMonth: -1 },
      '2024-01-01',
      '2024-04-30',
      ['2024-01-31', '2024-02-29', '2024-03-31', '2024-04-30'],
    ],
    [
      'the last day of February in a common year',
      { type: 'month', dayOfMonth: -1 },
      '2025-02-01',
      '2025-03-01',
      ['2025-02-28'],
    ],
    [
      'the 29th skips a common February',
      { type: 'month', dayOfMonth: 29 },
      '2025-01-01',
      '2025-03-31',
      ['2025-01-29', '2025-03-29'],
    ],
    [
      'the 29th of a leap February',
      { type: 'month', dayOfMonth: 29 },
      '2024-02-01',
      '2024-02-29',
      ['2024-02-29'],
    ],
    [
      'yearly 29 February only in leap years (not 2100)',
      { type: 'year', month: 2, dayOfMonth: 29 },
      '2095-01-01',
      '2105-12-31',
      ['2096-02-29', '2104-02-29'],
    ],
    [
      'yearly 5 March',
      { type: 'year', month: 3, dayOfMonth: 5 },
      '2025-03-05',
      '2027-03-04',
      ['2025-03-05', '2026-03-05'],
    ],
    [
      'every 2 days counted from the start date, none before it',
      { type: 'day', interval: 2, startDate: '2026-03-05' },
      '2026-03-01',
      '2026-03-11',
      ['2026-03-05', '2026-03-07', '2026-03-09', '2026-03-11'],
    ],
    [
      'every 2 days across the new year',
      { type: 'day', interval: 2, startDate: '2026-12-28' },
      '2026-12-28',
      '2027-01-05',
      ['2026-12-28', '2026-12-30', '2027-01-01', '2027-01-03', '2027-01-05'],
    ],
    [
      'every 3 weeks on Monday and Wednesday, weeks counted from the start (a Thursday)',
      { type: 'week', interval: 3, startDate: '2026-03-05', weekdays: [1, 3], dayOfWeek: 1 },
      '2026-03-01',
      '2026-04-30',
      ['2026-03-23', '2026-03-25', '2026-04-13', '2026-04-15'],
    ],
    [
      'every 2 weeks on Friday across the new year',
      { type: 'week', interval: 2, startDate: '2026-12-18', dayOfWeek: 5 },
      '2026-12-14',
      '2027-01-31',
      ['2026-12-18', '2027-01-01', '2027-01-15', '2027-01-29'],
    ],
    [
      'every 2 months on the 31st (no 31st in September or November)',
      { type: 'month', interval: 2, startDate: '2026-05-10', dayOfMonth: 31 },
      '2026-01-01',
      '2027-03-31',
      ['2026-05-31', '2026-07-31', '2027-01-31', '2027-03-31'],
    ],
    [
      'the end date is included, the day after it is not',
      { type: 'day', endDate: '2026-03-10' },
      '2026-03-08',
      '2026-03-12',
      ['2026-03-08', '2026-03-09', '2026-03-10'],
    ],
    [
      'workdays',
      { type: 'week', weekdays: [1, 2, 3, 4, 5], dayOfWeek: 1 },
      '2026-12-12',
      '2026-12-20',
      ['2026-12-14', '2026-12-15', '2026-12-16', '2026-12-17', '2026-12-18'],
    ],
    [
      'an interval that is no whole number above 0 counts as 1',
      { type: 'day', interval: 0, startDate: 'soon' },
      '2026-03-01',
      '2026-03-03',
      ['2026-03-01', '2026-03-02', '2026-03-03'],
    ],
    [
      'a yearly card without its month is never due',
      { type: 'year', dayOfMonth: 5 },
      '2026-01-01',
      '2026-12-31',
      [],
    ],
    [
      'a month number 13 is never due',
      { type: 'year', month: 13, dayOfMonth: 1 },
      '2026-01-01',
      '2027-12-31',
      [],
    ],
    [
      'day 0 of a month is never due',
      { type: 'month', dayOfMonth: 0 },
      '2026-01-01',
      '2026-12-31',
      [],
    ],
  ])('%s', (_, fields, from, to, expected) => {
    const rule = card(fields)
    expect(between(rule, from, to)).toEqual(expected)
    // The day-by-day test agrees with the list.
    const days: string[] = []
    for (let day = new Date(`${from}T12:00:00`); day <= new Date(`${to}T12:00:00`);) {
      const local = { year: day.getFullYear(), month: day.getMonth() + 1, day: day.getDate() }
      if (isDueOnDay(rule, local)) {
        days.push(
          `${local.year}-${String(local.month).padStart(2, '0')}-${String(local.day).padStart(2, '0')}`,
        )
      }
      day.setDate(day.getDate() + 1)
    }
    expect(days).toEqual(expected)
  })
})

describe('cards stored before the new rules read as they always did', () => {
  it.each<[Partial<ScheduleFields>, string, boolean]>([
    [{ type: 'week', dayOfWeek: 0 }, '2026-12-13', true],
    [{ type: 'week', dayOfWeek: 0 }, '2026-12-14', false],
    [{ type: 'week', dayOfWeek: 7 }, '2026-12-13', false],
    [{ type: 'week' }, '2026-12-13', false],
    [{ type: 'month', dayOfMonth: 31 }, '2025-04-30', false],
    [{ type: 'month', dayOfMonth: null }, '2025-04-01', false],
    [{ type: 'month', dayOfMonth: 15.5 }, '2025-04-15', false],
    [{ type: 'day' }, '1999-12-31', true],
    [{ type: 'normal', datetime: '2026-12-14 23:59:59' }, '2026-12-14', true],
    [{ type: 'normal', datetime: '2026-12-14 23:59:59' }, '2026-12-15', false],
  ])('%j on %s: %s', (fields, day, due) => {
    expect(isDueOnDay(card(fields), date(day))).toBe(due)
  })
})

describe('the occurrence on or before a day, and the next one', () => {
  it.each<[string, Partial<ScheduleFields>, string, string | null, string | null]>([
    [
      'yearly 29 February',
      { type: 'year', month: 2, dayOfMonth: 29 },
      '2027-06-01',
      '2024-02-29',
      '2028-02-29',
    ],
    ['on its own day', { type: 'month', dayOfMonth: -1 }, '2026-02-28', '2026-02-28', '2026-03-31'],
    [
      'before the start date',
      { type: 'day', interval: 2, startDate: '2026-03-05' },
      '2026-03-01',
      null,
      '2026-03-05',
    ],
    [
      'every 2 days, on an off day',
      { type: 'day', interval: 2, startDate: '2026-03-05' },
      '2027-01-02',
      '2027-01-01',
      '2027-01-03',
    ],
    [
      'after the end date',
      { type: 'day', endDate: '2026-03-10' },
      '2026-04-01',
      '2026-03-10',
      null,
    ],
    ['a card that is never due', { type: 'week' }, '2026-04-01', null, null],
  ])('%s', (_, fields, day, latest, next) => {
    expect(latestOccurrenceOnOrBefore(card(fields), date(day))).toBe(latest)
    expect(firstOccurrenceAfter(card(fields), date(day))).toBe(next)
  })
})

describe('every day, week, month or year: the quick answer is the engine’s', () => {
  // Each day from 2023-11-25 to 2026-03-10 (a leap February, month ends, new years).
  const days = Array.from({ length: 837 }, (_, at) => {
    const moment = new Date(Date.UTC(2023, 10, 25 + at))
    return formatDateKey({
      year: moment.getUTCFullYear(),
      month: moment.getUTCMonth() + 1,
      day: moment.getUTCDate(),
    })
  })
  it.each<[string, Partial<ScheduleFields>]>([
    ['every day', {}],
    ['every day from a start to an end', { startDate: '2024-02-27', endDate: '2025-01-03' }],
    ['every Sunday', { type: 'week', dayOfWeek: 0 }],
    ['Monday, Wednesday, Friday', { type: 'week', weekdays: [1, 3, 5] }],
    ['every Thursday, ended as old text', { type: 'week', dayOfWeek: 4, endDate: '2025-6-1' }],
    ['the 31st', { type: 'month', dayOfMonth: 31 }],
    ['the 29th', { type: 'month', dayOfMonth: 29, startDate: '2024-03-01' }],
    ['the last day of the month', { type: 'month', dayOfMonth: -1 }],
    ['29 February', { type: 'year', month: 2, dayOfMonth: 29 }],
    ['31 December until 2025', { type: 'year', month: 12, dayOfMonth: 31, endDate: '2025-12-31' }],
  ])('%s', (_, fields) => {
    const rule = card(fields)
    const engine = between(rule, '2015-01-01', '2026-12-31')
    for (const key of days) {
      expect(isDueOnDay(rule, date(key)), key).toBe(engine.includes(key))
      const latest = engine.filter((day) => day <= key).at(-1) ?? null
      expect(latestOccurrenceOnOrBefore(rule, date(key)), key).toBe(latest)
    }
  })
})

describe('how a rule reads and sorts', () => {
  it.each<[Partial<ScheduleFields>, string]>([
    [{ type: 'day' }, '每日 09:00:00'],
    [{ type: 'day', interval: 2, startDate: '2026-03-05' }, '每2天 09:00:00'],
    [{ type: 'week', dayOfWeek: 3 }, '周三 09:00:00'],
    [{ type: 'week', weekdays: [1, 2, 3, 4, 5], dayOfWeek: 1 }, '工作日 09:00:00'],
    [{ type: 'week', weekdays: [0, 3, 1], interval: 2 }, '每2周的周一、三、日 09:00:00'],
    [{ type: 'month', dayOfMonth: 15 }, '每月15号 09:00:00'],
    [{ type: 'month', dayOfMonth: -1 }, '每月最后一天 09:00:00'],
    [{ type: 'month', dayOfMonth: 1, interval: 3 }, '每3个月1号 09:00:00'],
    [{ type: 'year', month: 2, dayOfMonth: 29 }, '每年2月29日 09:00:00'],
    [{ type: 'day', endDate: '2026-12-31' }, '每日 09:00:00 至2026-12-31'],
    [{ type: 'normal', datetime: '2026-12-14 10:00:00' }, '2026-12-14 10:00:00'],
  ])('%j reads "%s"', (fields, text) => {
    expect(dateText(card(fields))).toBe(text)
  })

  it('orders the week by its first weekday Monday first, the month with its last day after the 31st, the year by date', () => {
    const keys = (cards: Partial<ScheduleFields>[]) => cards.map((c) => recurrenceSortKey(card(c)))
    expect(
      keys([{ type: 'week', dayOfWeek: 0 }, { type: 'week', weekdays: [0, 2] }, { type: 'week' }]),
    ).toEqual([7, 2, 0])
    expect(
      keys([
        { type: 'month', dayOfMonth: -1 },
        { type: 'month', dayOfMonth: 31 },
        { type: 'month' },
      ]),
    ).toEqual([32, 31, 1])
    expect(
      keys([
        { type: 'year', month: 12, dayOfMonth: 1 },
        { type: 'year', month: 2, dayOfMonth: 29 },
      ]),
    ).toEqual([1201, 229])
  })
})

describe('what the card changes in place', () => {
  it.each<[Partial<ScheduleFields>, boolean]>([
    [{ type: 'normal', datetime: '2026-12-14 10:00:00' }, true],
    [{ type: 'day' }, true],
    [{ type: 'week', dayOfWeek: 3 }, true],
    [{ type: 'month', dayOfMonth: 15 }, true],
    [{ type: 'week', dayOfWeek: 3, weekdays: [3] }, false],
    [{ type: 'day', interval: 2, startDate: '2026-03-05' }, false],
    [{ type: 'month', dayOfMonth: -1 }, false],
    [{ type: 'year', month: 3, dayOfMonth: 5 }, false],
  ])('%j: %s', (fields, inPlace) => {
    expect(editableInPlace(card(fields))).toBe(inPlace)
  })
})
