// The quick-add line of the todo page: one line of plain Chinese
// ("明天下午3点 开会", "每周一 9点 例会", "每两周周三 复盘", "每月最后一天 对账",
// "周五前 交报告") read into a
// date, a time, a repeat and the title that is left. Pure: the caller passes
// the clock. Every phrase it understood is a chip the user can drop; a
// dropped phrase is read as part of the title.

import { dateText, hourMinuteText, timeText } from '../shared/dateFormat'
import { daysInMonth, formatDateKey, type LocalDate, type TimeOfDay } from './datetime'
import { LAST_DAY_OF_MONTH } from './recurrence'
import { WEEKDAY_LABELS, WORKDAYS, type TodoDraft } from './types'

export type QuickAddChipKind = 'date' | 'time' | 'repeat'

/** `interval`: every N days, weeks or months (1: every one). */
export type QuickAddRepeat =
  | { type: 'day'; interval: number }
  /** Monday first. */
  | { type: 'week'; weekdays: number[]; interval: number }
  /** 1 to 31, or −1 for the last day of the month. */
  | { type: 'month'; dayOfMonth: number; interval: number }
  | { type: 'year'; month: number; dayOfMonth: number }
  | { type: 'workdays' }

export interface QuickAddChip {
  kind: QuickAddChipKind
  label: string
  /** The phrase's place in the line: [start, end). */
  start: number
  end: number
}

export interface QuickAddParse {
  title: string
  date: LocalDate | null
  time: TimeOfDay | null
  repeat: QuickAddRepeat | null
  /** "周五前": the date (or time) is when it must be done. */
  deadline: boolean
  chips: QuickAddChip[]
}

const NUMBER = '(\\d{1,2}|[零〇一二两三四五六七八九十]{1,3})'
const WEEKDAY = '([一二三四五六日天1-7])'
const WEEK_WORD = '(?:周|星期|礼拜)'
const PERIOD = '(凌晨|早上|早晨|清晨|上午|中午|下午|傍晚|晚上|夜里|夜间)'

// Sticky: each is tried at the scanner's position only.
const WORKDAYS_REPEAT = /(?:每个?)?工作日/y
// "每天", "每两天"
const DAY_REPEAT = new RegExp(`每${NUMBER}?(?:天|日)`, 'y')
// "每周一", "每周一三五", "每周二、四", "每两周周一", "每2周的周一"; further
// weekdays are Chinese numerals only, so "每周一3点" keeps its time.
const WEEK_REPEAT = new RegExp(
  `每${NUMBER}?个?${WEEK_WORD}(?:的)?${WEEK_WORD}?${WEEKDAY}((?:[、，,和及]?${WEEK_WORD}?[一二三四五六日])*)`,
  'y',
)
// "每月15号", "每个月最后一天", "每3个月1号"
const MONTH_REPEAT = new RegExp(
  `每${NUMBER}?个?月(?:的)?(?:(最后一天|月底)|${NUMBER}(?:号|日))`,
  'y',
)
// "每年3月5日"
const YEAR_REPEAT = new RegExp(`每年${NUMBER}月${NUMBER}(?:号|日)`, 'y')
const ISO_DATE = /(\d{4})-(\d{1,2})-(\d{1,2})/y
const MONTH_DAY = new RegExp(`(?:(\\d{4})年)?${NUMBER}月${NUMBER}(?:日|号)`, 'y')
const RELATIVE_DAY = /(大后天|后天|明天|明日|今天|今日)|([今明])(?=[早晚])/y
const WEEKDAY_DATE = new RegExp(`(下下个?|下个?|这个?|本)?${WEEK_WORD}${WEEKDAY}`, 'y')
// "1号线", "3号楼" are no dates.
const DAY_OF_MONTH = new RegExp(`${NUMBER}(?:号|日)(?![线楼房机位院床门])`, 'y')
const CLOCK = new RegExp(
  `(?:${PERIOD}|([早晚]))?\\s*(?:(\\d{1,2})[:：](\\d{2})|${NUMBER}[点时](?:(半)|(一刻)|(三刻)|${NUMBER}分?)?)`,
  'y',
)
const PERIOD_ALONE = new RegExp(PERIOD, 'y')
const DEADLINE = /\s*(?:之前|以前|前)/y

const PERIOD_HOURS: Readonly<Record<string, number>> = {
  凌晨: 5,
  早上: 8,
  早晨: 8,
  清晨: 7,
  早: 8,
  上午: 9,
  中午: 12,
  下午: 15,
  傍晚: 18,
  晚上: 20,
  晚: 20,
  夜里: 22,
  夜间: 22,
}

