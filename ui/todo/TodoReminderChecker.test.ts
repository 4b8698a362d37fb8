import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from 'vitest'
import { AppStore } from '../store/AppStore'
import { AudioManager } from './AudioManager'
import { TodoReminderChecker, type ShowReminderDetail } from './TodoReminderChecker'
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

function store(cards: unknown): void {
  localStorage.setItem('todoList', typeof cards === 'string' ? cards : JSON.stringify(cards))
}

interface Raised extends ShowReminderDetail {
  at: string
}

describe('TodoReminderChecker', () => {
  let checker: TodoReminderChecker
  let raised: Raised[]
  let steps: string[]
  let bridge: Mock<(cmd: string, args?: unknown, options?: unknown) => Promise<unknown>>
  let playAudio: ReturnType<typeof vi.spyOn>

  function onReminder(event: Event): void {
    const detail = (event as CustomEvent<ShowReminderDetail>).detail
    steps.push('event')
    raised.push({ ...detail, at: new Date().toTimeString().slice(0, 8) })
  }

  beforeEach(() => {
    vi.useFakeTimers()
    localStorage.clear()
    AppStore.state.systemSettings.reminderTimes = [{ time: 3600, enabled: true }]
    AppStore.state.systemSettings.muteFinishedTodos = true
    AppStore.state.systemSettings.remindAtDue = true
    raised = []
    steps = []
    window.addEventListener('show-reminder', onReminder)
    const audio = AudioManager.getInstance()
    vi.spyOn(audio, 'preloadAudio').mockReturnValue(new Audio())
    playAudio = vi.spyOn(audio, 'playAudio').mockImplementation(() => {
      steps.push('sound')
      return Promise.resolve()
    })
    bridge = vi.fn((cmd: string, _args?: unknown, _options?: unknown) => {
      steps.push(cmd === 'flash_taskbar' ? 'flash' : cmd)
      return Promise.resolve(cmd === 'notify_reminder' ? true : null)
    })
    window.veskBridge = { invoke: bridge }
    vi.spyOn(console, 'error').mockImplementation(() => undefined)
    checker = new TodoReminderChecker()
  })

  afterEach(() => {
    stopTicking()
    checker.stopChecking()
    window.removeEventListener('show-reminder', onReminder)
    delete window.veskBridge
    vi.restoreAllMocks()
    vi.useRealTimers()
  })

  // The rules below are checked at the finest schedule, a tick every second,
  // which also sees changes written past the store; the checker's own
  // schedule sleeps between due moments (reminderTick.test.ts).
  let everySecond: ReturnType<typeof setInterval> | null = null

  function startTicking(): void {
    everySecond ??= setInterval(() => checker.checkTodos(), 1000)
  }

  function stopTicking(): void {
    if (everySecond !== null) clearInterval(everySecond)
    everySecond = null
  }

  function runFrom(start: Date, seconds: number): void {
    vi.setSystemTime(start)
    startTicking()
    vi.advanceTimersByTime(seconds * 1000)
  }

  it('preloads the alarm sound when created', () => {
    expect(AudioManager.getInstance().preloadAudio).toHaveBeenCalledWith('/sounds/dingdong.wav')
  })

  it.each([
    ['no todoList key', null],
    ['an empty text', ''],
    ['an empty list', []],
  ])('does nothing for %s', (_, value) => {
    if (value !== null) store(value)
    runFrom(new Date(2025, 3, 30, 9, 0, 0), 5)
    expect(raised).toEqual([])
    expect(console.error).not.toHaveBeenCalled()
  })

  it('raises a one-hour reminder once, 2 to 3 seconds early: sound, flash, notification, event', () => {
    store([card('1', 'normal', '2025-04-30 10:00:00')])
    runFrom(new Date(2025, 3, 30, 8, 59, 50, 400), 30)
    expect(raised).toEqual([
      {
        title: '卡片1',
        desc: '还有1小时0分钟0秒到期',
        soundSrc: '/sounds/dingdong.wav',
        id: '1@2025-04-30 10:00:00-3600',
        at: '08:59:57',
      },
    ])
    expect(steps).toEqual(['sound', 'flash', 'notify_reminder', 'event'])
    expect(playAudio).toHaveBeenCalledWith('/sounds/dingdong.wav')
    expect(bridge).toHaveBeenCalledWith('flash_taskbar', {}, undefined)
    expect(bridge).toHaveBeenCalledWith(
      'notify_reminder',
      {
        id: '1@2025-04-30 10:00:00-3600',
        title: '待办事项提醒',
        body: '卡片1\n还有1小时0分钟0秒到期',
      },
      undefined,
    )
  })

  it('raises two cards of one tick in stored order', () => {
    store([card('b', 'normal', '2025-04-30 10:00:01'), card('a', 'day', '10:00:00')])
    runFrom(new Date(2025, 3, 30, 8, 59, 58, 500), 1)
    expect(raised.map((r) => r.title)).toEqual(['卡片b', '卡片a'])
    expect(steps).toEqual([
      ...['sound', 'flash', 'notify_reminder', 'event'],
      ...['sound', 'flash', 'notify_reminder', 'event'],
    ])
  })

  it('reads the lead times afresh at every tick', () => {
    store([card('1', 'normal', '2025-04-30 10:00:00')])
    AppStore.state.systemSettings.reminderTimes = [{ time: 60, enabled: true }]
    runFrom(new Date(2025, 3, 30, 9, 49, 55), 2)
    expect(raised).toEqual([])
    AppStore.state.systemSettings.reminderTimes = [
      { time: 600, enabled: true },
      { time: 600, enabled: true },
      { time: 3600, enabled: false },
    ]
    vi.advanceTimersByTime(10_000)
    expect(raised.map((r) => r.desc)).toEqual(['还有10分钟0秒到期'])
  })

  it('fails ticks on malformed todoList text and resumes once it is valid', () => {
    store('[{"id":')
    runFrom(new Date(2025, 3, 30, 8, 59, 55), 3)
    expect(console.error).toHaveBeenCalledTimes(3)
    expect(vi.mocked(console.error).mock.calls[0][0]).toBe('Failed to check todo reminders:')
    store({ not: 'a list' })
    vi.advanceTimersByTime(1000)
    expect(console.error).toHaveBeenCalledTimes(4)
    expect(raised).toEqual([])
    store([card('1', 'normal', '2025-04-30 10:00:00')])
    vi.advanceTimersByTime(1000)
    expect(raised).toHaveLength(1)
  })

  it('skips entries that are no readable card', () => {
    store([null, 7, 'x', { type: 'normal' }, card('ok', 'normal', '2025-04-30 10:00:00')])
    runFrom(new Date(2025, 3, 30, 8, 59, 58), 1)
    expect(raised.map((r) => r.title)).toEqual(['卡片ok'])
    expect(console.error).not.toHaveBeenCalled()
  })

  it.each([
    ['missing', undefined],
    ['rejecting', () => Promise.reject(new Error('no host'))],
    [
      'throwing',
      () => {
        throw new Error('broken')
      },
    ],
  ])('still shows the reminder with a %s bridge', async (_, invoke) => {
    if (invoke) window.veskBridge = { invoke }
    else delete window.veskBridge
    store([card('1', 'normal', '2025-04-30 10:00:00')])
    runFrom(new Date(2025, 3, 30, 8, 59, 58), 1)
    await vi.runOnlyPendingTimersAsync()
    expect(raised).toHaveLength(1)
    expect(console.error).not.toHaveBeenCalled()
  })

  it('logs refused playback and still flashes and shows', async () => {
    const refusal = new Error('refused')
    playAudio.mockImplementation(() => Promise.reject(refusal))
    store([card('1', 'normal', '2025-04-30 10:00:00')])
    runFrom(new Date(2025, 3, 30, 8, 59, 58), 1)
    await Promise.resolve()
    expect(raised).toHaveLength(1)
    expect(bridge).toHaveBeenCalled()
    expect(console.error).toHaveBeenCalledWith('播放提示音失败:', refusal)
  })

  it('reminds a daily card on every day it runs, once a day', () => {
    store([card('d', 'day', '10:00:00')])
    for (const day of [29, 30]) {
      for (const second of [57, 58, 59]) {
        vi.setSystemTime(new Date(2025, 3, day, 8, 59, second, 500))
        checker.checkTodos()
      }
    }
    expect(raised.map((r) => r.title)).toEqual(['卡片d', '卡片d'])
  })

  it('reminds a daily card at 00:30 the evening before', () => {
    store([card('d', 'day', '00:30:00')])
    runFrom(new Date(2025, 3, 29, 23, 29, 50, 500), 20)
    expect(raised.map((r) => r.at)).toEqual(['23:29:57'])
  })

  it('does not raise a reminder again after resetCheckedTodos (the todo page saving)', () => {
    store([card('1', 'normal', '2025-04-30 10:00:00')])
    runFrom(new Date(2025, 3, 30, 8, 59, 58), 1)
    checker.resetCheckedTodos()
    vi.advanceTimersByTime(3000)
    expect(raised).toHaveLength(1)
  })

  it('keeps one timer however often it is started, and stops', () => {
    store([card('1', 'normal', '2025-04-30 10:00:00')])
    vi.setSystemTime(new Date(2025, 3, 30, 8, 59, 50))
    checker.startChecking()
    checker.startChecking()
    expect(vi.getTimerCount()).toBe(1)
    vi.advanceTimersByTime(20_000)
    expect(raised).toHaveLength(1)
    checker.stopChecking()
    expect(vi.getTimerCount()).toBe(0)
    checker.resetCheckedTodos()
    vi.advanceTimersByTime(5000)
    expect(raised).toHaveLength(1)
  })

  /** A fresh checker over the same storage, as after a reload or a restart. */
  function reload(): void {
    stopTicking()
    checker = new TodoReminderChecker()
    startTicking()
  }

  describe('never missed, never twice', () => {
    it('catches up a card made inside its lead window at the first tick, with the time left', () => {
      vi.setSystemTime(new Date(2025, 3, 30, 9, 30, 0))
      startTicking()
      store([card('1', 'normal', '2025-04-30 10:00:00')])
      vi.advanceTimersByTime(5000)
      expect(raised.map((r) => [r.at, r.desc])).toEqual([['09:30:01', '还有29分钟59秒到期']])
    })

    it.each([
      ['a reload', () => reload()],
      ['the todo page saving', () => checker.resetCheckedTodos()],
      [
        'a title edit',
        () => store([card('1', 'normal', '2025-04-30 10:00:00', { title: '改过的标题' })]),
      ],
      [
        'a reload after the log was damaged by hand',
        () => {
          localStorage.setItem('reminderLog', '[{"id":')
          reload()
          // The damaged log forgets; the next raise writes a readable one again.
        },
      ],
    ])('raises one occurrence once across %s', (what, between) => {
      store([card('1', 'normal', '2025-04-30 10:00:00')])
      runFrom(new Date(2025, 3, 30, 9, 0, 0), 2)
      expect(raised).toHaveLength(1)
      between()
      vi.advanceTimersByTime(5000)
      const expected = what.startsWith('a reload after the log was damaged') ? 2 : 1
      expect(raised).toHaveLength(expected)
    })

    it('raises again for a card moved to a new time, and a new day of a daily card', () => {
      store([card('1', 'normal', '2025-04-30 10:00:00'), card('d', 'day', '10:00:00')])
      runFrom(new Date(2025, 3, 30, 9, 0, 0), 2)
      store([card('1', 'normal', '2025-04-30 09:50:00'), card('d', 'day', '10:00:00')])
      vi.advanceTimersByTime(2000)
      vi.setSystemTime(new Date(2025, 4, 1, 9, 0, 0))
      reload()
      vi.advanceTimersByTime(2000)
      expect(raised.map((r) => r.id)).toEqual([
        '1@2025-04-30 10:00:00-3600',
        'd@2025-04-30 10:00:00-3600',
        '1@2025-04-30 09:50:00-3600',
        'd@2025-05-01 10:00:00-3600',
      ])
    })

    it('logs a reminder before raising it, so a crash while raising cannot repeat it', () => {
      store([card('1', 'normal', '2025-04-30 10:00:00')])
      window.addEventListener('show-reminder', () => {
        logged.push(localStorage.getItem('reminderLog') ?? '')
      })
      const logged: string[] = []
      runFrom(new Date(2025, 3, 30, 9, 0, 0), 1)
      expect(JSON.parse(logged[0])).toEqual([
        {
          id: '1@2025-04-30 10:00:00-3600',
          cardId: '1',
          due: new Date(2025, 3, 30, 10).getTime(),
          lead: 3600,
          raisedAt: new Date(2025, 3, 30, 9, 0, 1).getTime(),
        },
      ])
    })

    it('prunes the stored log of occurrences long past when it writes', () => {
      const old = {
        id: 'x@old',
        cardId: 'x',
        due: new Date(2025, 3, 27, 10).getTime(),
        lead: 60,
        raisedAt: 0,
      }
      const recent = { ...old, id: 'x@recent', due: new Date(2025, 3, 29, 10).getTime() }
      localStorage.setItem('reminderLog', JSON.stringify([old, recent, 'junk']))
      store([card('1', 'normal', '2025-04-30 10:00:00')])
      vi.setSystemTime(new Date(2025, 3, 30, 9, 0, 0))
      reload()
      vi.advanceTimersByTime(1000)
      const ids = JSON.parse(localStorage.getItem('reminderLog') ?? '[]').map(
        (entry: { id: string }) => entry.id,
      )
      expect(ids).toEqual(['x@recent', '1@2025-04-30 10:00:00-3600'])
    })
  })

  describe('the due moment and the per-card choice', () => {
    // A card due at 10:00:00; the checker runs from 08:59:50 to 10:00:01 with
    // the default point of one hour.
    it.each([
      [
        'default, 到期时提醒 on',
        undefined,
        true,
        ['1@2025-04-30 10:00:00-3600', '1@2025-04-30 10:00:00-0'],
      ],
      ['default, 到期时提醒 off', undefined, false, ['1@2025-04-30 10:00:00-3600']],
      ['an unknown choice reads as the default', 'later', false, ['1@2025-04-30 10:00:00-3600']],
      ['仅到期时, whatever the switch', 'due', false, ['1@2025-04-30 10:00:00-0']],
      ['不提醒', 'none', true, []],
    ])('%s', (_, reminder, remindAtDue, keys) => {
      AppStore.state.systemSettings.remindAtDue = remindAtDue
      store([card('1', 'normal', '2025-04-30 10:00:00', { reminder } as Partial<TodoRecord>)])
      runFrom(new Date(2025, 3, 30, 8, 59, 50), 3611)
      expect(raised.map((r) => r.id)).toEqual(keys)
    })

    it('a card due in 4 minutes reminds at once and again at its due moment', () => {
      store([card('1', 'normal', '2025-04-30 10:04:00')])
      runFrom(new Date(2025, 3, 30, 10, 0, 0), 245)
      expect(raised.map((r) => [r.at, r.desc])).toEqual([
        ['10:00:01', '还有3分钟59秒到期'],
        ['10:04:00', '已到期'],
      ])
    })
  })

  describe('the due-time reminder', () => {
    const ID = '1@2025-04-30 10:00:00-0'
    const done = { id: 't', content: 't', completed: true }

    beforeEach(() => {
      AppStore.state.systemSettings.reminderTimes = []
    })

    // A card due at 10:00:00, the checker started at `start`; [time, popup line].
    it.each([
      ['at the due moment, not a second before, once', [9, 59, 50], 60, [['10:00:00', '已到期']]],
      [
        'a late start inside half an hour: at once, overdue',
        [10, 7, 30],
        5,
        [['10:07:31', '已逾期7分钟']],
      ],
      ['a late start after half an hour: nothing', [10, 30, 0], 5, []],
    ])('%s', (_, [hour, minute, second], seconds, expected) => {
      store([card('1', 'normal', '2025-04-30 10:00:00')])
      runFrom(new Date(2025, 3, 30, hour, minute, second), seconds)
      expect(raised.map((r) => [r.at, r.desc])).toEqual(expected)
      expect(raised.every((r) => r.id === ID)).toBe(true)
    })

    it('after a sleep past the due moment: raised at the first tick, overdue, once', () => {
      store([card('1', 'normal', '2025-04-30 10:00:00')])
      runFrom(new Date(2025, 3, 30, 9, 50, 0), 5)
      // The wall clock alone moves, as when the machine wakes.
      vi.setSystemTime(new Date(2025, 3, 30, 10, 12, 0))
      vi.advanceTimersByTime(5000)
      expect(raised.map((r) => [r.at, r.desc])).toEqual([['10:12:01', '已逾期12分钟']])
    })

    it('snoozed, it is raised again ten minutes later as overdue', () => {
      store([card('1', 'normal', '2025-04-30 10:00:00')])
      runFrom(new Date(2025, 3, 30, 9, 59, 59), 1)
      expect(checker.snooze(ID)).toBe(true)
      vi.advanceTimersByTime(600_000)
      expect(raised.map((r) => [r.id, r.at, r.desc])).toEqual([
        [ID, '10:00:00', '已到期'],
        [ID, '10:10:00', '已到期'],
      ])
    })

    // At 10:00:00 on 30 April, every task ticked.
    it.each([
      ['a one-time card, switch on', 'normal', '2025-04-30 10:00:00', undefined, true, false],
      ['a one-time card, switch off', 'normal', '2025-04-30 10:00:00', undefined, false, true],
      ['a daily card ticked today, switch on', 'day', '10:00:00', '2025-04-30', true, false],
      ['a daily card ticked yesterday, switch on', 'day', '10:00:00', '2025-04-29', true, true],
    ] as const)('%s → reminds: %s', (_, type, datetime, occurrenceDate, mute, reminds) => {
      AppStore.state.systemSettings.muteFinishedTodos = mute
      store([card('1', type, datetime, { tasks: [done], occurrenceDate })])
      runFrom(new Date(2025, 3, 30, 9, 59, 59), 2)
      expect(raised).toHaveLength(reminds ? 1 : 0)
    })

    it('a daily card reminds at its moment on every day, once a day', () => {
      store([card('d', 'day', '10:00:00')])
      runFrom(new Date(2025, 3, 30, 9, 59, 58), 5)
      vi.setSystemTime(new Date(2025, 4, 1, 9, 59, 58))
      vi.advanceTimersByTime(5000)
      expect(raised.map((r) => [r.id, r.at])).toEqual([
        ['d@2025-04-30 10:00:00-0', '10:00:00'],
        ['d@2025-05-01 10:00:00-0', '10:00:00'],
      ])
    })
  })

  describe('finished cards stay quiet', () => {
    const done = (id: string) => ({ id, content: id, completed: true })
    const open = (id: string) => ({ id, content: id, completed: false })

    it.each([
      ['every task ticked, switch on', [done('a'), done('b')], true, false],
      ['every task ticked, switch off', [done('a'), done('b')], false, true],
      ['one task open', [done('a'), open('b')], true, true],
      ['no tasks at all', [], true, true],
    ])('%s → reminds: %s', (_, tasks, mute, reminds) => {
      AppStore.state.systemSettings.muteFinishedTodos = mute
      store([card('1', 'normal', '2025-04-30 10:00:00', { tasks })])
      runFrom(new Date(2025, 3, 30, 9, 0, 0), 2)
      expect(raised).toHaveLength(reminds ? 1 : 0)
    })

    // A daily card at 10:00, every task ticked; the reminder of 30 April is checked.
    it.each([
      ['ticked yesterday', '2025-04-29', true],
      ['ticked today', '2025-04-30', false],
      ['ticked in a file without the occurrence date (read today)', undefined, false],
    ])('a daily card %s → reminds today: %s', (_, occurrenceDate, reminds) => {
      store([card('1', 'day', '10:00:00', { tasks: [done('a')], occurrenceDate })])
      runFrom(new Date(2025, 3, 30, 9, 0, 0), 2)
      expect(raised).toHaveLength(reminds ? 1 : 0)
    })

    it('stamps an old recurring card once, so its ticks stop counting the next day', () => {
      store([card('1', 'day', '10:00:00', { tasks: [done('a')] })])
      runFrom(new Date(2025, 3, 30, 9, 0, 0), 2)
      expect(raised).toHaveLength(0)
      const stored = JSON.parse(localStorage.getItem('todoList') ?? '[]')
      expect(stored[0].occurrenceDate).toBe('2025-04-30')
      vi.setSystemTime(new Date(2025, 4, 1, 9, 0, 0))
      vi.advanceTimersByTime(1000)
      expect(raised.map((r) => r.id)).toEqual(['1@2025-05-01 10:00:00-3600'])
    })

    it('reminds, late, once a finished card gets an open task again before it is due', () => {
      AppStore.state.systemSettings.muteFinishedTodos = true
      store([card('1', 'normal', '2025-04-30 10:00:00', { tasks: [done('a')] })])
      runFrom(new Date(2025, 3, 30, 9, 0, 0), 60)
      expect(raised).toHaveLength(0)
      store([card('1', 'normal', '2025-04-30 10:00:00', { tasks: [open('a')] })])
      vi.advanceTimersByTime(1000)
      expect(raised.map((r) => r.desc)).toEqual(['还有58分钟59秒到期'])
    })
  })

  describe('snooze', () => {
    const ID = '1@2025-04-30 10:00:00-3600'

    function raiseThenSnooze(): void {
      store([card('1', 'normal', '2025-04-30 10:00:00')])
      runFrom(new Date(2025, 3, 30, 9, 0, 0), 1)
      expect(checker.snooze(ID)).toBe(true)
    }

    it('raises the same reminder ten minutes later with the time left, and only then', () => {
      raiseThenSnooze()
      vi.advanceTimersByTime(599_000)
      expect(raised).toHaveLength(1)
      vi.advanceTimersByTime(1000)
      expect(raised.map((r) => [r.id, r.at, r.desc])).toEqual([
        [ID, '09:00:01', '还有1小时0分钟0秒到期'],
        [ID, '09:10:01', '还有49分钟59秒到期'],
      ])
      expect(
        bridge.mock.calls.filter(([cmd]) => cmd === 'notify_reminder').map(([, args]) => args),
      ).toEqual([
        { id: ID, title: '待办事项提醒', body: '卡片1\n还有1小时0分钟0秒到期' },
        { id: ID, title: '待办事项提醒', body: '卡片1\n还有49分钟59秒到期' },
      ])
      vi.advanceTimersByTime(1_200_000)
      expect(raised).toHaveLength(2)
    })

    it('survives a reload, and says 已到期 once the due time has passed', () => {
      AppStore.state.systemSettings.remindAtDue = false
      store([card('1', 'normal', '2025-04-30 10:00:00')])
      runFrom(new Date(2025, 3, 30, 9, 55, 0), 1)
      checker.snooze(ID)
      reload()
      vi.advanceTimersByTime(600_000)
      expect(raised.map((r) => r.desc)).toEqual(['还有4分钟59秒到期', '已到期'])
    })

    it('can be snoozed again after it is raised again', () => {
      raiseThenSnooze()
      vi.advanceTimersByTime(600_000)
      checker.snooze(ID)
      vi.advanceTimersByTime(600_000)
      expect(raised.map((r) => r.at)).toEqual(['09:00:01', '09:10:01', '09:20:01'])
    })

    it.each([
      ['deleted', []],
      ['moved to another time', [card('1', 'normal', '2025-04-30 11:00:00')]],
      [
        'finished meanwhile',
        [
          card('1', 'normal', '2025-04-30 10:00:00', {
            tasks: [{ id: 't', content: 'x', completed: true }],
          }),
        ],
      ],
    ])('drops the snooze of a card %s', (_, cards) => {
      raiseThenSnooze()
      store(cards)
      vi.advanceTimersByTime(600_000)
      expect(raised).toHaveLength(1)
      expect(JSON.parse(localStorage.getItem('reminderSnoozes') ?? 'null')).toEqual([])
    })

    it('refuses an id that was never raised', () => {
      expect(checker.snooze('nope@2025-04-30 10:00:00-3600')).toBe(false)
      expect(localStorage.getItem('reminderSnoozes')).toBeNull()
    })

    it('describes a raised reminder as it reads now, for showing it again', () => {
      raiseThenSnooze()
      expect(checker.describe(ID, new Date(2025, 3, 30, 9, 30, 0).getTime())).toEqual({
        id: ID,
        title: '卡片1',
        desc: '还有30分钟0秒到期',
      })
      expect(checker.describe('unknown')).toBeNull()
    })
  })

  describe('desktop notification', () => {
    it.each([
      ['answers false', () => Promise.resolve(false)],
      ['rejects', () => Promise.reject(new Error('no notification service'))],
    ])('when the host %s, the rest goes on and it is logged once', async (_, answer) => {
      bridge.mockImplementation((cmd: string) =>
        cmd === 'notify_reminder' ? answer() : Promise.resolve(null),
      )
      vi.spyOn(console, 'warn').mockImplementation(() => undefined)
      store([
        card('1', 'normal', '2025-04-30 10:00:00'),
        card('2', 'normal', '2025-04-30 10:00:05'),
      ])
      runFrom(new Date(2025, 3, 30, 8, 59, 58), 6)
      await vi.runOnlyPendingTimersAsync()
      expect(raised).toHaveLength(2)
      expect(playAudio).toHaveBeenCalledTimes(2)
      expect(bridge.mock.calls.filter(([cmd]) => cmd === 'flash_taskbar')).toHaveLength(2)
      expect(console.warn).toHaveBeenCalledTimes(1)
    })
  })
})
