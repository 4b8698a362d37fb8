import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { RoundResult } from './syncRound'
import {
  FIRST_BACKOFF_MS,
  MAX_BACKOFF_MS,
  PERIOD_MS,
  SETTLE_MS,
  SyncSchedule,
} from './syncSchedule'
import { SyncError } from './transport'

const done: RoundResult = {
  kind: 'done',
  sent: 0,
  received: 0,
  from: [],
  application: null,
  notices: [],
}
const failed = (code: 'offline' | 'busy', retryAfterMs: number | null = null): RoundResult => ({
  kind: 'failed',
  message: '',
  error: new SyncError(code, '', retryAfterMs),
})

let results: RoundResult[]
let rounds: number
let schedule: SyncSchedule

beforeEach(() => {
  vi.useFakeTimers()
  results = []
  rounds = 0
  schedule = new SyncSchedule({
    round: () => {
      rounds += 1
      return Promise.resolve(results.shift() ?? done)
    },
    setTimer: (run, ms) => setTimeout(run, ms),
    clearTimer: (timer) => clearTimeout(timer),
  })
})

afterEach(() => {
  schedule.stop()
  vi.useRealTimers()
})

describe('the sync schedule', () => {
  it('runs at start and then every five minutes', async () => {
    schedule.start()
    await vi.advanceTimersByTimeAsync(0)
    expect(rounds).toBe(1)
    await vi.advanceTimersByTimeAsync(PERIOD_MS - 1)
    expect(rounds).toBe(1)
    await vi.advanceTimersByTimeAsync(1)
    expect(rounds).toBe(2)
  })

  it('runs a few seconds after changes settle, once for a burst of them', async () => {
    schedule.start()
    await vi.advanceTimersByTimeAsync(0)
    for (let i = 0; i < 5; i += 1) {
      schedule.changed()
      await vi.advanceTimersByTimeAsync(1000)
    }
    expect(rounds).toBe(1)
    await vi.advanceTimersByTimeAsync(SETTLE_MS)
    expect(rounds).toBe(2)
  })

  it('a change made while a round runs is synced a few seconds after it, not at the next period', async () => {
    let finish = () => {}
    schedule = new SyncSchedule({
      round: () => {
        rounds += 1
        return new Promise((resolve) => (finish = () => resolve(done)))
      },
      setTimer: (run, ms) => setTimeout(run, ms),
      clearTimer: (timer) => clearTimeout(timer),
    })
    schedule.start()
    await vi.advanceTimersByTimeAsync(0)
    schedule.changed()
    await vi.advanceTimersByTimeAsync(1000)
    finish()
    await vi.advanceTimersByTimeAsync(SETTLE_MS - 1)
    expect(rounds).toBe(1)
    await vi.advanceTimersByTimeAsync(1)
    expect(rounds).toBe(2)
    finish()
    // Nothing changed during the second: the period follows.
    await vi.advanceTimersByTimeAsync(PERIOD_MS - 1)
    expect(rounds).toBe(2)
    await vi.advanceTimersByTimeAsync(1)
    expect(rounds).toBe(3)
  })

  it('backs off on offline and busy, longer each time, as long as the server asks', async () => {
    results = [failed('offline'), failed('offline'), failed('busy', 10 * 60_000), done]
    schedule.start()
    await vi.advanceTimersByTimeAsync(0)
    schedule.changed()
    await vi.advanceTimersByTimeAsync(FIRST_BACKOFF_MS - 1)
    expect(rounds).toBe(1)
    await vi.advanceTimersByTimeAsync(1)
    expect(rounds).toBe(2)
    await vi.advanceTimersByTimeAsync(2 * FIRST_BACKOFF_MS)
    expect(rounds).toBe(3)
    await vi.advanceTimersByTimeAsync(10 * 60_000 - 1)
    expect(rounds).toBe(3)
    await vi.advanceTimersByTimeAsync(1)
    expect(rounds).toBe(4)
    // Back to the normal pace.
    await vi.advanceTimersByTimeAsync(PERIOD_MS)
    expect(rounds).toBe(5)
  })

  it('never waits more than the longest back-off', async () => {
    results = Array.from({ length: 12 }, () => failed('offline'))
    schedule.start()
    await vi.advanceTimersByTimeAsync(0)
    await vi.advanceTimersByTimeAsync(11 * MAX_BACKOFF_MS)
    expect(rounds).toBeGreaterThanOrEqual(12)
  })

  it('" 立即同步 " runs at once, past a back-off', async () => {
    results = [failed('offline')]
    schedule.start()
    await vi.advanceTimersByTimeAsync(0)
    await schedule.now()
    expect(rounds).toBe(2)
  })

  it('a question holds the automatic rounds until the user acts', async () => {
    results = [{ kind: 'ask', question: 'setUpFresh' }]
    schedule.start()
    await vi.advanceTimersByTimeAsync(0)
    schedule.changed()
    await vi.advanceTimersByTimeAsync(2 * PERIOD_MS)
    expect(rounds).toBe(1)
    await schedule.now()
    expect(rounds).toBe(2)
  })

  it('one round at a time; a request meanwhile runs once after it', async () => {
    let finish: (() => void) | null = null
    const slow = new SyncSchedule({
      round: () => {
        rounds += 1
        return new Promise((resolve) => {
          finish = () => resolve(done)
        })
      },
      setTimer: (run, ms) => setTimeout(run, ms),
      clearTimer: (timer) => clearTimeout(timer),
    })
    slow.start()
    void slow.now()
    void slow.now()
    expect(rounds).toBe(1)
    finish!()
    await vi.advanceTimersByTimeAsync(0)
    expect(rounds).toBe(2)
    finish!()
    await vi.advanceTimersByTimeAsync(0)
    expect(rounds).toBe(2)
    slow.stop()
  })
})