/** "3", "十五", "二十一", "两" → the number; null when it is none. */
export function readNumber(text: string): number | null {
  if (/^\d+$/.test(text)) return Number(text)
  const digits: Record<string, number> = {
    零: 0,
    〇: 0,
    一: 1,
    二: 2,
    两: 2,
    三: 3,
    四: 4,
    五: 5,
    六: 6,
    七: 7,
    八: 8,
    九: 9,
  }
  const ten = text.indexOf('十')
  if (ten < 0) return text.length === 1 && text in digits ? digits[text] : null
  const tens = ten === 0 ? 1 : digits[text.slice(0, ten)]
  const onesText = text.slice(ten + 1)
  const ones = onesText === '' ? 0 : digits[onesText]
  if (tens === undefined || ones === undefined || text.slice(0, ten).length > 1) return null
  if (onesText.length > 1) return null
  return tens * 10 + ones
}

function weekdayNumber(text: string): number {
  if (text === '日' || text === '天' || text === '7') return 0
  return /\d/.test(text) ? Number(text) : '一二三四五六'.indexOf(text) + 1
}

function dateOf(day: Date): LocalDate {
  return { year: day.getFullYear(), month: day.getMonth() + 1, day: day.getDate() }
}

function addDays(now: Date, days: number): LocalDate {
  return dateOf(new Date(now.getFullYear(), now.getMonth(), now.getDate() + days))
}

function compareDates(a: LocalDate, b: LocalDate): number {
  return a.year - b.year || a.month - b.month || a.day - b.day
}

/** The next date (today included) whose day of the month is `day`. */
function nextDayOfMonth(now: Date, day: number): LocalDate | null {
  if (day < 1 || day > 31) return null
  const today = dateOf(now)
  let { year, month } = today
  for (let i = 0; i < 13; i += 1) {
    if (day <= daysInMonth(year, month) && (i > 0 || day >= today.day)) return { year, month, day }
    month += 1
    if (month > 12) {
      month = 1
      year += 1
    }
  }
  return null
}

interface Token<T> {
  value: T
  end: number
}

function matchAt(pattern: RegExp, text: string, at: number): RegExpExecArray | null {
  pattern.lastIndex = at
  return pattern.exec(text)
}

/** An every-N count: absent is 1; null when it is no count. */
function intervalFrom(text: string | undefined): number | null {
  if (text === undefined) return 1
  const count = readNumber(text)
  return count !== null && count >= 1 && count <= 99 ? count : null
}

// Monday first, as the week is shown everywhere else.
function mondayFirst(days: Iterable<number>): number[] {
  return [...new Set(days)].sort((a, b) => ((a + 6) % 7) - ((b + 6) % 7))
}

function readRepeat(text: string, at: number): Token<QuickAddRepeat> | null {
  let match = matchAt(WORKDAYS_REPEAT, text, at)
  if (match) return { value: { type: 'workdays' }, end: at + match[0].length }
  match = matchAt(DAY_REPEAT, text, at)
  if (match) {
    const interval = intervalFrom(match[1])
    return interval === null
      ? null
      : { value: { type: 'day', interval }, end: at + match[0].length }
  }
  match = matchAt(WEEK_REPEAT, text, at)
  if (match) {
    const interval = intervalFrom(match[1])
    if (interval === null) return null
    const more = [...match[3]].filter((char) => '一二三四五六日'.includes(char))
    const weekdays = mondayFirst([match[2], ...more].map(weekdayNumber))
    return { value: { type: 'week', weekdays, interval }, end: at + match[0].length }
  }
  match = matchAt(MONTH_REPEAT, text, at)
  if (match) {
    const interval = intervalFrom(match[1])
    const day = match[2] !== undefined ? LAST_DAY_OF_MONTH : readNumber(match[3])
    if (interval === null || day === null) return null
    if (day !== LAST_DAY_OF_MONTH && (day < 1 || day > 31)) return null
    return { value: { type: 'month', dayOfMonth: day, interval }, end: at + match[0].length }
  }
  match = matchAt(YEAR_REPEAT, text, at)
  if (match) {
    const month = readNumber(match[1])
    const day = readNumber(match[2])
    if (month === null || day === null || month < 1 || month > 12 || day < 1) return null
    // 29 February is kept: such a card is due in leap years.
    if (day > daysInMonth(2000, month)) return null
    return { value: { type: 'year', month, dayOfMonth: day }, end: at + match[0].length }
  }
  return null
}

