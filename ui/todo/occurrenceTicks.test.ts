import { describe, expect, it } from 'vitest'
import {
  currentOccurrenceKey,
  mergeCardPatch,
  rescheduleCard,
  stampOccurrenceDates,
  ticksCountFor,
  withCurrentTicks,
} from './occurrenceTicks'
import type { TodoRecord } from './types'

function card(extra: Partial<TodoRecord>): TodoRecord {
  return {
    id: 'c1',
    title: '吃药',
    datetime: '21:00:00',
    type: 'day',
    tasks: [
      { id: 't1', content: '吃药', completed: true },
      { id: 't2', content: '喝水', completed: false },
    ],
    icon: '',
    bgColor: '',
    ...extra,
  }
}

// Local time. 2025-04-30 is a Wednesday.
const WED = new Date(2025, 3, 30, 10, 0, 0)

describe('currentOccurrenceKey: the latest due day on or before today, else the next', () => {
  it.each([
    ['daily', card({}), '2025-04-30'],
    ['weekly on Wednesday (today)', card({ type: 'week', dayOfWeek: 3 }), '2025-04-30'],
    ['weekly on Monday', card({ type: 'week', dayOfWeek: 1 }), '2025-04-28'],
    ['weekly on Thursday: last week', card({ type: 'week', dayOfWeek: 4 }), '2025-04-24'],
    ['monthly on the 31st: March', card({ type: 'month', dayOfMonth: 31 }), '2025-03-31'],
    ['weekly without a weekday: never due', card({ type: 'week' }), null],
    ['one-time card', card({ type: 'normal', datetime: '2025-04-01 09:00:00' }), null],
  ])('%s → %s', (_, todo, expected) => {
    expect(currentOccurrenceKey(todo, WED)).toBe(expected)
  })
})

describe('ticks per occurrence', () => {
  const ticked = { tasks: [{ id: 't1', content: '吃药', completed: true }] }
  // [case, card, occurrence day asked about, now, counts]
  it.each([
    ['daily, ticked today, today', card({ occurrenceDate: '2025-04-30' }), '2025-04-30', true],
    ['daily, ticked yesterday, today', card({ occurrenceDate: '2025-04-29' }), '2025-04-30', false],
    ['daily, ticked today, tomorrow', card({ occurrenceDate: '2025-04-30' }), '2025-05-01', false],
    ['old file (no date): counts for today', card({}), '2025-04-30', true],
    ['old file (no date): not for tomorrow', card({}), '2025-05-01', false],
    [
      'one-time card: always',
      card({ type: 'normal', datetime: '2025-04-01 09:00:00' }),
      '2025-04-01',
      true,
    ],
  ])('%s → %s', (_, todo, dayKey, counts) => {
    expect(ticksCountFor({ ...todo, ...ticked }, dayKey, WED)).toBe(counts)
  })

  it("shows yesterday's ticks unticked today and stamps today's occurrence", () => {
    const yesterday = card({ occurrenceDate: '2025-04-29' })
    const shown = withCurrentTicks(yesterday, WED)
    expect(shown.occurrenceDate).toBe('2025-04-30')
    expect(shown.tasks.map((task) => task.completed)).toEqual([false, false])
    expect(yesterday.tasks[0].completed).toBe(true)
  })

  it("keeps today's ticks, and those of a card read for the first time", () => {
    const today = card({ occurrenceDate: '2025-04-30' })
    expect(withCurrentTicks(today, WED)).toBe(today)
    const old = withCurrentTicks(card({}), WED)
    expect(old.occurrenceDate).toBe('2025-04-30')
    expect(old.tasks[0].completed).toBe(true)
  })

  it('keeps a weekly card ticked on Monday ticked until the next Monday begins', () => {
    const monday = card({ type: 'week', dayOfWeek: 1, occurrenceDate: '2025-04-28' })
    expect(withCurrentTicks(monday, new Date(2025, 4, 4, 23, 59)).tasks[0].completed).toBe(true)
    expect(withCurrentTicks(monday, new Date(2025, 4, 5, 0, 0)).tasks[0].completed).toBe(false)
  })

  it('leaves one-time cards alone', () => {
    const once = card({ type: 'normal', datetime: '2025-04-01 09:00:00' })
    expect(withCurrentTicks(once, WED)).toBe(once)
  })
})

