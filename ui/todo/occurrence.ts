// Which reminders are due at one tick of the reminder checker. Pure: the
// caller passes the clock, the cards and the reminder points.
//
// A reminder point of lead time L > 0 matches when the whole seconds left
// until a due instant, floor((due − now) / 1000), are above 0 and at most
// L + 2. So it matches from 2 to 3 seconds before its exact instant until the
// occurrence itself, and a reminder instant that no tick saw (the card was
// made inside the lead window, the machine slept, the app was not running) is
// caught up at the first tick that sees it; the caller's log of raised
// reminders keeps each one to a single raise.
//
// The point of lead time 0 is the due moment itself: it matches from the due
// instant on, never before, and for DUE_GRACE_MS after it, so that a due
// moment passed while the machine slept or before the app started is still
// raised, as overdue, while it can be acted on.
//
// A "normal" card has one due instant. A recurring card has one per due
// day, and every occurrence within a window matches, so a daily card at 00:30
// is reminded one hour ahead at 23:29:57 the evening before, and every day's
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
import { isDueOnDay, isRecurring, type ScheduleFields } from './recurrence'
import { calendarDay, type CalendarDay } from './schedule'

const MATCH_TOLERANCE_S = 2
/**
 * How long after its due moment a missed due-time reminder is still raised.
 * Half an hour covers a short suspend or an app started a little late, while
 * the occurrence can still be acted on; an alarm for something due hours ago
 * would only be noise, and the todo page shows it anyway.
 */
export const DUE_GRACE_MS = 30 * 60 * 1000
/** Raised within this time after the due moment, a due-time reminder is on time. */
const DUE_ON_TIME_MS = 60 * 1000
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

/** The due instants one reminder point matches at one moment. */
export interface DueWindow {
  /** The lead time in seconds, as configured; 0 is the due moment. */
  time: number
  /** Due instants in [startMs, endMs) match. */
  startMs: number
  endMs: number
  /** Due instants from here on are met on time rather than caught up. */
  onTimeMs: number
}

interface LeadWindow extends DueWindow {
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
  /** Whole seconds left until `due`: at least 1 for a lead time, 0 or less at the due moment. */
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

/** A number of seconds from a stored reminder point; NaN when it holds none. */
export function pointSeconds(entry: unknown): number {
  if (entry === null || typeof entry !== 'object') return NaN
  const { time, enabled } = entry as ReminderTimeEntry
  const seconds = leadSeconds(time)
  // A reminder after the due time would be a late one: negative lead
  // times never fire.
  if (!enabled || !Number.isFinite(seconds) || seconds < 0) return NaN
  return seconds
}

/**
 * How long before a due instant (ms) a reminder of `seconds` lead time first
 * matches: from the first tick at which ⌊L + 2⌋ whole seconds are left for a
 * lead time, from the instant itself for the due moment.
 */
export function matchOffsetMs(seconds: number): number {
  return seconds === 0 ? 0 : (Math.floor(seconds + MATCH_TOLERANCE_S) + 1) * 1000 - 1
}

/** The due instants a reminder point of `seconds` matches at `nowMs`. */
export function matchingWindow(seconds: number, nowMs: number): DueWindow {
  if (seconds === 0) {
    return {
      time: 0,
      startMs: nowMs - DUE_GRACE_MS + 1,
      endMs: nowMs + 1,
      onTimeMs: nowMs - DUE_ON_TIME_MS,
    }
  }
  const onTime = Math.max(1, Math.ceil(seconds - MATCH_TOLERANCE_S))
  const most = Math.floor(seconds + MATCH_TOLERANCE_S)
  return {
    time: seconds,
    startMs: nowMs + 1000,
    endMs: nowMs + (most + 1) * 1000,
    onTimeMs: nowMs + onTime * 1000,
  }
}

/** A plan over the given windows, with the local days each one touches. */
export function planWindows(nowMs: number, windows: readonly DueWindow[]): TickPlan {
  const leads: LeadWindow[] = []
  let firstDayKey = ''
  let lastDayKey = ''
  for (const window of windows) {
    const { startMs, endMs, onTimeMs } = window
    if (endMs <= startMs) continue
    const days = new Map<string, PlannedDay>()
    if (endMs - startMs <= CATCH_UP_DAYS * DAY_MS) {
      addDaysBetween(days, startMs, endMs - 1)
    } else {
      addDaysBetween(days, startMs, startMs + CATCH_UP_DAYS * DAY_MS)
      addDaysBetween(days, Math.max(onTimeMs, startMs), endMs - 1)
    }
    const planned = [...days.values()]
    const first = planned[0].key
    const last = planned[planned.length - 1].key
    if (firstDayKey === '' || first < firstDayKey) firstDayKey = first
    if (last > lastDayKey) lastDayKey = last
    leads.push({ ...window, days: planned })
  }
  return { nowMs, leads, firstDayKey, lastDayKey }
}

/** Works out, once per tick, the due-instant window of every enabled reminder point. */
export function planTick(reminderTimes: unknown, now: Date): TickPlan {
  const nowMs = now.getTime()
  const windows: DueWindow[] = []
  if (Array.isArray(reminderTimes)) {
    for (const entry of reminderTimes as unknown[]) {
      const seconds = pointSeconds(entry)
      if (!Number.isNaN(seconds)) windows.push(matchingWindow(seconds, nowMs))
    }
  }
  return planWindows(nowMs, windows)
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
    // Whole seconds either way: a due moment 0.4 s ago is 0 s late, not 1.
    secondsLeft:
      due > plan.nowMs
        ? Math.floor((due - plan.nowMs) / 1000)
        : 0 - Math.floor((plan.nowMs - due) / 1000),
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

/** The line of a due-time reminder raised `secondsLate` whole seconds after the due moment. */
export function overdueDescription(secondsLate: number): string {
  const minutes = Math.floor(secondsLate / 60)
  return minutes < 1 ? OVERDUE_TEXT : `已逾期${minutes}分钟`
}

/**
 * The popup's second line for a reminder raised `secondsLeft` whole seconds
 * before its occurrence: the configured lead time when it is raised on time,
 * otherwise the time that is really left. At the due moment: 已到期, or how
 * long ago it was when it is raised late.
 */
export function matchDescription(
  match: Pick<ReminderMatch, 'time' | 'secondsLeft' | 'onTime'>,
): string {
  if (match.time === 0) return match.onTime ? OVERDUE_TEXT : overdueDescription(-match.secondsLeft)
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
