// Reading and writing the local date-times of todo cards. Every value here is
// local time of the machine; nothing is ever read as UTC.

import { dateText, localDateParts, localTimeParts, timeText } from '../shared/dateFormat'

export interface LocalDate {
  year: number
  /** 1 to 12. */
  month: number
  day: number
}

export interface TimeOfDay {
  hour: number
  minute: number
  second: number
}

export interface LocalDateTime extends LocalDate, TimeOfDay {}

// "YYYY-MM-DD HH:MM:SS" as stored, also the date-and-time field's
// "YYYY-MM-DDTHH:MM[:SS[.sss]]" and a bare date (read as its midnight).
const DATE_TIME_PATTERN =
  /^(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.\d{1,3})?)?)?$/

// "HH:MM:SS" as stored; readers also accept "HH:MM".
const TIME_PATTERN = /^(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?$/

export function daysInMonth(year: number, month: number): number {
  return new Date(year, month, 0).getDate()
}

// The number written by two decimal digits at `at`, or −1.
function twoDigits(text: string, at: number): number {
  const tens = text.charCodeAt(at) - 48
  const ones = text.charCodeAt(at + 1) - 48
  return tens >= 0 && tens <= 9 && ones >= 0 && ones <= 9 ? tens * 10 + ones : -1
}

function validTime(hour: number, minute: number, second: number): boolean {
  return hour <= 23 && minute <= 59 && second <= 59
}

/** Reads a stored or entered local date-time; null when it is not a real one. */
export function parseLocalDateTime(text: unknown): LocalDateTime | null {
  if (typeof text !== 'string') return null
  const match = DATE_TIME_PATTERN.exec(text)
  if (!match) return null
  const year = Number(match[1])
  const month = Number(match[2])
  const day = Number(match[3])
  const hour = match[4] === undefined ? 0 : Number(match[4])
  const minute = match[5] === undefined ? 0 : Number(match[5])
  const second = match[6] === undefined ? 0 : Number(match[6])
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return null
  if (!validTime(hour, minute, second)) return null
  return { year, month, day, hour, minute, second }
}

/** Reads a recurring card's time of day; null when it holds no real time. */
export function parseTimeOfDay(text: unknown): TimeOfDay | null {
  if (typeof text !== 'string') return null
  // The stored "HH:MM:SS" is read without a regular expression: the reminder
  // checker reads every recurring card once a second.
  if (text.length === 8 && text.charCodeAt(2) === 58 && text.charCodeAt(5) === 58) {
    const hour = twoDigits(text, 0)
    const minute = twoDigits(text, 3)
    const second = twoDigits(text, 6)
    return hour >= 0 && minute >= 0 && second >= 0 && validTime(hour, minute, second)
      ? { hour, minute, second }
      : null
  }
  const match = TIME_PATTERN.exec(text)
  if (!match) return null
  const hour = Number(match[1])
  const minute = Number(match[2])
  const second = match[3] === undefined ? 0 : Number(match[3])
  return validTime(hour, minute, second) ? { hour, minute, second } : null
}

/** The instant (ms since the epoch) of a local date and time of day. */
export function localInstant(date: LocalDate, time: TimeOfDay): number {
  // setFullYear keeps years below 100 from being read as 19xx.
  const result = new Date(2000, 0, 1)
  result.setFullYear(date.year, date.month - 1, date.day)
  result.setHours(time.hour, time.minute, time.second, 0)
  return result.getTime()
}

/** The instant of a stored "normal" date-time, NaN when it cannot be read. */
export function instantOf(text: unknown): number {
  const parsed = parseLocalDateTime(text)
  return parsed ? localInstant(parsed, parsed) : NaN
}

export function localDateOf(moment: Date): LocalDate {
  return localDateParts(moment)
}

/** The local calendar day `offset` days after `date` (month and year carry over). */
export function addDays(date: LocalDate, offset: number): LocalDate {
  return localDateOf(new Date(date.year, date.month - 1, date.day + offset))
}

/** 0 = Sunday … 6 = Saturday. */
export function weekdayOf(date: LocalDate): number {
  return new Date(date.year, date.month - 1, date.day).getDay()
}

/** YYYY-MM-DD, the date key of a "normal" card. */
export function formatDateKey(date: LocalDate): string {
  return dateText(date)
}

/** HH:MM:SS. */
export function formatTimeOfDay(time: TimeOfDay): string {
  return timeText(time)
}

function timeOf(moment: Date): TimeOfDay {
  return localTimeParts(moment)
}

/** YYYY-MM-DD HH:MM:SS, the stored form of a "normal" card's `datetime`. */
export function formatDateTime(moment: Date): string {
  return `${formatDateKey(localDateOf(moment))} ${formatTimeOfDay(timeOf(moment))}`
}

/** YYYY-MM-DDTHH:MM:SS, the value of a date-and-time field with a one-second step. */
export function formatDateTimeField(moment: Date): string {
  return `${formatDateKey(localDateOf(moment))}T${formatTimeOfDay(timeOf(moment))}`
}

/** HH:MM:SS of a moment. */
export function formatClockTime(moment: Date): string {
  return formatTimeOfDay(timeOf(moment))
}

/**
 * A date-and-time field's value in stored form, or null when it is empty or
 * not a real date-time.
 */
export function fieldToStoredDateTime(value: string): string | null {
  const parsed = parseLocalDateTime(value)
  return parsed ? `${formatDateKey(parsed)} ${formatTimeOfDay(parsed)}` : null
}

/**
 * A time field's value in stored form. Fields may drop the seconds when they
 * are zero, so a readable time is written out in full; anything else is kept.
 */
export function normalizeTimeOfDay(value: string): string {
  const parsed = parseTimeOfDay(value)
  return parsed ? formatTimeOfDay(parsed) : value
}
