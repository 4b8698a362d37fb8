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
    raised = []
    steps = []
    window.addEventListener('show-reminder', onReminder)
    const audio = AudioManager.getInstance()
    vi.spyOn(audio, 'preloadAudio').mockReturnValue(new Audio())
    playAudio = vi.spyOn(audio, 'playAudio').mockImplementation(() => {
      steps.push('sound')
      return Promise.resolve()
    })
    bridge = vi.fn((_cmd: string, _args?: unknown, _options?: unknown) => {
      steps.push('flash')
      return Promise.resolve(null)
    })
    window.veskBridge = { invoke: bridge }
    vi.spyOn(console, 'error').mockImplementation(() => undefined)
    checker = new TodoReminderChecker()
  })

  afterEach(() => {
    checker.stopChecking()
    window.removeEventListener('show-reminder', onReminder)
    delete window.veskBridge
    vi.restoreAllMocks()
    vi.useRealTimers()
  })

  function runFrom(start: Date, seconds: number): void {
    vi.setSystemTime(start)
    checker.startChecking()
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

  it('raises a one-hour reminder once, 2 to 3 seconds early: sound, flash, then event', () => {
    store([card('1', 'normal', '2025-04-30 10:00:00')])
    runFrom(new Date(2025, 3, 30, 8, 59, 50, 400), 30)
    expect(raised).toEqual([
      {
        title: '卡片1',
        desc: '还有1小时0分钟0秒到期',
        soundSrc: '/sounds/dingdong.wav',
        at: '08:59:57',
      },
    ])
    expect(steps).toEqual(['sound', 'flash', 'event'])
    expect(playAudio).toHaveBeenCalledWith('/sounds/dingdong.wav')
    expect(bridge).toHaveBeenCalledWith('flash_taskbar', {}, undefined)
  })

  it('raises two cards of one tick in stored order', () => {
    store([card('b', 'normal', '2025-04-30 10:00:01'), card('a', 'day', '10:00:00')])
    runFrom(new Date(2025, 3, 30, 8, 59, 58, 500), 1)
    expect(raised.map((r) => r.title)).toEqual(['卡片b', '卡片a'])
    expect(steps).toEqual(['sound', 'flash', 'event', 'sound', 'flash', 'event'])
  })

  it('reads the lead times afresh at every tick', () => {
    store([card('1', 'normal', '2025-04-30 10:00:00')])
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

  it('raises the same reminder again after resetCheckedTodos while its window is open', () => {
    store([card('1', 'normal', '2025-04-30 10:00:00')])
    runFrom(new Date(2025, 3, 30, 8, 59, 58), 1)
    checker.resetCheckedTodos()
    vi.advanceTimersByTime(1000)
    expect(raised).toHaveLength(2)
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
})