interface DateToken {
  date: LocalDate
  /** "今晚", "明早": the part of the day the date already names. */
  period?: string
}

function readDate(text: string, at: number, now: Date): Token<DateToken> | null {
  const today = dateOf(now)
  let match = matchAt(ISO_DATE, text, at)
  if (match) {
    const date = { year: Number(match[1]), month: Number(match[2]), day: Number(match[3]) }
    if (date.month < 1 || date.month > 12 || date.day < 1) return null
    if (date.day > daysInMonth(date.year, date.month)) return null
    return { value: { date }, end: at + match[0].length }
  }
  match = matchAt(MONTH_DAY, text, at)
  if (match) {
    const month = readNumber(match[2])
    const day = readNumber(match[3])
    if (month === null || day === null || month < 1 || month > 12 || day < 1) return null
    let year = match[1] === undefined ? today.year : Number(match[1])
    if (day > daysInMonth(year, month)) return null
    // A date already past this year means next year's, unless a year was written.
    if (match[1] === undefined && compareDates({ year, month, day }, today) < 0) {
      year += 1
      if (day > daysInMonth(year, month)) return null
    }
    return { value: { date: { year, month, day } }, end: at + match[0].length }
  }
  match = matchAt(RELATIVE_DAY, text, at)
  if (match) {
    const end = at + match[0].length
    if (match[2] !== undefined) {
      const period = text[end]
      return { value: { date: addDays(now, match[2] === '今' ? 0 : 1), period }, end: end + 1 }
    }
    const offsets: Record<string, number> = {
      今天: 0,
      今日: 0,
      明天: 1,
      明日: 1,
      后天: 2,
      大后天: 3,
    }
    return { value: { date: addDays(now, offsets[match[1]]) }, end }
  }
  match = matchAt(WEEKDAY_DATE, text, at)
  if (match) {
    const weekday = weekdayNumber(match[2])
    const end = at + match[0].length
    const prefix = match[1] ?? ''
    if (prefix === '') {
      // "周一" on a Wednesday: the coming Monday.
      return { value: { date: addDays(now, (weekday - now.getDay() + 7) % 7) }, end }
    }
    // Weeks start on Monday: "下周日" is the Sunday after next Monday.
    const sinceMonday = (now.getDay() + 6) % 7
    const dayInWeek = (weekday + 6) % 7
    const weeks = prefix.startsWith('下下') ? 2 : prefix.startsWith('下') ? 1 : 0
    return { value: { date: addDays(now, weeks * 7 - sinceMonday + dayInWeek) }, end }
  }
  match = matchAt(DAY_OF_MONTH, text, at)
  if (match) {
    const day = readNumber(match[1])
    const date = day === null ? null : nextDayOfMonth(now, day)
    return date ? { value: { date }, end: at + match[0].length } : null
  }
  return null
}

/** The hour as the part of the day reads it: "下午3点" is 15, "晚上12点" the day's last hour. */
function hourInPeriod(hour: number, period: string | undefined): number {
  switch (period) {
    case undefined:
      // "3点 开会" is an afternoon meeting; early hours need "凌晨" or "早上".
      return hour >= 1 && hour <= 6 ? hour + 12 : hour
    case '凌晨':
      return hour === 12 ? 0 : hour
    case '中午':
      return hour <= 2 ? hour + 12 : hour
    case '下午':
    case '傍晚':
    case '晚上':
    case '晚':
    case '夜里':
    case '夜间':
      return hour < 12 ? hour + 12 : hour
    default:
      return hour
  }
}

function readTime(text: string, at: number, datePeriod?: string): Token<TimeOfDay> | null {
  const match = matchAt(CLOCK, text, at)
  if (match) {
    const period = match[1] ?? match[2] ?? datePeriod
    let hour: number | null
    let minute: number | null
    if (match[3] !== undefined) {
      hour = Number(match[3])
      minute = Number(match[4])
      // "15:30" is read as written; "下午3:30" moves to the afternoon.
      if (period !== undefined) hour = hourInPeriod(hour, period)
    } else {
      hour = readNumber(match[5])
      minute = match[6] ? 30 : match[7] ? 15 : match[8] ? 45 : match[9] ? readNumber(match[9]) : 0
      if (hour !== null) hour = hourInPeriod(hour, period)
    }
    if (hour === null || minute === null || minute > 59) return null
    if (hour === 24 && minute === 0) hour = 0
    if (hour > 24) return null
    // "晚上12点": midnight tonight, kept on the same day.
    if (hour === 24)
      return { value: { hour: 23, minute: 59, second: 0 }, end: at + match[0].length }
    if (hour > 23) return null
    return { value: { hour, minute, second: 0 }, end: at + match[0].length }
  }
  const alone = matchAt(PERIOD_ALONE, text, at)
  if (alone) {
    return {
      value: { hour: PERIOD_HOURS[alone[1]], minute: 0, second: 0 },
      end: at + alone[0].length,
    }
  }
  return null
}

