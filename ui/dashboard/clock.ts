// The texts of the dashboard clock, from one reading of the local time.

import { safeBackground } from '../shared/cssValues'
import { dateText, localDateParts, localTimeParts, timeText } from '../shared/dateFormat'

export const WEEKDAY_NAMES: readonly string[] = [
  '星期日',
  '星期一',
  '星期二',
  '星期三',
  '星期四',
  '星期五',
  '星期六',
]

export const DEFAULT_CLOCK_BACKGROUND =
  'linear-gradient(135deg, #ff6b6b, #a866ee, #5b7fff, #33d9b2)'

/** "09:05:03": 24-hour local time. */
export function clockTimeText(now: Date): string {
  return timeText(localTimeParts(now))
}

/** "2025-06-15": local date. */
export function clockDateText(now: Date): string {
  return dateText(localDateParts(now))
}

/** "星期日" … "星期六" by the local weekday. */
export function weekdayText(now: Date): string {
  return WEEKDAY_NAMES[now.getDay()]
}

/** The stored setting when it is a colour or a gradient of colours, else the default gradient. */
export function clockBackground(setting: unknown): string {
  return safeBackground(setting, DEFAULT_CLOCK_BACKGROUND)
}
