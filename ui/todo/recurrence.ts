// The one place that knows when a card is due: its rule read from the stored
// members, the days it falls on, and how the rule reads. Every reader (the
// agenda, the reminder checker, the ticks of an occurrence, the page's rows,
// the card's date line) asks here.
//
// The days come from an RFC 5545 rule engine (`rrule`) working on floating
// dates: each date is a UTC midnight standing for that local calendar day,
// so no zone or daylight-saving change can move a day. The time of day is
// put on the date afterwards by the caller, through `localInstant`.
//
// Stored members (all optional, so a card of an older version reads as it
// always did): `interval` (every N days/weeks/months/years, default 1),
// `startDate` (YYYY-MM-DD: the first possible day, and where the counting of
// N starts), `endDate` (the last possible day, inclusive), `weekdays` for
// several weekdays, `dayOfMonth` −1 for the last day of the month, and type
// "year" with `month` (1–12) and `dayOfMonth`.

import { RRule } from 'rrule'
import { formatDateKey, parseLocalDateTime, type LocalDate } from './datetime'
import { WEEKDAY_LABELS, WORKDAYS, type TodoRecord } from './types'

export type RecurringKind = 'day' | 'week' | 'month' | 'year'

/** `dayOfMonth` for the last day of every month. */
export const LAST_DAY_OF_MONTH = -1

/** The largest `interval` the dialog offers; larger stored values read as it. */
export const MAX_INTERVAL = 99

export type ScheduleFields = Pick<TodoRecord, 'type' | 'datetime'> &
  Partial<
    Pick<
      TodoRecord,
      'dayOfWeek' | 'dayOfMonth' | 'weekdays' | 'interval' | 'startDate' | 'endDate' | 'month'
    >
  >

/** Every stored member that takes part in a card's schedule. */
export const SCHEDULE_MEMBERS = [
  'dayOfWeek',
  'dayOfMonth',
  'weekdays',
  'interval',
  'startDate',
  'endDate',
  'month',
] as const

export function isRecurring(card: { type?: unknown }): boolean {
  return (
    card.type === 'day' || card.type === 'week' || card.type === 'month' || card.type === 'year'
  )
}

interface Rule {
  kind: RecurringKind
  interval: number
  /** Which of the N-day/week/month/year periods hold occurrences (0 … N−1). */
  phase: number
  weekdays: number[]
  monthDay: number | null
  month: number | null
  start: string | null
  end: string | null
  /** The rule without its start and end: rules that share it share their days. */
  signature: string
}

const DATE_KEY = /^\d{4}-\d{2}-\d{2}$/

function validDateKey(value: unknown): value is string {
  return typeof value === 'string' && DATE_KEY.test(value) && parseLocalDateTime(value) !== null
}

function intervalOf(value: unknown): number {
  return typeof value === 'number' && Number.isInteger(value) && value >= 1
    ? Math.min(value, MAX_INTERVAL)
    : 1
}

function isWeekday(value: unknown): value is number {
  return typeof value === 'number' && Number.isInteger(value) && value >= 0 && value <= 6
}

function weekdaysOf(card: ScheduleFields): number[] | null {
  // Several weekdays replace the single one; an empty list means "not given".
  if (Array.isArray(card.weekdays) && card.weekdays.length > 0) {
    const days = card.weekdays.filter(isWeekday)
    return days.length > 0 ? [...new Set(days)].sort() : null
  }
  return isWeekday(card.dayOfWeek) ? [card.dayOfWeek] : null
}

function monthDayOf(value: unknown): number | null {
  if (value === LAST_DAY_OF_MONTH) return value
  // No clamping: the 31st is not due in a month of 30 days.
  return typeof value === 'number' && Number.isInteger(value) && value >= 1 && value <= 31
    ? value
    : null
}

// Day numbers count from 1970-01-01, a Thursday; week numbers from the week
// of Monday 1970-01-05, since weeks start on Monday.
function dayNumber(date: LocalDate): number {
  return Math.round(Date.UTC(date.year, date.month - 1, date.day) / 86_400_000)
}

function weekNumber(date: LocalDate): number {
  return Math.floor((dayNumber(date) - 4) / 7)
}

function modulo(value: number, by: number): number {
  return ((value % by) + by) % by
}

