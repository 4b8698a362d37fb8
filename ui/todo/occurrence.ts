// Which reminders are due at one tick of the reminder checker. Pure: the
// caller passes the clock, the cards and the lead times.
//
// A reminder for lead time L matches when the whole seconds left until a due
// instant, floor((due − now) / 1000), are above 0 and at most L + 2. So it
// matches from 2 to 3 seconds before its exact instant until the occurrence
// itself, and a reminder instant that no tick saw (the card was made inside
// the lead window, the machine slept, the app was not running) is caught up
// at the first tick that sees it; the caller's log of raised reminders keeps
// each one to a single raise. A "normal" card has one due instant. A
// recurring card has one per due day, and every occurrence that lies ahead
// within the lead time matches, so a daily card at 00:30 is reminded at
// 23:29:57 the evening before, and every day's occurrence gets its own
// reminder key.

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
import { isDueOnDay, isRecurring, type ScheduleFields } from './recurrence'
import { calendarDay, type CalendarDay } from './schedule'

const MATCH_TOLERANCE_S = 2
// Lead times longer than this are only caught up for occurrences due within
// it (and still raised on time at their own instant), so that a lead time of
// years does not make every tick walk thousands of days.
const CATCH_UP_DAYS = 35
const DAY_MS = 24 * 3600 * 1000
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
  /** Due instants from here on are met on time rather than caught up. */
  onTimeMs: number
  /** The local days whose occurrences may match, in order. */
  days: PlannedDay[]
}

export interface TickPlan {
  nowMs: number
  leads: LeadWindow[]
  /** First and last date key any window touches, to pass over far-off cards cheaply. */
  firstDayKey: string
  lastDayKey: string
}

export interface ReminderMatch {
  /** The lead time in seconds. */
  time: number
  /** Names the card, the occurrence and the lead time: a reminder fires once per key. */
  key: string
  /** The occurrence's due instant, ms since the epoch. */
  due: number
  /** Whole seconds left until `due`, at least 1. */
  secondsLeft: number
  /** False when the reminder's own instant passed unseen and it is raised late. */
  onTime: boolean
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

/** The local days from the one holding `startMs` to the one holding `lastMs`, added to `into`. */
function addDaysBetween(into: Map<string, PlannedDay>, startMs: number, lastMs: number): void {
  const last = formatDateKey(localDateOf(new Date(lastMs)))
  let date = localDateOf(new Date(startMs))
  for (;;) {
    const day = plannedDay(date)
    if (!into.has(day.key)) into.set(day.key, day)
    if (day.key >= last) return
    date = addDays(date, 1)
  }
}

/** Works out, once per tick, the due-instant window of every enabled lead time. */
export function planTick(reminderTimes: unknown, now: Date): TickPlan {
  const nowMs = now.getTime()
  const leads: LeadWindow[] = []
  let firstDayKey = ''
  let lastDayKey = ''
  if (!Array.isArray(reminderTimes)) return { nowMs, leads, firstDayKey, lastDayKey }
  for (const entry of reminderTimes as unknown[]) {
    if (entry === null || typeof entry !== 'object') continue
    const { time, enabled } = entry as ReminderTimeEntry
    const seconds = leadSeconds(time)
    // A reminder after the due time would be a late one: negative lead
    // times never fire.
    if (!enabled || !Number.isFinite(seconds) || seconds < 0) continue
    const onTime = Math.max(1, Math.ceil(seconds - MATCH_TOLERANCE_S))
    const most = Math.floor(seconds + MATCH_TOLERANCE_S)
    const startMs = nowMs + 1000
    const endMs = nowMs + (most + 1) * 1000
    const onTimeMs = nowMs + onTime * 1000
    const days = new Map<string, PlannedDay>()
    if (endMs - startMs <= CATCH_UP_DAYS * DAY_MS) {
      addDaysBetween(days, startMs, endMs - 1)
    } else {
      addDaysBetween(days, startMs, startMs + CATCH_UP_DAYS * DAY_MS)
      addDaysBetween(days, onTimeMs, endMs - 1)
    }
    const planned = [...days.values()]
    const first = planned[0].key
    const last = planned[planned.length - 1].key
    if (firstDayKey === '' || first < firstDayKey) firstDayKey = first
    if (last > lastDayKey) lastDayKey = last
    leads.push({ time: seconds, startMs, endMs, onTimeMs, days: planned })
  }
  return { nowMs, leads, firstDayKey, lastDayKey }
}

// The stored form "YYYY-MM-DD HH:MM:SS"; its first ten characters are the date key.
function storedDateKey(datetime: string): string | null {
  return datetime.length === 19 && datetime.charCodeAt(10) === 32 && datetime.charCodeAt(4) === 45
    ? datetime.slice(0, 10)
    : null
}

/** `<card id>@<due local date-time>-<lead time>`: one occurrence at one lead time. */
export function reminderKey(id: unknown, due: number, time: number): string {
  return `${String(id)}@${formatDateTime(new Date(due))}-${time}`
}

function matchOf(id: unknown, due: number, lead: LeadWindow, plan: TickPlan): ReminderMatch {
  return {
    time: lead.time,
    key: reminderKey(id, due, lead.time),
    due,
    secondsLeft: Math.floor((due - plan.nowMs) / 1000),
    onTime: due >= lead.onTimeMs,
  }
}

function matchNormal(id: unknown, datetime: unknown, plan: TickPlan): readonly ReminderMatch[] {
  if (typeof datetime !== 'string') return NO_MATCHES
  const dateKey = storedDateKey(datetime)
  if (dateKey !== null && (dateKey < plan.firstDayKey || dateKey > plan.lastDayKey)) {
    return NO_MATCHES
  }
  const due = instantOf(datetime)
  if (Number.isNaN(due)) return NO_MATCHES
  let matches: ReminderMatch[] | null = null
  for (const lead of plan.leads) {
    if (due >= lead.startMs && due < lead.endMs) (matches ??= []).push(matchOf(id, due, lead, plan))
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
        ;(matches ??= []).push(matchOf(card.id, due, lead, plan))
      }
    }
  }
  return matches ?? NO_MATCHES
}

