// Every date and time text the app writes or shows, from one padding rule:
// years in four digits, everything else in two. Calendar parts are plain
// numbers (month 1 to 12); readers of a Date choose local time or UTC here.

export interface DateParts {
  year: number
  /** 1 to 12. */
  month: number
  day: number
}

export interface TimeParts {
  hour: number
  minute: number
  second: number
}

/** `value` with leading zeros up to `width` digits. */
export function pad(value: number, width = 2): string {
  return String(value).padStart(width, '0')
}

/** YYYY-MM-DD, or with another separator ("YYYY/MM/DD"). */
export function dateText(date: DateParts, separator = '-'): string {
  return `${pad(date.year, 4)}${separator}${pad(date.month)}${separator}${pad(date.day)}`
}

/** HH:MM. */
export function hourMinuteText(time: Pick<TimeParts, 'hour' | 'minute'>): string {
  return `${pad(time.hour)}:${pad(time.minute)}`
}

/** HH:MM:SS. */
export function timeText(time: TimeParts): string {
  return `${hourMinuteText(time)}:${pad(time.second)}`
}

export function localDateParts(moment: Date): DateParts {
  return { year: moment.getFullYear(), month: moment.getMonth() + 1, day: moment.getDate() }
}

/** The calendar date in UTC, for dates stored as 00:00 UTC of the chosen day. */
export function utcDateParts(moment: Date): DateParts {
  return {
    year: moment.getUTCFullYear(),
    month: moment.getUTCMonth() + 1,
    day: moment.getUTCDate(),
  }
}

export function localTimeParts(moment: Date): TimeParts {
  return { hour: moment.getHours(), minute: moment.getMinutes(), second: moment.getSeconds() }
}

/** YYYY-MM-DD HH:MM:SS in local time. */
export function localDateTimeText(moment: Date): string {
  return `${dateText(localDateParts(moment))} ${timeText(localTimeParts(moment))}`
}