describe('stampOccurrenceDates', () => {
  it('adds the current occurrence to recurring cards without one, and nothing else', () => {
    const list = [
      card({ id: 'a' }),
      card({ id: 'b', occurrenceDate: '2025-04-01' }),
      card({ id: 'c', type: 'normal', datetime: '2025-04-01 09:00:00' }),
      'not a card',
    ]
    const stamped = stampOccurrenceDates(list, WED)
    expect(stamped?.map((entry) => (entry as TodoRecord).occurrenceDate)).toEqual([
      '2025-04-30',
      '2025-04-01',
      undefined,
      undefined,
    ])
    expect(stampOccurrenceDates(stamped ?? [], WED)).toBeNull()
  })
})

describe('mergeCardPatch', () => {
  it("ticking a task of yesterday's card starts today's ticks from nothing", () => {
    const stale = card({ occurrenceDate: '2025-04-29' })
    const shown = withCurrentTicks(stale, WED)
    const tasks = shown.tasks.map((task) =>
      task.id === 't2' ? { ...task, completed: true } : task,
    )
    const merged = mergeCardPatch(stale, { tasks }, WED)
    expect(merged.occurrenceDate).toBe('2025-04-30')
    expect(merged.tasks.map((task) => task.completed)).toEqual([false, true])
  })

  it('carries the ticks over to the current occurrence of a changed schedule', () => {
    const monday = card({ type: 'week', dayOfWeek: 1, occurrenceDate: '2025-04-28' })
    const merged = mergeCardPatch(monday, { datetime: '08:00:00', dayOfWeek: 2 }, WED)
    expect(merged.occurrenceDate).toBe('2025-04-29')
    expect(merged.tasks[0].completed).toBe(true)
  })
})

describe('a card after the edit dialog', () => {
  // Monday 14 December 2026, 10:00.
  const MONDAY = new Date(2026, 11, 14, 10)
  const DAILY: TodoRecord = {
    id: '7',
    title: '吃药',
    datetime: '08:00:00',
    type: 'day',
    tasks: [{ id: 'a', content: '吃药', completed: true }],
    icon: '⭐',
    bgColor: '#FFD6E7',
    occurrenceDate: '2026-12-14',
    endDate: '2026-12-31',
    reminder: 'none',
  }

  it('takes the new rule, drops members it no longer uses and keeps today’s ticks on today’s occurrence', () => {
    const next = rescheduleCard(
      DAILY,
      {
        title: '吃药',
        tasks: [],
        datetime: '08:00:00',
        type: 'day',
        interval: 2,
        startDate: '2026-12-14',
      },
      MONDAY,
    )
    expect(next).toEqual({
      id: '7',
      title: '吃药',
      datetime: '08:00:00',
      type: 'day',
      tasks: [{ id: 'a', content: '吃药', completed: true }],
      icon: '⭐',
      bgColor: '#FFD6E7',
      interval: 2,
      startDate: '2026-12-14',
      occurrenceDate: '2026-12-14',
    })
  })

  it('moves the ticks to the occurrence current under the new rule', () => {
    // Every 2 days from yesterday: today is no due day, yesterday's occurrence is current.
    const next = rescheduleCard(
      DAILY,
      { ...DAILY, tasks: [], interval: 2, startDate: '2026-12-13' },
      MONDAY,
    )
    expect(next.occurrenceDate).toBe('2026-12-13')
    expect(next.tasks[0].completed).toBe(true)
  })
})