type RecurringCardShape = ScheduleFields & { id: unknown }

/**
 * The reminders one card raises at this tick, in the order of the lead
 * times. Anything that is not a readable card matches nothing.
 */
export function matchReminders(card: unknown, plan: TickPlan): readonly ReminderMatch[] {
  if (plan.leads.length === 0 || card === null || typeof card !== 'object') return NO_MATCHES
  const { type, datetime, id } = card as Record<string, unknown>
  if (type === 'normal') return matchNormal(id, datetime, plan)
  if (isRecurring({ type })) {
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

/** Shown once the occurrence's due time has passed (a snoozed reminder). */
export const OVERDUE_TEXT = '已到期'

/**
 * The popup's second line for a reminder raised `secondsLeft` whole seconds
 * before its occurrence: the configured lead time when it is raised on time,
 * otherwise the time that is really left.
 */
export function matchDescription(
  match: Pick<ReminderMatch, 'time' | 'secondsLeft' | 'onTime'>,
): string {
  return reminderDescription(match.onTime ? match.time : match.secondsLeft)
}

/** The line for a reminder raised again later (a snooze): what is left, or overdue. */
export function remainingDescription(due: number, nowMs: number): string {
  const secondsLeft = Math.floor((due - nowMs) / 1000)
  return secondsLeft > 0 ? reminderDescription(secondsLeft) : OVERDUE_TEXT
}

/**
 * Whether the card has an occurrence at `due` (ms): false once it has been
 * deleted, moved to another time or, for a recurring card, to another day.
 */
export function occursAt(card: unknown, due: number): boolean {
  if (card === null || typeof card !== 'object') return false
  const { type, datetime } = card as Record<string, unknown>
  if (type === 'normal') return instantOf(datetime) === due
  if (!isRecurring({ type })) return false
  const time = parseTimeOfDay(datetime)
  const date = localDateOf(new Date(due))
  return (
    time !== null &&
    isDueOnDay(card as RecurringCardShape, calendarDay(date)) &&
    localInstant(date, time) === due
  )
}

/** A card with tasks, every one of them ticked off. A card without tasks is never finished. */
export function allTasksCompleted(card: { tasks?: unknown }): boolean {
  const tasks = card.tasks
  return (
    Array.isArray(tasks) &&
    tasks.length > 0 &&
    tasks.every(
      (task: unknown) =>
        typeof task === 'object' &&
        task !== null &&
        (task as { completed?: unknown }).completed === true,
    )
  )
}
