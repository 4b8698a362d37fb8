import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { AppStore } from '../store/AppStore'
import { AudioManager } from './AudioManager'
import { TodoReminderChecker, type ShowReminderDetail } from './TodoReminderChecker'
import { WAKE_HORIZON_MS, firstMatchAt, nextWakeAt, type WakeInput } from './reminderWake'
import { GLANCE_MS, SleepingTick } from './sleepingTick'
import { todoListDocument } from './todoDocument'
import type { TodoRecord } from './types'

function card(
  id: string,
  type: TodoRecord['type'],
  datetime: string,
  extra: Partial<TodoRecord> = {},
): TodoRecord {
  return {
    id,
    title: `卡片${id}`,
    datetime,
    type,
    tasks: [],
    icon: '⭐',
    bgColor: '#FFD6E7',
    ...extra,
  }
}

const at = (hour: number, minute: number, second: number, ms = 0, day = 30): number =>
  new Date(2025, 3, day, hour, minute, second, ms).getTime()

describe('the next wake', () => {
  const base: WakeInput = {
    cards: [],
    reminderTimes: [{ time: 3600, enabled: true }],
    remindAtDue: true,
    raised: new Set(),
    snoozes: [],
    nowMs: at(8, 59, 0),
  }
  const horizon = (nowMs: number) => nowMs + WAKE_HORIZON_MS

  it('is the first moment a reminder matches: 3 s before its instant plus one ms, or the due moment', () => {
    expect(firstMatchAt(at(10, 0, 0), 3600)).toBe(at(8, 59, 57, 1))
    expect(firstMatchAt(at(10, 0, 0), 1)).toBe(at(9, 59, 56, 1))
    expect(firstMatchAt(at(10, 0, 0), 0)).toBe(at(10, 0, 0))
    // A fractional lead time matches from the same whole second as the rule's floor.
    expect(firstMatchAt(at(10, 0, 0), 90.5)).toBe(at(9, 58, 27, 1))
  })

  it.each([
    ['nothing stored', {}, horizon(at(8, 59, 0))],
    [
      'a one-hour reminder within the minute',
      { cards: [card('1', 'normal', '2025-04-30 10:00:00')] },
      at(8, 59, 57, 1),
    ],
    [
      'a reminder beyond the minute, within the horizon',
      { cards: [card('1', 'normal', '2025-04-30 10:05:00')] },
      at(9, 4, 57, 1),
    ],
    [
      'a reminder beyond the horizon',
      { cards: [card('1', 'normal', '2025-04-30 12:00:00')] },
      horizon(at(8, 59, 0)),
    ],
    [
      'the earliest of several cards',
      {
        cards: [
          card('1', 'normal', '2025-04-30 10:00:02'),
          card('2', 'normal', '2025-04-30 09:59:40'),
        ],
      },
      at(8, 59, 37, 1),
    ],
    [
      'a raised reminder: the next one of another card',
      {
        cards: [
          card('1', 'normal', '2025-04-30 10:00:00'),
          card('2', 'normal', '2025-04-30 10:00:02'),
        ],
        raised: new Set(['1@2025-04-30 10:00:00-3600']),
      },
      at(8, 59, 59, 1),
    ],
    [
      'a card that reminds of nothing',
      { cards: [card('1', 'normal', '2025-04-30 10:00:00', { reminder: 'none' })] },
      horizon(at(8, 59, 0)),
    ],
    [
      '仅到期时 skips the lead time',
      { cards: [card('1', 'normal', '2025-04-30 10:00:00', { reminder: 'due' })] },
      horizon(at(8, 59, 0)),
    ],
    [
      'a daily card at 00:30, the evening before',
      { cards: [card('d', 'day', '00:30:00')], nowMs: at(23, 29, 30, 0, 29) },
      at(23, 29, 57, 1, 29),
    ],
    // 30 April 2025 is a Wednesday (3); the card is due on Thursdays.
    [
      'a weekly card on another day',
      { cards: [card('w', 'week', '10:00:00', { dayOfWeek: 4 })] },
      horizon(at(8, 59, 0)),
    ],
    [
      'lead times switched off',
      {
        cards: [card('1', 'normal', '2025-04-30 10:00:00')],
        reminderTimes: [{ time: 3600, enabled: false }],
      },
      horizon(at(8, 59, 0)),
    ],
    [
      'a snooze that ends first',
      {
        cards: [card('1', 'normal', '2025-04-30 10:00:00')],
        snoozes: [{ id: 'x', cardId: 'x', due: 0, lead: 0, until: at(8, 59, 20) }],
      },
      at(8, 59, 20),
    ],
    [
      'a snooze already over (the last check took it)',
      { snoozes: [{ id: 'x', cardId: 'x', due: 0, lead: 0, until: at(8, 58, 0) }] },
      horizon(at(8, 59, 0)),
    ],
    [
      // Matching already, not raised: a finished card. Only a change can make it remind.
      'a reminder that matches now: the next one, its due moment',
      { cards: [card('1', 'normal', '2025-04-30 09:30:00')] },
      at(9, 30, 0),
    ],
  ])('%s', (_, input, expected) => {
    expect(nextWakeAt({ ...base, ...input } as WakeInput)).toBe(expected)
  })

  // A card due at 10:00:00 that reminds only at its due moment.
  const atDue = (extra: Partial<TodoRecord> = {}) => [
    card('1', 'normal', '2025-04-30 10:00:00', { reminder: 'due', ...extra }),
  ]
  it.each([
    ['the due moment itself, not 3 s before', { nowMs: at(9, 59, 30) }, at(10, 0, 0)],
    ['1 s before: the due moment', { nowMs: at(9, 59, 59) }, at(10, 0, 0)],
    ['half a second before', { nowMs: at(9, 59, 59, 500) }, at(10, 0, 0)],
    ['a minute and more ahead', { nowMs: at(9, 58, 59) }, at(10, 0, 0)],
    ['exactly at it (this check raises it)', { nowMs: at(10, 0, 0) }, horizon(at(10, 0, 0))],
    [
      'just after, not raised (a finished card): only a change wakes it',
      { nowMs: at(10, 0, 0, 400) },
      horizon(at(10, 0, 0, 400)),
    ],
    [
      'raised already',
      { nowMs: at(9, 59, 30), raised: new Set(['1@2025-04-30 10:00:00-0']) },
      horizon(at(9, 59, 30)),
    ],
    [
      'a snooze that ends first',
      {
        nowMs: at(9, 59, 30),
        snoozes: [{ id: 'x', cardId: 'x', due: 0, lead: 0, until: at(9, 59, 45) }],
      },
      at(9, 59, 45),
    ],
    [
      'a daily card with the default points and 到期时提醒 on',
      { nowMs: at(9, 59, 30), cards: [card('d', 'day', '10:00:00')], reminderTimes: [] },
      at(10, 0, 0),
    ],
    [
      'the default points with 到期时提醒 off',
      {
        nowMs: at(9, 59, 30),
        cards: [card('d', 'day', '10:00:00')],
        reminderTimes: [],
        remindAtDue: false,
      },
      horizon(at(9, 59, 30)),
    ],
    [
      'a weekly card on another day',
      { nowMs: at(9, 59, 30), cards: atDue({ type: 'week', datetime: '10:00:00', dayOfWeek: 4 }) },
      horizon(at(9, 59, 30)),
    ],
  ])('due moment: %s', (_, input, expected) => {
    expect(nextWakeAt({ ...base, cards: atDue(), ...input } as WakeInput)).toBe(expected)
  })
})

