// The date line of a todo card: how it reads, and the conversions between a
// stored `datetime` and the card's date editor.

import {
  fieldToStoredDateTime,
  formatDateKey,
  formatTimeOfDay,
  normalizeTimeOfDay,
  parseLocalDateTime,
} from './datetime'
import { WEEKDAY_LABELS, WORKDAYS, type TodoRecord } from './types'

function weekdaysText(card: Pick<TodoRecord, 'dayOfWeek' | 'weekdays'>): string {
  const days = Array.isArray(card.weekdays) ? card.weekdays : []
  if (days.length === 0) return `周${WEEKDAY_LABELS[card.dayOfWeek ?? 0] ?? ''}`
  if (days.length === WORKDAYS.length && WORKDAYS.every((day) => days.includes(day)))
    return '工作日'
  // Monday first, as the week is shown everywhere else.
  const ordered = [...days].sort((a, b) => ((a + 6) % 7) - ((b + 6) % 7))
  return `周${ordered.map((day) => WEEKDAY_LABELS[day] ?? '').join('、')}`
}

/** "每日 09:30:00", "周三 09:30:00", "工作日 09:30:00", "周一、三 09:30:00", "每月15号 09:30:00", or the stored date-time. */
export function dateText(
  card: Pick<TodoRecord, 'type' | 'datetime' | 'dayOfWeek' | 'dayOfMonth' | 'weekdays'>,
): string {
  switch (card.type) {
    case 'day':
      return `每日 ${card.datetime}`
    case 'week':
      return `${weekdaysText(card)} ${card.datetime}`
    case 'month':
      return `每月${card.dayOfMonth ?? 1}号 ${card.datetime}`
    default:
      return card.datetime
  }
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
