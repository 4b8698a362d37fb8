import { describe, expect, it } from 'vitest'
import { splitTime, timeWithField, type TimeField } from './reminderTime'

describe('splitTime', () => {
  it.each([
    [0, 0, 0, 0],
    [59, 0, 0, 59],
    [600, 0, 10, 0],
    [3600, 1, 0, 0],
    [5400, 1, 30, 0],
    [3661, 1, 1, 1],
    [86399, 23, 59, 59],
    [360000, 100, 0, 0],
  ])('%i s → %i h %i min %i s', (time, hours, minutes, seconds) => {
    expect(splitTime(time)).toEqual({ hours, minutes, seconds })
  })
})

describe('timeWithField', () => {
  it.each<[string, number, TimeField, string, number]>([
    ['90 minutes carry into an hour', 0, 'minutes', '90', 5400],
    ['new hours keep the shown minutes', 5400, 'hours', '2', 9000],
    ['75 seconds carry into a minute', 0, 'seconds', '75', 75],
    ['an emptied field counts as 0', 3661, 'minutes', '', 3601],
    ['blank text counts as 0', 3661, 'hours', '  ', 61],
    ['zero hours leaves minutes and seconds', 3661, 'hours', '0', 61],
    ['hours have no upper limit', 0, 'hours', '100', 360000],
    ['fractions are taken as typed', 0, 'hours', '1.5', 5400],
    ['negative values are taken as typed', 600, 'seconds', '-5', 595],
  ])('%s', (_, time, field, text, expected) => {
    expect(timeWithField(time, field, text)).toBe(expected)
  })

  it('shows a carried value again by the split rule', () => {
    expect(splitTime(timeWithField(0, 'minutes', '90'))).toEqual({
      hours: 1,
      minutes: 30,
      seconds: 0,
    })
  })
})