describe('SleepingTick', () => {
  beforeEach(() => {
    vi.useFakeTimers()
    vi.setSystemTime(at(9, 0, 0))
  })
  afterEach(() => vi.useRealTimers())

  it('runs at once, then at the moments it is given, glancing at the clocks in between', () => {
    const runs: number[] = []
    const tick = new SleepingTick({
      run: () => runs.push(Date.now()),
      nextRunAt: (now) => now + 25_000,
    })
    tick.start()
    tick.start()
    expect(vi.getTimerCount()).toBe(1)
    vi.advanceTimersByTime(60_000)
    expect(runs).toEqual([at(9, 0, 0), at(9, 0, 25), at(9, 0, 50)])
    tick.stop()
    expect(vi.getTimerCount()).toBe(0)
  })

  it('runs at the next glance when the time zone changes under a long sleep', () => {
    let zone = -480
    const runs: number[] = []
    const tick = new SleepingTick({
      run: () => runs.push(Date.now()),
      nextRunAt: (now) => now + 3600_000,
      clock: { wallNow: Date.now, monoNow: () => performance.now(), zoneOffset: () => zone },
    })
    tick.start()
    vi.advanceTimersByTime(3 * GLANCE_MS)
    expect(runs).toEqual([at(9, 0, 0)])
    zone = -540
    vi.advanceTimersByTime(GLANCE_MS)
    expect(runs).toEqual([at(9, 0, 0), at(9, 0, 40)])
    tick.stop()
  })

  it('goes on after a run or a plan that throws', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined)
    let runs = 0
    const tick = new SleepingTick({
      run: () => {
        runs += 1
        if (runs === 1) throw new Error('broken')
      },
      nextRunAt: (now) => {
        if (runs === 2) throw new Error('no plan')
        return now + 1000
      },
    })
    tick.start()
    vi.advanceTimersByTime(GLANCE_MS + 2000)
    expect(runs).toBeGreaterThanOrEqual(3)
    expect(console.error).toHaveBeenCalledTimes(2)
    tick.stop()
    vi.restoreAllMocks()
  })
})

