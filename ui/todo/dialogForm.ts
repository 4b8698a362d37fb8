// The create dialog's form: its initial state, the reset on a type change,
// validation and the result record. Pure: the caller passes the clock.

import { editorValueOf } from './cardDate'
import {
  daysInMonth,
  fieldToStoredDateTime,
  formatClockTime,
  formatDateKey,
  formatDateTimeField,
  localDateOf,
  normalizeTimeOfDay,
  parseLocalDateTime,
} from './datetime'
import { LAST_DAY_OF_MONTH, MAX_INTERVAL } from './recurrence'
import { reminderChoiceOf } from './reminderChoice'
import type { ReminderChoice, TodoDraft, TodoRecord, TodoType } from './types'

export interface DialogTaskRow {
  /** Only keys the row on screen; the result carries no ids. */
  key: number
  content: string
  completed: boolean
}

export interface DialogForm {
  title: string
  type: TodoType
  /** The date-and-time field of "normal", and the time field of "day". */
  datetimeValue: string
  /** The time field of "week", "month" and "year". */
  timeValue: string
  /** The weekdays of a "week" card, 0 = Sunday … 6 = Saturday. */
  weekdays: number[]
  /** The day-of-month field; a number field may hand over a number or text. */
  day: string | number
  /** "month": the last day of every month instead of the day field. */
  lastDay: boolean
  /** "year": the month, "1" … "12". */
  month: string
  /** Every N days, weeks or months; a number field may hand over a number or text. */
  interval: string | number
  /** Where the counting of N starts, YYYY-MM-DD; asked only when N is above 1. */
  startDate: string
  /** A recurring card's optional last date, YYYY-MM-DD; empty for none. */
  endDate: string
  tasks: DialogTaskRow[]
  reminder: ReminderChoice
}

let nextRowKey = 0

export function emptyTaskRow(): DialogTaskRow {
  nextRowKey += 1
  return { key: nextRowKey, content: '', completed: false }
}

function ruleFields(
  now: Date,
): Pick<DialogForm, 'weekdays' | 'day' | 'lastDay' | 'month' | 'interval' | 'startDate'> {
  return {
    weekdays: [now.getDay()],
    day: String(now.getDate()),
    lastDay: false,
    month: String(now.getMonth() + 1),
    interval: '1',
    startDate: formatDateKey(localDateOf(now)),
  }
}

export function initialDialogForm(now: Date): DialogForm {
  return {
    title: '',
    type: 'normal',
    datetimeValue: formatDateTimeField(now),
    timeValue: formatClockTime(now),
    ...ruleFields(now),
    endDate: '',
    tasks: [emptyTaskRow()],
    reminder: 'default',
  }
}

/** The date and time fields after switching to `type`: all back to now. */
export function fieldsForType(type: TodoType, now: Date): Partial<DialogForm> {
  if (type === 'normal') {
    const { datetimeValue, timeValue } = initialDialogForm(now)
    return { datetimeValue, timeValue, ...ruleFields(now) }
  }
  const time = formatClockTime(now)
  return { datetimeValue: time, timeValue: time, ...ruleFields(now) }
}

function validWeekday(value: unknown): value is number {
  return typeof value === 'number' && Number.isInteger(value) && value >= 0 && value <= 6
}

/** The edit dialog's form for a stored card: its rule, time and reminder choice. */
export function formFromCard(card: TodoRecord, now: Date): DialogForm {
  const form: DialogForm = { ...initialDialogForm(now), title: card.title, type: card.type }
  form.tasks = []
  form.reminder = reminderChoiceOf(card)
  if (card.type === 'normal') {
    form.datetimeValue = editorValueOf(card)
    return form
  }
  const time = normalizeTimeOfDay(typeof card.datetime === 'string' ? card.datetime : '')
  form.datetimeValue = time
  form.timeValue = time
  if (Array.isArray(card.weekdays) && card.weekdays.some(validWeekday)) {
    form.weekdays = card.weekdays.filter(validWeekday)
  } else if (validWeekday(card.dayOfWeek)) form.weekdays = [card.dayOfWeek]
  if (card.dayOfMonth === LAST_DAY_OF_MONTH) form.lastDay = true
  else if (typeof card.dayOfMonth === 'number') form.day = String(card.dayOfMonth)
  if (typeof card.month === 'number') form.month = String(card.month)
  if (typeof card.interval === 'number') form.interval = String(card.interval)
  if (typeof card.startDate === 'string' && card.startDate !== '') form.startDate = card.startDate
  if (typeof card.endDate === 'string') form.endDate = card.endDate
  return form
}

/** Monday first, as the week is shown everywhere else. */
export const WEEK_ORDER: readonly number[] = [1, 2, 3, 4, 5, 6, 0]

