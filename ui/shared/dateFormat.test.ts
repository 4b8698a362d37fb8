import { describe, expect, it } from 'vitest'
import {
  dateText,
  hourMinuteText,
  localDateTimeText,
  pad,
  timeText,
  utcDateParts,
} from './dateFormat'

describe('date and time texts', () => {
  it.each([
    [7, 2, '07'],
    [12, 2, '12'],
    [123, 2, '123'],
    [5, 4, '0005'],
    [2025, 4, '2025'],
  ])('pad(%i, %i) is %s', (value, width, text) => {
    expect(pad(value, width)).toBe(text)
  })

  it('pads every part of dates and times', () => {
    expect(dateText({ year: 2025, month: 6, day: 5 })).toBe('2025-06-05')
    expect(dateText({ year: 33, month: 12, day: 31 })).toBe('0033-12-31')
    expect(dateText({ year: 2025, month: 6, day: 5 }, '/')).toBe('2025/06/05')
    expect(hourMinuteText({ hour: 9, minute: 5 })).toBe('09:05')
    expect(timeText({ hour: 0, minute: 0, second: 7 })).toBe('00:00:07')
    expect(localDateTimeText(new Date(2026, 11, 4, 7, 3, 2))).toBe('2026-12-04 07:03:02')
  })

  it('reads a stored 00:00 UTC date as that day in any zone', () => {
    expect(dateText(utcDateParts(new Date(Date.UTC(2025, 0, 1))))).toBe('2025-01-01')
  })
})
