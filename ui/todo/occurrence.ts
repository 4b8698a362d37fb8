// Which reminders are due at one tick of the reminder checker. Pure: the
// caller passes the clock, the cards and the lead times.
//
// A reminder for lead time L matches when the whole seconds left until a due
// instant, floor((due − now) / 1000), lie within L ± 2 and above 0. A "normal"
// card has one due instant. A recurring card has one per due day; each lead
// time is measured against the occurrence that lies that far ahead (for a lead
// time shorter than the recurrence, its next occurrence), so a daily card at
// 00:30 is reminded at 23:29:57 the evening before, and every day's
// occurrence gets its own reminder key.

import {
  addDays,
  formatDateKey,
  formatDateTime,
  instantOf,
  localDateOf,
  localInstant,
  parseTimeOfDay,
  type LocalDate,
} from './datetime'
import { calendarDay, isDueOnDay, type CalendarDay } from './schedule'
import type { TodoType } from './types'

const MATCH_TOLERANCE_S = 2
// Local days are 23 to 25 hours long around a daylight-saving change (and a
// few zones shift by more than an hour), so a time of day added to local
// midnight is only trusted to this margin before the exact instant is worked out.
const CLOCK_SHIFT_MARGIN_MS = 3 * 3600 * 1000

interface PlannedDay extends CalendarDay {
  key: string
  midnight: number
}

interface LeadWindow {
  /** The lead time in seconds, as configured. */
  time: number
  /** Due instants in [startMs, endMs) leave a matching number of whole seconds. */
  startMs: number
  endMs: number
  /** The local days that [startMs, endMs) touches: one, or two around midnight. */
  days: PlannedDay[]
}

export interface TickPlan {
  leads: LeadWindow[]
  /** Date keys of every day some window touches, to pass over far-off cards cheaply. */
  dayKeys: Set<string>
}

export interface ReminderMatch {
  /** The lead time in seconds. */
  time: number
  /** Names the card, the occurrence and the lead time: a reminder fires once per key. */
  key: string
}

export interface ReminderTimeEntry {
  time: unknown
  enabled: unknown
}

const NO_MATCHES: readonly ReminderMatch[] = Object.freeze([])

function leadSeconds(time: unknown): number {
  if (typeof time === 'number') return time
  if (typeof time === 'string' && time.trim() !== '') return Number(time)
  return NaN
}

function plannedDay(date: LocalDate): PlannedDay {
  return {
    ...calendarDay(date),
    key: formatDateKey(date),
    midnight: localInstant(date, { hour: 0, minute: 0, second: 0 }),
  }
}

function daysBetween(startMs: number, lastMs: number): PlannedDay[] {
  const last = formatDateKey(localDateOf(new Date(lastMs)))
  let date = localDateOf(new Date(startMs))
  const days = [plannedDay(date)]
  while (days[days.length - 1].key < last) {
    date = addDays(date, 1)
    days.push(plannedDay(date))
  }
  return days
}

/** Works out, once per tick, the due-instant window of every enabled lead time. */
export function planTick(reminderTimes: unknown, now: Date): TickPlan {
  const nowMs = now.getTime()
  const leads: LeadWindow[] = []
  const dayKeys = new Set<string>()
  if (!Array.isArray(reminderTimes)) return { leads, dayKeys }
  for (const entry of reminderTimes as unknown[]) {
    if (entry === null || typeof entry !== 'object') continue
    const { time, enabled } = entry as ReminderTimeEntry
    const seconds = leadSeconds(time)
    // A reminder after the due time would be a late one: negative lead
    // times never fire.
    if (!enabled || !Number.isFinite(seconds) || seconds < 0) continue
    const fewest = Math.max(1, Math.ceil(seconds - MATCH_TOLERANCE_S))
    const most = Math.floor(seconds + MATCH_TOLERANCE_S)
    if (fewest > most) continue
    const startMs = nowMs + fewest * 1000
    const endMs = nowMs + (most + 1) * 1000
    const days = daysBetween(startMs, endMs - 1)
    for (const day of days) dayKeys.add(day.key)
    leads.push({ time: seconds, startMs, endMs, days })
  }
  return { leads, dayKeys }
}

