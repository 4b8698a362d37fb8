// The create dialog's form: its initial state, the reset on a type change,
// validation and the result record. Pure: the caller passes the clock.

import {
  fieldToStoredDateTime,
  formatClockTime,
  formatDateTimeField,
  normalizeTimeOfDay,
} from './datetime'
import { WORKDAYS, type ReminderChoice, type TodoDraft, type TodoType } from './types'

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
  /** The time field of "week" and "month". */
  timeValue: string
  /** "0" (Sunday) … "6", or "workdays" (Monday to Friday). */
  weekday: string
  /** A recurring card's optional last date, YYYY-MM-DD; empty for none. */
  endDate: string
  /** The day-of-month field; a number field may hand over a number or text. */
  day: string | number
  tasks: DialogTaskRow[]
  reminder: ReminderChoice
}

let nextRowKey = 0

export function emptyTaskRow(): DialogTaskRow {
  nextRowKey += 1
  return { key: nextRowKey, content: '', completed: false }
}

export function initialDialogForm(now: Date): DialogForm {
  return {
    title: '',
    type: 'normal',
    datetimeValue: formatDateTimeField(now),
    timeValue: formatClockTime(now),
    weekday: String(now.getDay()),
    day: String(now.getDate()),
    endDate: '',
    tasks: [emptyTaskRow()],
    reminder: 'default',
  }
}

/** The date and time fields after switching to `type`: all back to now. */
export function fieldsForType(type: TodoType, now: Date): Partial<DialogForm> {
  if (type === 'normal') {
    const { datetimeValue, timeValue, weekday, day } = initialDialogForm(now)
    return { datetimeValue, timeValue, weekday, day }
  }
  const time = formatClockTime(now)
  const fields = { datetimeValue: time, timeValue: time }
  if (type === 'week') return { ...fields, weekday: String(now.getDay()) }
  if (type === 'month') return { ...fields, day: String(now.getDate()) }
  return fields
}

/** The weekday list's entry for Monday to Friday. */
export const WORKDAYS_VALUE = 'workdays'

export const WEEKDAY_MISSING = '请选择每周待办的星期'
export const DAY_OF_MONTH_INVALID = '请输入每月待办的日期（1-31号）'

// A recurring card without its day would never be due.
function recurrenceComplaint(form: DialogForm): string | null {
  if (form.type === 'week') {
    if (form.weekday === WORKDAYS_VALUE) return null
    const weekday = /^[0-6]$/.test(form.weekday.trim()) ? Number(form.weekday) : NaN
    return Number.isInteger(weekday) ? null : WEEKDAY_MISSING
  }
  if (form.type === 'month') {
    const day = dayNumber(form.day)
    return day !== null && day >= 1 && day <= 31 ? null : DAY_OF_MONTH_INVALID
  }
  return null
}

/** The first complaint about the form, in the order of its fields, or null when it can be submitted. */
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
  return draft
}

function scheduleDraft(form: DialogForm): TodoDraft {
  const title = form.title
  const tasks = form.tasks.map((task) => ({ content: task.content, completed: task.completed }))
  const type = form.type
  switch (type) {
    case 'week':
      if (form.weekday === WORKDAYS_VALUE) {
        const datetime = normalizeTimeOfDay(form.timeValue)
        return { title, tasks, datetime, type, dayOfWeek: 1, weekdays: [...WORKDAYS] }
      }
      return {
        title,
        tasks,
        datetime: normalizeTimeOfDay(form.timeValue),
        type,
        dayOfWeek: Number.parseInt(form.weekday, 10),
      }
    case 'month':
      return {
        title,
        tasks,
        datetime: normalizeTimeOfDay(form.timeValue),
        type,
        dayOfMonth: dayNumber(form.day),
      }
    case 'day':
      return { title, tasks, datetime: normalizeTimeOfDay(form.datetimeValue), type }
    default:
      return { title, tasks, datetime: fieldToStoredDateTime(form.datetimeValue) ?? '', type }
  }
}
