// The date line of a todo card: how it reads, and the conversions between a
// stored `datetime` and the card's date editor.

import {
  fieldToStoredDateTime,
  formatDateKey,
  formatTimeOfDay,
  normalizeTimeOfDay,
  parseLocalDateTime,
} from './datetime'
import { isRecurring, recurrenceText, type ScheduleFields } from './recurrence'
import type { TodoRecord } from './types'

/**
 * "每日 09:30:00", "周三 09:30:00", "工作日 09:30:00", "每2天 09:30:00",
 * "每月最后一天 09:30:00", "每年3月5日 09:30:00 至2027-12-31"… or the stored date-time.
 */
export function dateText(card: ScheduleFields): string {
  if (!isRecurring(card)) return card.datetime
  const rule = recurrenceText(card)
  const end = rule.indexOf(' 至')
  // The time goes before the end date, which reads last.
  return end < 0
    ? `${rule} ${card.datetime}`
    : `${rule.slice(0, end)} ${card.datetime}${rule.slice(end)}`
}

/**
 * A "normal" card's stored "YYYY-MM-DD HH:MM[:SS]" as the date-and-time
 * field's "YYYY-MM-DDTHH:MM:SS". Throws when there is no time part.
 */
export function storedToFieldValue(datetime: string): string {
  // The field takes only zero-padded parts: a hand-written "9:05" would
  // open it empty and then be saved empty.
  const readable = datetime.includes(' ') ? parseLocalDateTime(datetime) : null
  if (readable) return `${formatDateKey(readable)}T${formatTimeOfDay(readable)}`
  const blank = datetime.indexOf(' ')
  if (blank < 0) throw new Error(`没有时间部分：${datetime}`)
  const [hour, minute, second = '00'] = datetime.slice(blank + 1).split(':')
  return `${datetime.slice(0, blank)}T${hour}:${minute}:${second}`
}

/** The value the date editor opens with. */
export function editorValueOf(card: Pick<TodoRecord, 'type' | 'datetime'>): string {
  // A time field shows nothing for "9:05"; give it "09:05:00".
  if (card.type !== 'normal') return normalizeTimeOfDay(card.datetime)
  try {
    return storedToFieldValue(card.datetime)
  } catch (error) {
    console.error('日期格式转换失败', error)
    return ''
  }
}

/** The `datetime` the date editor commits; an unreadable date-time becomes empty. */
export function storedValueOf(card: Pick<TodoRecord, 'type'>, draft: string): string {
  // Time fields may drop zero seconds; write them out as stored times do.
  if (card.type !== 'normal') return normalizeTimeOfDay(draft)
  const stored = fieldToStoredDateTime(draft)
  if (stored === null) {
    console.error('日期格式转换失败', new Error(`无效的日期时间：${draft}`))
    return ''
  }
  return stored
}
