// Reminder points are stored as seconds and edited as hours, minutes and
// seconds; a value beyond a field's range carries over into the next field.

export interface TimeParts {
  hours: number
  minutes: number
  seconds: number
}

export type TimeField = keyof TimeParts

export const NEW_REMINDER_SECONDS = 600

export const QUICK_TIMES: readonly { label: string; seconds: number }[] = [
  { label: ' 1小时 ', seconds: 3600 },
  { label: ' 30分钟 ', seconds: 1800 },
  { label: ' 3分钟 ', seconds: 180 },
]

export function splitTime(time: number): TimeParts {
  const hours = Math.floor(time / 3600)
  const afterHours = time - hours * 3600
  const minutes = Math.floor(afterHours / 60)
  return { hours, minutes, seconds: afterHours - minutes * 60 }
}

/**
 * The time after `field` was set to `text` while the other two fields show
 * what `time` gives. An empty field counts as 0.
 */
export function timeWithField(time: number, field: TimeField, text: string): number {
  const parts = splitTime(time)
  parts[field] = text.trim() === '' ? 0 : Number(text)
  return parts.hours * 3600 + parts.minutes * 60 + parts.seconds
}