export const WEEKDAY_MISSING = '请选择每周待办的星期'
export const DAY_OF_MONTH_INVALID = '请输入每月待办的日期（1-31号）'
export const YEAR_DATE_INVALID = '请输入有效的每年日期'
export const INTERVAL_INVALID = '重复间隔须为1-99的整数'
export const START_DATE_MISSING = '请选择开始日期'
export const END_BEFORE_START = '结束日期不能早于开始日期'

function intervalNumber(form: DialogForm): number | null {
  const text = String(form.interval).trim()
  const value = /^\d+$/.test(text) ? Number(text) : NaN
  return Number.isInteger(value) && value >= 1 && value <= MAX_INTERVAL ? value : null
}

function hasInterval(type: TodoType): boolean {
  return type === 'day' || type === 'week' || type === 'month'
}

function validDate(value: string): boolean {
  return /^\d{4}-\d{2}-\d{2}$/.test(value) && parseLocalDateTime(value) !== null
}

// A recurring card without its day would never be due.
function recurrenceComplaint(form: DialogForm): string | null {
  if (form.type === 'week' && !form.weekdays.some(validWeekday)) return WEEKDAY_MISSING
  if (form.type === 'month' && !form.lastDay) {
    const day = dayNumber(form.day)
    if (day === null || day < 1 || day > 31) return DAY_OF_MONTH_INVALID
  }
  if (form.type === 'year') {
    const month = Number(form.month)
    const day = dayNumber(form.day)
    // 29 February is allowed: it comes in leap years.
    if (!(month >= 1 && month <= 12) || day === null || day < 1 || day > daysInMonth(2024, month)) {
      return YEAR_DATE_INVALID
    }
  }
  if (form.type === 'normal') return null
  if (hasInterval(form.type)) {
    const interval = intervalNumber(form)
    if (interval === null) return INTERVAL_INVALID
    if (interval > 1 && !validDate(form.startDate)) return START_DATE_MISSING
  }
  if (form.endDate !== '' && usesStartDate(form) && form.endDate < form.startDate) {
    return END_BEFORE_START
  }
  return null
}

function usesStartDate(form: DialogForm): boolean {
  return hasInterval(form.type) && (intervalNumber(form) ?? 1) > 1
}

/**
 * The first complaint about the form, in the order of its fields, or null
 * when it can be submitted. The edit dialog has no task rows to check.
 */
export function validateDialogForm(form: DialogForm): string | null {
  if (form.title.trim() === '') return '请输入待办标题'
  const recurrence = recurrenceComplaint(form)
  if (recurrence !== null) return recurrence
  const blank = form.tasks.findIndex((task) => task.content.trim() === '')
  return blank >= 0 ? `第${blank + 1}项任务内容不能为空` : null
}

// The integer part of the entry; an empty or non-numeric entry is no number.
function dayNumber(day: string | number): number | null {
  const value = typeof day === 'number' ? day : day.trim() === '' ? NaN : Number(day)
  return Number.isFinite(value) ? Math.trunc(value) : null
}

/** The dialog's result, members in the order the card stores them; the default reminder is left out. */
export function draftFromForm(form: DialogForm): TodoDraft {
  const draft = scheduleDraft(form)
  if (draft.type !== 'normal' && form.endDate !== '') draft.endDate = form.endDate
  if (form.reminder !== 'default') draft.reminder = form.reminder
  if (usesStartDate(form)) {
    draft.interval = intervalNumber(form) ?? 1
    draft.startDate = form.startDate
  }
  return draft
}

function scheduleDraft(form: DialogForm): TodoDraft {
  const title = form.title
  const tasks = form.tasks.map((task) => ({ content: task.content, completed: task.completed }))
  const type = form.type
  const time = normalizeTimeOfDay(form.timeValue)
  switch (type) {
    case 'week': {
      const days = WEEK_ORDER.filter((day) => form.weekdays.includes(day))
      // One weekday is stored as it always was; several add the list.
      if (days.length === 1) return { title, tasks, datetime: time, type, dayOfWeek: days[0] }
      return { title, tasks, datetime: time, type, dayOfWeek: days[0], weekdays: days }
    }
    case 'month':
      return {
        title,
        tasks,
        datetime: time,
        type,
        dayOfMonth: form.lastDay ? LAST_DAY_OF_MONTH : dayNumber(form.day),
      }
    case 'year':
      return {
        title,
        tasks,
        datetime: time,
        type,
        dayOfMonth: dayNumber(form.day),
        month: Number(form.month),
      }
    case 'day':
      return { title, tasks, datetime: normalizeTimeOfDay(form.datetimeValue), type }
    default:
      return { title, tasks, datetime: fieldToStoredDateTime(form.datetimeValue) ?? '', type }
  }
}