function dateLabel(date: LocalDate, now: Date): string {
  const weekday = new Date(date.year, date.month - 1, date.day).getDay()
  const year = date.year === now.getFullYear() ? '' : `${date.year}年`
  return `${year}${date.month}月${date.day}日 周${WEEKDAY_LABELS[weekday]}`
}

function weekdaysLabel(days: readonly number[]): string {
  return `周${days.map((day) => WEEKDAY_LABELS[day]).join('、')}`
}

function repeatLabel(repeat: QuickAddRepeat): string {
  switch (repeat.type) {
    case 'day':
      return repeat.interval > 1 ? `每${repeat.interval}天` : '每天'
    case 'week':
      return repeat.interval > 1
        ? `每${repeat.interval}周的${weekdaysLabel(repeat.weekdays)}`
        : `每${weekdaysLabel(repeat.weekdays)}`
    case 'month': {
      const day = repeat.dayOfMonth === LAST_DAY_OF_MONTH ? '最后一天' : `${repeat.dayOfMonth}号`
      return `${repeat.interval > 1 ? `每${repeat.interval}个月` : '每月'}${day}`
    }
    case 'year':
      return `每年${repeat.month}月${repeat.dayOfMonth}日`
    case 'workdays':
      return '工作日（周一至周五）'
  }
}

/** Collapses the blanks and separators left where phrases were taken out. */
function tidyTitle(text: string): string {
  return text
    .replace(/\s+/g, ' ')
    .replace(/^[\s，,、：:；;。]+|[\s，,、：:；;]+$/g, '')
    .trim()
}

/**
 * Reads one quick-add line. The first phrase of each kind counts; later ones
 * stay in the title. Kinds in `dropped` are not read at all.
 */
export function parseQuickAdd(
  text: string,
  now: Date,
  dropped: ReadonlySet<QuickAddChipKind> = new Set(),
): QuickAddParse {
  const result: QuickAddParse = {
    title: '',
    date: null,
    time: null,
    repeat: null,
    deadline: false,
    chips: [],
  }
  let title = ''
  let datePeriod: string | undefined
  let at = 0
  while (at < text.length) {
    if (result.repeat === null && !dropped.has('repeat')) {
      const repeat = readRepeat(text, at)
      if (repeat) {
        result.repeat = repeat.value
        result.chips.push({
          kind: 'repeat',
          label: repeatLabel(repeat.value),
          start: at,
          end: repeat.end,
        })
        at = repeat.end
        continue
      }
    }
    if (result.date === null && result.repeat === null && !dropped.has('date')) {
      const date = readDate(text, at, now)
      if (date) {
        result.date = date.value.date
        datePeriod = date.value.period
        let end = date.end
        const deadline = matchAt(DEADLINE, text, end)
        if (deadline) {
          result.deadline = true
          end += deadline[0].length
        }
        result.chips.push({ kind: 'date', label: '', start: at, end })
        at = end
        continue
      }
    }
    if (result.time === null && !dropped.has('time')) {
      const time = readTime(text, at, datePeriod)
      if (time) {
        result.time = time.value
        let end = time.end
        const deadline = matchAt(DEADLINE, text, end)
        if (deadline) {
          result.deadline = true
          end += deadline[0].length
        }
        result.chips.push({ kind: 'time', label: hourMinuteText(time.value), start: at, end })
        at = end
        continue
      }
    }
    title += text[at]
    at += 1
  }
  // "今晚" without a clock still names the evening.
  if (result.time === null && datePeriod !== undefined && !dropped.has('time')) {
    result.time = { hour: PERIOD_HOURS[datePeriod], minute: 0, second: 0 }
  }
  for (const chip of result.chips) {
    if (chip.kind === 'date' && result.date) {
      chip.label = `${result.deadline ? '截止 ' : ''}${dateLabel(result.date, now)}`
    }
  }
  result.title = tidyTitle(title)
  return result
}

// A date without a time: the morning, or for "…前" the end of the working
// day; a time already past today moves on to a later default.
const DEFAULT_TIMES: readonly TimeOfDay[] = [
  { hour: 9, minute: 0, second: 0 },
  { hour: 18, minute: 0, second: 0 },
  { hour: 23, minute: 59, second: 0 },
]