function periodNumber(kind: RecurringKind, date: LocalDate): number {
  switch (kind) {
    case 'day':
      return dayNumber(date)
    case 'week':
      return weekNumber(date)
    case 'month':
      return date.year * 12 + date.month - 1
    default:
      return date.year
  }
}

function parseKey(key: string): LocalDate {
  return {
    year: Number(key.slice(0, 4)),
    month: Number(key.slice(5, 7)),
    day: Number(key.slice(8)),
  }
}

/** The card's rule; null for a one-time card and for a recurring one that can never be due. */
function ruleOf(card: ScheduleFields): Rule | null {
  const kind = card.type
  if (kind !== 'day' && kind !== 'week' && kind !== 'month' && kind !== 'year') return null
  let weekdays: number[] = []
  let monthDay: number | null = null
  let month: number | null = null
  if (kind === 'week') {
    const days = weekdaysOf(card)
    if (days === null) return null
    weekdays = days
  } else if (kind === 'month' || kind === 'year') {
    monthDay = monthDayOf(card.dayOfMonth)
    if (monthDay === null) return null
    if (kind === 'year') {
      const value = card.month
      if (typeof value !== 'number' || !Number.isInteger(value) || value < 1 || value > 12) {
        return null
      }
      month = value
    }
  }
  const interval = intervalOf(card.interval)
  const start = validDateKey(card.startDate) ? card.startDate : null
  // The counting of N starts at the start date; without one, at 1970.
  const phase =
    interval > 1 && start !== null ? modulo(periodNumber(kind, parseKey(start)), interval) : 0
  // Older cards hold an end date as plain text, compared as text.
  const end = typeof card.endDate === 'string' && card.endDate !== '' ? card.endDate : null
  const signature = `${kind}/${interval}/${phase}/${weekdays.join(',')}/${monthDay}/${month}`
  return { kind, interval, phase, weekdays, monthDay, month, start, end, signature }
}

// ── The days of a rule, a calendar year at a time ──

interface YearDays {
  keys: string[]
  set: Set<string>
}

const FREQUENCY = {
  day: RRule.DAILY,
  week: RRule.WEEKLY,
  month: RRule.MONTHLY,
  year: RRule.YEARLY,
} as const

const RRULE_WEEKDAYS = [RRule.SU, RRule.MO, RRule.TU, RRule.WE, RRule.TH, RRule.FR, RRule.SA]

// Rules shared by many cards (every daily card, say) are worked out once a year.
const yearCache = new Map<string, YearDays>()
const YEAR_CACHE_LIMIT = 4000

function fromFloating(date: Date): string {
  return formatDateKey({
    year: date.getUTCFullYear(),
    month: date.getUTCMonth() + 1,
    day: date.getUTCDate(),
  })
}

// The first day of the rule's period that holds 1 January of `year` or, when
// that period is not one of every N, of the latest earlier one that is: the
// engine then counts from there and walks about one year, not from 1970.
function periodStartBefore(rule: Rule, year: number): Date {
  const first: LocalDate = { year, month: 1, day: 1 }
  const back = modulo(periodNumber(rule.kind, first) - rule.phase, rule.interval)
  switch (rule.kind) {
    case 'day':
      return new Date(Date.UTC(year, 0, 1 - back))
    case 'week': {
      const monday = (weekNumber(first) - back) * 7 + 4
      return new Date(monday * 86_400_000)
    }
    case 'month':
      return new Date(Date.UTC(year, -back, 1))
    default:
      return new Date(Date.UTC(year - back, 0, 1))
  }
}

function daysOfYear(rule: Rule, year: number): YearDays {
  const cacheKey = `${rule.signature}@${year}`
  const cached = yearCache.get(cacheKey)
  if (cached) return cached
  const engine = new RRule({
    freq: FREQUENCY[rule.kind],
    interval: rule.interval,
    dtstart: periodStartBefore(rule, year),
    until: new Date(Date.UTC(year, 11, 31)),
    wkst: RRule.MO,
    byweekday: rule.kind === 'week' ? rule.weekdays.map((day) => RRULE_WEEKDAYS[day]) : null,
    bymonthday: rule.monthDay === null ? null : [rule.monthDay],
    bymonth: rule.month === null ? null : [rule.month],
  })
  const keys = engine
    .between(new Date(Date.UTC(year, 0, 1)), new Date(Date.UTC(year, 11, 31)), true)
    .map(fromFloating)
  const days = { keys, set: new Set(keys) }
  if (yearCache.size >= YEAR_CACHE_LIMIT) yearCache.clear()
  yearCache.set(cacheKey, days)
  return days
}