describe('the checker on its sleeping schedule', () => {
  let checker: TodoReminderChecker
  let raised: { id: string; desc: string; at: number }[]

  function onReminder(event: Event): void {
    const { id, desc } = (event as CustomEvent<ShowReminderDetail>).detail
    raised.push({ id, desc, at: Date.now() })
  }

  beforeEach(() => {
    vi.useFakeTimers()
    localStorage.clear()
    AppStore.state.systemSettings.reminderTimes = [{ time: 3600, enabled: true }]
    AppStore.state.systemSettings.muteFinishedTodos = true
    AppStore.state.systemSettings.remindAtDue = true
    raised = []
    window.addEventListener('show-reminder', onReminder)
    const audio = AudioManager.getInstance()
    vi.spyOn(audio, 'preloadAudio').mockReturnValue(new Audio())
    vi.spyOn(audio, 'playAudio').mockResolvedValue(undefined)
    window.veskBridge = { invoke: vi.fn(() => Promise.resolve(true)) }
    checker = new TodoReminderChecker()
  })

  afterEach(() => {
    checker.stopChecking()
    window.removeEventListener('show-reminder', onReminder)
    delete window.veskBridge
    vi.restoreAllMocks()
    vi.useRealTimers()
  })

  const CARDS = [
    card('1', 'normal', '2025-04-30 10:00:00'),
    card('d', 'day', '09:30:00'),
    card('w', 'week', '09:45:30', { dayOfWeek: 3 }),
    card('q', 'normal', '2025-04-30 09:10:00', { reminder: 'due' }),
  ]

  /** What ticking every second raises from 08:00 for two hours and five seconds. */
  function raisedEverySecond(): { id: string; at: number }[] {
    localStorage.setItem('todoList', JSON.stringify(CARDS))
    vi.setSystemTime(at(8, 0, 0))
    const timer = setInterval(() => checker.checkTodos(), 1000)
    vi.advanceTimersByTime(2 * 3600_000 + 5000)
    clearInterval(timer)
    return raised.map(({ id, at: time }) => ({ id, at: time }))
  }

  it('raises what ticking every second raises, as early, with a check about once a minute', () => {
    const expected = raisedEverySecond()
    expect(expected.map((r) => r.id)).toEqual([
      'd@2025-04-30 09:30:00-3600',
      'w@2025-04-30 09:45:30-3600',
      '1@2025-04-30 10:00:00-3600',
      'q@2025-04-30 09:10:00-0',
      'd@2025-04-30 09:30:00-0',
      'w@2025-04-30 09:45:30-0',
      '1@2025-04-30 10:00:00-0',
    ])
    // A fresh memory and the same cards, on the checker's own schedule.
    localStorage.clear()
    raised = []
    checker = new TodoReminderChecker()
    const checks = vi.spyOn(checker, 'checkTodos')
    localStorage.setItem('todoList', JSON.stringify(CARDS))
    vi.setSystemTime(at(8, 0, 0))
    checker.startChecking()
    vi.advanceTimersByTime(2 * 3600_000 + 5000)
    expect(raised.map((r) => r.id)).toEqual(expected.map((r) => r.id))
    raised.forEach((reminder, index) => {
      // A tick each whole second sees a moment up to a second after it begins to match.
      expect(expected[index].at - reminder.at).toBeGreaterThanOrEqual(0)
      expect(expected[index].at - reminder.at).toBeLessThan(1000)
    })
    expect(checks.mock.calls.length).toBeLessThan(2 * 60 + 3 * raised.length + 5)
  })

  it('raises the due-time reminder at the due moment, not before, and not later', () => {
    AppStore.state.systemSettings.reminderTimes = []
    localStorage.setItem('todoList', JSON.stringify([card('1', 'normal', '2025-04-30 10:00:00')]))
    vi.setSystemTime(at(9, 58, 0))
    checker.startChecking()
    vi.advanceTimersByTime(at(9, 59, 59, 999) - at(9, 58, 0))
    expect(raised).toEqual([])
    vi.advanceTimersByTime(1)
    expect(raised).toEqual([{ id: '1@2025-04-30 10:00:00-0', desc: '已到期', at: at(10, 0, 0) }])
  })

  it('raises a due moment passed during a suspend within a glance, as overdue', () => {
    AppStore.state.systemSettings.reminderTimes = []
    localStorage.setItem('todoList', JSON.stringify([card('1', 'normal', '2025-04-30 10:00:00')]))
    vi.setSystemTime(at(9, 50, 0))
    checker.startChecking()
    vi.advanceTimersByTime(30_000)
    vi.setSystemTime(at(10, 12, 0))
    vi.advanceTimersByTime(GLANCE_MS)
    expect(raised.map((r) => r.desc)).toEqual(['已逾期12分钟'])
    expect(raised[0].at).toBeLessThanOrEqual(at(10, 12, 0) + GLANCE_MS)
  })

  it('wakes at once for a card saved inside its lead window', () => {
    vi.setSystemTime(at(9, 30, 0))
    checker.startChecking()
    vi.advanceTimersByTime(5000)
    void todoListDocument.save([card('1', 'normal', '2025-04-30 10:00:00')])
    vi.advanceTimersByTime(0)
    expect(raised).toEqual([
      { id: '1@2025-04-30 10:00:00-3600', desc: '还有29分钟55秒到期', at: at(9, 30, 5) },
    ])
  })

  it('wakes at once for a lead time added in the settings', () => {
    localStorage.setItem('todoList', JSON.stringify([card('1', 'normal', '2025-04-30 10:00:00')]))
    AppStore.state.systemSettings.reminderTimes = []
    AppStore.state.systemSettings.remindAtDue = false
    vi.setSystemTime(at(9, 50, 0))
    checker.startChecking()
    vi.advanceTimersByTime(3000)
    expect(raised).toEqual([])
    AppStore.state.systemSettings.reminderTimes = [{ time: 600, enabled: true }]
    vi.advanceTimersByTime(0)
    expect(raised.map((r) => [r.desc, r.at])).toEqual([['还有9分钟57秒到期', at(9, 50, 3)]])
  })

  it('raises a snooze when it ends', () => {
    localStorage.setItem('todoList', JSON.stringify([card('1', 'normal', '2025-04-30 10:00:00')]))
    vi.setSystemTime(at(8, 59, 50))
    checker.startChecking()
    vi.advanceTimersByTime(10_000)
    expect(checker.snooze('1@2025-04-30 10:00:00-3600')).toBe(true)
    vi.advanceTimersByTime(600_000)
    expect(raised.map((r) => r.at)).toEqual([at(8, 59, 57, 1), at(9, 10, 0)])
  })

  it('checks once an hour while nothing is due within the hour, however many cards', () => {
    const tomorrow = Array.from({ length: 500 }, (_, i) =>
      card(
        String(i),
        i % 2 === 0 ? 'normal' : 'week',
        i % 2 === 0 ? '2025-05-01 10:00:00' : '10:00:00',
        {
          dayOfWeek: 4,
        },
      ),
    )
    localStorage.setItem('todoList', JSON.stringify(tomorrow))
    vi.setSystemTime(at(8, 0, 0))
    const checks = vi.spyOn(checker, 'checkTodos')
    checker.startChecking()
    vi.advanceTimersByTime(3 * 3600_000)
    expect(checks).toHaveBeenCalledTimes(4)
    expect(raised).toEqual([])
  })

  it('catches a clock set forward within a glance, not at the end of the sleep', () => {
    localStorage.setItem('todoList', JSON.stringify([card('1', 'normal', '2025-04-30 10:00:00')]))
    vi.setSystemTime(at(8, 0, 0))
    checker.startChecking()
    vi.advanceTimersByTime(30_000)
    // The wall clock alone moves (a clock change, or a machine waking from suspend).
    vi.setSystemTime(at(9, 30, 0))
    vi.advanceTimersByTime(GLANCE_MS)
    expect(raised).toHaveLength(1)
    expect(raised[0].at).toBeLessThanOrEqual(at(9, 30, 0) + GLANCE_MS)
  })

  it('raises nothing early when the clock is set back, and raises at the moment itself', () => {
    localStorage.setItem('todoList', JSON.stringify([card('1', 'normal', '2025-04-30 10:00:00')]))
    vi.setSystemTime(at(8, 59, 50))
    checker.startChecking()
    vi.advanceTimersByTime(2000)
    vi.setSystemTime(at(7, 59, 52))
    vi.advanceTimersByTime(WAKE_HORIZON_MS)
    expect(raised).toEqual([])
    vi.advanceTimersByTime(3600_000)
    expect(raised.map((r) => r.at)).toEqual([at(8, 59, 57, 1)])
  })
})
