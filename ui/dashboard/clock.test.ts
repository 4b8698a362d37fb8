import { describe, expect, it } from 'vitest'
import {
  DEFAULT_CLOCK_BACKGROUND,
  clockBackground,
  clockDateText,
  clockTimeText,
  weekdayText,
} from './clock'

describe('clock texts', () => {
  it.each([
    ['midnight', new Date(2025, 5, 15, 0, 0, 0), '00:00:00', '2025-06-15', '星期日'],
    ['one digit each', new Date(2025, 0, 6, 9, 5, 3), '09:05:03', '2025-01-06', '星期一'],
    [
      'last second of a year',
      new Date(2024, 11, 31, 23, 59, 59),
      '23:59:59',
      '2024-12-31',
      '星期二',
    ],
    ['Saturday afternoon', new Date(2025, 5, 14, 13, 30, 0), '13:30:00', '2025-06-14', '星期六'],
  ])('%s', (_, date, time, day, weekday) => {
    expect([clockTimeText(date), clockDateText(date), weekdayText(date)]).toEqual([
      time,
      day,
      weekday,
    ])
  })

  it('names every weekday from Sunday on', () => {
    const names = Array.from({ length: 7 }, (_, i) => weekdayText(new Date(2025, 5, 15 + i)))
    expect(names).toEqual(['星期日', '星期一', '星期二', '星期三', '星期四', '星期五', '星期六'])
  })
})

describe('clock background', () => {
  it.each([
    ['a colour', '#123456', '#123456'],
    [
      'an image value, which could load an address',
      'url("/bg.png") center / cover',
      DEFAULT_CLOCK_BACKGROUND,
    ],
    [
      'a gradient',
      'linear-gradient(135deg, #a866ee, #d495ff)',
      'linear-gradient(135deg, #a866ee, #d495ff)',
    ],
    ['an empty text', '', DEFAULT_CLOCK_BACKGROUND],
    ['null from storage', null, DEFAULT_CLOCK_BACKGROUND],
    ['a number from storage', 5, DEFAULT_CLOCK_BACKGROUND],
  ])('%s', (_, setting, expected) => {
    expect(clockBackground(setting)).toBe(expected)
  })
})