// A rule of every day, week, month or year (no N) is answered by arithmetic,
// so the agenda and the ticks at start-up need no engine work for the usual
// cards; it gives the engine's days (a unit table holds them side by side).
// Null for a rule of every N.
function everyPeriodHas(rule: Rule, day: LocalDate): boolean | null {
  if (rule.interval !== 1) return null
  const onMonthDay = () =>
    rule.monthDay === LAST_DAY_OF_MONTH
      ? day.day === monthLength(day.year, day.month)
      : day.day === rule.monthDay
  switch (rule.kind) {
    case 'day':
      return true
    case 'week':
      // Day 0 (1970-01-01) was a Thursday.
      return rule.weekdays.includes(modulo(dayNumber(day) + 4, 7))
    case 'month':
      return onMonthDay()
    default:
      return day.month === rule.month && onMonthDay()
  }
}

function monthLength(year: number, month: number): number {
  if (month !== 2) return [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][month - 1]
  return year % 4 === 0 && (year % 100 !== 0 || year % 400 === 0) ? 29 : 28
}

function dateOfNumber(number: number): LocalDate {
  const date = new Date(number * 86_400_000)
  return { year: date.getUTCFullYear(), month: date.getUTCMonth() + 1, day: date.getUTCDate() }
}

function withinBounds(rule: Rule, key: string): boolean {
  return (rule.start === null || key >= rule.start) && (rule.end === null || key <= rule.end)
}

// How many years a search may walk before it gives up: a yearly 29 February
// can be eight years from the last one, and every N months or years repeats
// its pattern within N years.
function searchYears(rule: Rule): number {
  const span = rule.kind === 'year' ? 8 * rule.interval : rule.interval
  return Math.min(100, Math.max(9, span + 1))
}

// ── Questions about one card ──

/** Whether the card is due on the given local date; the time of day plays no part. */
export function isDueOnDay(card: ScheduleFields, day: LocalDate): boolean {
  if (!isRecurring(card)) {
    const due = parseLocalDateTime(card.datetime)
    return due !== null && due.year === day.year && due.month === day.month && due.day === day.day
  }
  const rule = ruleOf(card)
  if (rule === null) return false
  const key = formatDateKey(day)
  return (
    withinBounds(rule, key) &&
    (everyPeriodHas(rule, day) ?? daysOfYear(rule, day.year).set.has(key))
  )
}

/** The date key of the card's latest occurrence on or before `day`; null when there is none. */
export function latestOccurrenceOnOrBefore(card: ScheduleFields, day: LocalDate): string | null {
  const rule = ruleOf(card)
  if (rule === null) return null
  let last = formatDateKey(day)
  if (rule.end !== null && rule.end < last) last = rule.end
  if (rule.start !== null && last < rule.start) return null
  // Every day or every week: the latest day is at most six days back.
  if (rule.interval === 1 && (rule.kind === 'day' || rule.kind === 'week') && DATE_KEY.test(last)) {
    let number = dayNumber(parseKey(last))
    for (let back = 0; back < 7; back += 1, number -= 1) {
      const date = dateOfNumber(number)
      const key = formatDateKey(date)
      if (rule.start !== null && key < rule.start) return null
      if (everyPeriodHas(rule, date)) return key
    }
  }
  const lastYear = Number(last.slice(0, 4))
  if (!Number.isInteger(lastYear)) return null
  for (let year = lastYear; year > lastYear - searchYears(rule); year -= 1) {
    if (rule.start !== null && String(year).padStart(4, '0') < rule.start.slice(0, 4)) break
    const keys = daysOfYear(rule, year).keys
    for (let at = keys.length - 1; at >= 0; at -= 1) {
      if (keys[at] > last) continue
      return rule.start === null || keys[at] >= rule.start ? keys[at] : null
    }
  }
  return null
}

/** The date key of the card's first occurrence after `day`; null when there is none. */
export function firstOccurrenceAfter(card: ScheduleFields, day: LocalDate): string | null {
  const rule = ruleOf(card)
  if (rule === null) return null
  const after = formatDateKey(day)
  for (let year = day.year; year < day.year + searchYears(rule); year += 1) {
    for (const key of daysOfYear(rule, year).keys) {
      if (key <= after || (rule.start !== null && key < rule.start)) continue
      return rule.end === null || key <= rule.end ? key : null
    }
  }
  return null
}

