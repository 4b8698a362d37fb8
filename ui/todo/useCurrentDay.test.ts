import { mount } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h, type ShallowRef } from 'vue'
import { DAY_CHECK_MAX_MS, isOtherDay, msToNextDayCheck, useCurrentDay } from './useCurrentDay'

describe('when the date is looked at next', () => {
  it.each([
    ['one second before midnight', new Date(2025, 5, 14, 23, 59, 59), 1000],
    ['1 ms before midnight', new Date(2025, 5, 14, 23, 59, 59, 999), 1],
    ['30 s before midnight', new Date(2025, 5, 14, 23, 59, 30), 30_000],
    ['mid-day: no longer than the cap', new Date(2025, 5, 14, 12, 0, 0), DAY_CHECK_MAX_MS],
    ['at midnight itself: the cap', new Date(2025, 5, 15, 0, 0, 0), DAY_CHECK_MAX_MS],
    ['last second of a year', new Date(2024, 11, 31, 23, 59, 59), 1000],
  ])('%s', (_, now, ms) => {
    expect(msToNextDayCheck(now)).toBe(ms)
  })

  it.each([
    ['same day, other hours', new Date(2025, 5, 14, 0, 0), new Date(2025, 5, 14, 23, 59), false],
    ['across midnight', new Date(2025, 5, 14, 23, 59), new Date(2025, 5, 15, 0, 0), true],
    ['same day of another month', new Date(2025, 4, 14), new Date(2025, 5, 14), true],
    ['same date of another year', new Date(2024, 5, 14), new Date(2025, 5, 14), true],
  ])('other day: %s', (_, a, b, other) => {
    expect(isOtherDay(a, b)).toBe(other)
  })
})

describe('useCurrentDay', () => {
  let day: Readonly<ShallowRef<Date>>
  let changes: number

  function mountDay() {
    changes = 0
    return mount(
      defineComponent({
        setup() {
          day = useCurrentDay()
          return () => h('span', String(day.value.getDate()))
        },
        updated() {
          changes += 1
        },
      }),
    )
  }

  beforeEach(() => {
    vi.useFakeTimers()
    vi.setSystemTime(new Date(2025, 5, 14, 23, 58, 0))
  })
  afterEach(() => {
    vi.useRealTimers()
    vi.restoreAllMocks()
  })

  it('keeps its value all day, turns at midnight, and stops with its owner', async () => {
    const w = mountDay()
    const first = day.value
    await vi.advanceTimersByTimeAsync(119_000)
    expect(day.value).toBe(first)
    expect(changes).toBe(0)
    await vi.advanceTimersByTimeAsync(1000)
    expect(day.value.getDate()).toBe(15)
    expect(w.text()).toBe('15')
    expect(changes).toBe(1)
    await vi.advanceTimersByTimeAsync(3_600_000)
    expect(changes).toBe(1)
    w.unmount()
    expect(vi.getTimerCount()).toBe(0)
  })

  it('catches a clock set forward, or a resume after midnight, within a minute', async () => {
    vi.setSystemTime(new Date(2025, 5, 14, 9, 0, 0))
    const w = mountDay()
    // The wall clock jumps a day ahead while the timers stand still, as
    // across a suspend.
    vi.setSystemTime(new Date(2025, 5, 15, 9, 0, 0))
    await vi.advanceTimersByTimeAsync(DAY_CHECK_MAX_MS)
    expect(day.value.getDate()).toBe(15)
    w.unmount()
  })

  it('looks again as soon as the window shows', async () => {
    vi.setSystemTime(new Date(2025, 5, 14, 9, 0, 0))
    let hidden = true
    vi.spyOn(document, 'hidden', 'get').mockImplementation(() => hidden)
    const w = mountDay()
    vi.setSystemTime(new Date(2025, 5, 16, 8, 0, 0))
    hidden = false
    document.dispatchEvent(new Event('visibilitychange'))
    expect(day.value.getDate()).toBe(16)
    w.unmount()
  })
})