// The stored form "YYYY-MM-DD HH:MM:SS"; its first ten characters are the date key.
function storedDateKey(datetime: string): string | null {
  return datetime.length === 19 && datetime.charCodeAt(10) === 32 && datetime.charCodeAt(4) === 45
    ? datetime.slice(0, 10)
    : null
}

function reminderKey(id: unknown, due: number, time: number): string {
  return `${String(id)}@${formatDateTime(new Date(due))}-${time}`
}

function matchNormal(id: unknown, datetime: unknown, plan: TickPlan): readonly ReminderMatch[] {
  if (typeof datetime !== 'string') return NO_MATCHES
  const dateKey = storedDateKey(datetime)
  if (dateKey !== null && !plan.dayKeys.has(dateKey)) return NO_MATCHES
  const due = instantOf(datetime)
  if (Number.isNaN(due)) return NO_MATCHES
  let matches: ReminderMatch[] | null = null
  for (const lead of plan.leads) {
    if (due >= lead.startMs && due < lead.endMs) {
      ;(matches ??= []).push({ time: lead.time, key: reminderKey(id, due, lead.time) })
    }
  }
  return matches ?? NO_MATCHES
}

function dueOnSomePlannedDay(card: RecurringCardShape, plan: TickPlan): boolean {
  for (const lead of plan.leads) {
    for (const day of lead.days) if (isDueOnDay(card, day)) return true
  }
  return false
}

function matchRecurring(card: RecurringCardShape, plan: TickPlan): readonly ReminderMatch[] {
  if (card.type !== 'day' && !dueOnSomePlannedDay(card, plan)) return NO_MATCHES
  const time = parseTimeOfDay(card.datetime)
  if (time === null) return NO_MATCHES
  const offsetMs = ((time.hour * 60 + time.minute) * 60 + time.second) * 1000
  let matches: ReminderMatch[] | null = null
  for (const lead of plan.leads) {
    for (const day of lead.days) {
      const roughDue = day.midnight + offsetMs
      if (roughDue < lead.startMs - CLOCK_SHIFT_MARGIN_MS) continue
      if (roughDue >= lead.endMs + CLOCK_SHIFT_MARGIN_MS) continue
      if (!isDueOnDay(card, day)) continue
      const due = localInstant(day, time)
      if (due >= lead.startMs && due < lead.endMs) {
        ;(matches ??= []).push({ time: lead.time, key: reminderKey(card.id, due, lead.time) })
      }
    }
  }
  return matches ?? NO_MATCHES
}

interface RecurringCardShape {
  id: unknown
  type: TodoType
  datetime: string
  dayOfWeek?: number
  dayOfMonth?: number | null
}

/**
 * The reminders one card raises at this tick, in the order of the lead
 * times. Anything that is not a readable card matches nothing.
 */
export function matchReminders(card: unknown, plan: TickPlan): readonly ReminderMatch[] {
  if (plan.leads.length === 0 || card === null || typeof card !== 'object') return NO_MATCHES
  const { type, datetime, id } = card as Record<string, unknown>
  if (type === 'normal') return matchNormal(id, datetime, plan)
  if (type === 'day' || type === 'week' || type === 'month') {
    return matchRecurring(card as RecurringCardShape, plan)
  }
  return NO_MATCHES
}

/**
 * "1小时2分钟5秒": hours only when there are any, minutes when there are any
 * or hours are shown, seconds always. A fraction of a second is kept, written
 * as the shortest decimal (90.5 → 1分钟30.5秒).
 */
export function durationText(seconds: number): string {
  const hours = Math.floor(seconds / 3600)
  const minutes = Math.floor((seconds % 3600) / 60)
  let rest = seconds % 60
  const written = String(seconds)
  const point = written.indexOf('.')
  if (point >= 0 && !written.includes('e')) {
    // The remainder of 90.1 is 30.099999999999994 in binary; round it back to
    // the decimals the lead time itself was written with.
    rest = Number(rest.toFixed(written.length - point - 1))
  }
  let text = ''
  if (hours > 0) text += `${hours}小时`
  if (minutes > 0 || hours > 0) text += `${minutes}分钟`
  return `${text}${rest}秒`
}

/** The popup's second line for a lead time. */
export function reminderDescription(seconds: number): string {
  return `还有${durationText(seconds)}到期`
}