/** The date keys of the card's occurrences from `from` to `to`, both included. */
export function occurrencesBetween(card: ScheduleFields, from: LocalDate, to: LocalDate): string[] {
  const rule = ruleOf(card)
  if (rule === null) return []
  const first = formatDateKey(from)
  const last = formatDateKey(to)
  const found: string[] = []
  for (let year = from.year; year <= to.year; year += 1) {
    for (const key of daysOfYear(rule, year).keys) {
      if (key >= first && key <= last && withinBounds(rule, key)) found.push(key)
    }
  }
  return found
}

// ── How a rule reads ──

function weekdaysText(days: readonly number[]): string {
  if (days.length === WORKDAYS.length && WORKDAYS.every((day) => days.includes(day))) {
    return '工作日'
  }
  // Monday first, as the week is shown everywhere else.
  const ordered = [...days].sort((a, b) => ((a + 6) % 7) - ((b + 6) % 7))
  return `周${ordered.map((day) => WEEKDAY_LABELS[day] ?? '').join('、')}`
}

function monthDayText(day: number | null | undefined): string {
  return day === LAST_DAY_OF_MONTH ? '最后一天' : `${day ?? 1}号`
}

/**
 * "每日", "每2天", "周三", "工作日", "每2周的周一、三", "每月15号", "每月最后一天",
 * "每年3月5日", with " 至YYYY-MM-DD" when it ends; empty for a one-time card.
 */
export function recurrenceText(card: ScheduleFields): string {
  if (!isRecurring(card)) return ''
  const interval = intervalOf(card.interval)
  let text: string
  switch (card.type) {
    case 'day':
      text = interval > 1 ? `每${interval}天` : '每日'
      break
    case 'week': {
      const days = weekdaysOf(card) ?? (typeof card.dayOfWeek === 'number' ? [card.dayOfWeek] : [0])
      text = interval > 1 ? `每${interval}周的${weekdaysText(days)}` : weekdaysText(days)
      break
    }
    case 'month':
      text = `${interval > 1 ? `每${interval}个月` : '每月'}${monthDayText(card.dayOfMonth)}`
      break
    default: {
      const day = card.dayOfMonth === LAST_DAY_OF_MONTH ? '最后一天' : `${card.dayOfMonth ?? 1}日`
      text = `${interval > 1 ? `每${interval}年` : '每年'}${card.month ?? 1}月${day}`
    }
  }
  if (typeof card.endDate === 'string' && card.endDate !== '') text += ` 至${card.endDate}`
  return text
}

/**
 * Where a card stands in its type's row of the todo page: by weekday (Monday
 * first, a card without one first of all), by day of the month (a missing
 * one as the 1st, the last day after the 31st), by date in the year.
 */
export function recurrenceSortKey(card: ScheduleFields): number {
  switch (card.type) {
    case 'week': {
      const days = weekdaysOf(card)
      if (days === null) return typeof card.dayOfWeek === 'number' ? card.dayOfWeek : 0
      return Math.min(...days.map((day) => (day === 0 ? 7 : day)))
    }
    case 'month':
      return card.dayOfMonth === LAST_DAY_OF_MONTH
        ? 32
        : typeof card.dayOfMonth === 'number'
          ? card.dayOfMonth
          : 1
    case 'year': {
      const day = card.dayOfMonth === LAST_DAY_OF_MONTH ? 32 : (card.dayOfMonth ?? 1)
      return (typeof card.month === 'number' ? card.month : 1) * 100 + day
    }
    default:
      return 0
  }
}

/**
 * Whether the card's date line can be changed in place (a time, with one
 * weekday or one day number); any richer rule is changed in the dialog.
 */
export function editableInPlace(card: ScheduleFields): boolean {
  if (card.type === 'normal' || !isRecurring(card)) return true
  if (intervalOf(card.interval) > 1 || validDateKey(card.startDate)) return false
  if (card.type === 'day') return true
  // A list of weekdays, even of one, outranks the single weekday the card's editor sets.
  if (card.type === 'week') return !(Array.isArray(card.weekdays) && card.weekdays.length > 0)
  if (card.type === 'month') return card.dayOfMonth !== LAST_DAY_OF_MONTH
  return false
}