function isPast(date: LocalDate, time: TimeOfDay, now: Date): boolean {
  const moment = new Date(date.year, date.month - 1, date.day, time.hour, time.minute, time.second)
  return moment.getTime() <= now.getTime()
}

/** The due moment of a card that does not repeat. */
export function dueMoment(parse: QuickAddParse, now: Date): { date: LocalDate; time: TimeOfDay } {
  if (parse.date === null && parse.time === null) {
    // Nothing said: due now, as the full dialog would make it.
    return {
      date: dateOf(now),
      time: { hour: now.getHours(), minute: now.getMinutes(), second: now.getSeconds() },
    }
  }
  if (parse.date === null && parse.time !== null) {
    // A time alone is the next such time: today's, or tomorrow's once it has passed.
    const today = dateOf(now)
    return { date: isPast(today, parse.time, now) ? addDays(now, 1) : today, time: parse.time }
  }
  const date = parse.date as LocalDate
  if (parse.time !== null) return { date, time: parse.time }
  const defaults = parse.deadline ? DEFAULT_TIMES.slice(1) : DEFAULT_TIMES
  const time = defaults.find((entry) => !isPast(date, entry, now)) ?? defaults[0]
  return { date, time }
}

const REPEAT_DEFAULT_TIME: TimeOfDay = { hour: 9, minute: 0, second: 0 }
export const TITLE_LIMIT = 16

/** Why the line cannot become a card yet, or null. */
export function quickAddComplaint(parse: QuickAddParse): string | null {
  if (parse.title === '') return '请输入待办标题'
  if (parse.title.length > TITLE_LIMIT)
    return `标题不能超过${TITLE_LIMIT}个字符（现在${parse.title.length}个）`
  return null
}

/**
 * The card the line makes, as the dialog would hand it over. The title becomes the first task when
 * `firstTaskIsTitle` is on; otherwise the card starts without tasks.
 */
export function quickAddDrafts(
  parse: QuickAddParse,
  now: Date,
  firstTaskIsTitle: boolean,
): TodoDraft[] {
  const tasks = firstTaskIsTitle ? [{ content: parse.title, completed: false }] : []
  const draft = (fields: Omit<TodoDraft, 'title' | 'tasks'>): TodoDraft => ({
    title: parse.title,
    tasks: tasks.map((task) => ({ ...task })),
    ...fields,
  })
  const repeat = parse.repeat
  if (repeat === null) {
    const due = dueMoment(parse, now)
    return [draft({ datetime: `${dateText(due.date)} ${timeText(due.time)}`, type: 'normal' })]
  }
  const time = timeText(parse.time ?? REPEAT_DEFAULT_TIME)
  // As the dialog writes them: every N counted from today, when N > 1.
  const every = (interval: number): Pick<TodoDraft, 'interval' | 'startDate'> =>
    interval > 1 ? { interval, startDate: formatDateKey(dateOf(now)) } : {}
  switch (repeat.type) {
    case 'day':
      return [draft({ datetime: time, type: 'day', ...every(repeat.interval) })]
    case 'week': {
      const days = repeat.weekdays
      // One weekday is stored as it always was; several add the list.
      const weekdays = days.length > 1 ? { weekdays: [...days] } : {}
      return [
        draft({
          datetime: time,
          type: 'week',
          dayOfWeek: days[0],
          ...weekdays,
          ...every(repeat.interval),
        }),
      ]
    }
    case 'month':
      return [
        draft({
          datetime: time,
          type: 'month',
          dayOfMonth: repeat.dayOfMonth,
          ...every(repeat.interval),
        }),
      ]
    case 'year':
      return [
        draft({ datetime: time, type: 'year', dayOfMonth: repeat.dayOfMonth, month: repeat.month }),
      ]
    case 'workdays':
      // As the dialog makes it: one card on Monday to Friday.
      return [draft({ datetime: time, type: 'week', dayOfWeek: 1, weekdays: [...WORKDAYS] })]
  }
}

/** One line saying what Enter will make, e.g. "5月8日 周四 15:00 · 开会". */
export function quickAddSummary(parse: QuickAddParse, now: Date): string {
  if (parse.repeat !== null) {
    const time = hourMinuteText(parse.time ?? REPEAT_DEFAULT_TIME)
    return `${repeatLabel(parse.repeat)} ${time}`
  }
  const due = dueMoment(parse, now)
  return `${dateLabel(due.date, now)} ${hourMinuteText(due.time)}${parse.deadline ? ' 截止' : ''}`
}
