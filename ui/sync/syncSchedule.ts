// When sync runs: at start, a few seconds after changes settle, every five
// minutes, and at once on " 立即同步 ". One round at a time; a round asked for
// while one runs follows it. After a failure it waits longer each time (or
// as long as a busy server asked), and a question to the user (or a target
// this version cannot use) holds the automatic rounds until the user acts.
// Rounds are asynchronous work on the host's worker: the window never waits.

import type { RoundResult } from './syncRound'
import { SYNC_ERROR_MESSAGES, SyncError } from './transport'

export const SETTLE_MS = 5_000
export const PERIOD_MS = 5 * 60_000
export const FIRST_BACKOFF_MS = 30_000
export const MAX_BACKOFF_MS = 30 * 60_000

export interface ScheduleDeps {
  round(): Promise<RoundResult>
  setTimer(run: () => void, ms: number): ReturnType<typeof setTimeout>
  clearTimer(timer: ReturnType<typeof setTimeout>): void
  /** Told after every round. */
  onResult?(result: RoundResult): void
}

export class SyncSchedule {
  private timer: ReturnType<typeof setTimeout> | null = null
  private running: Promise<void> | null = null
  private again = false
  private backoffMs = 0
  /** Automatic rounds wait until the user acts (a question, a refused target). */
  private held = false
  private started = false
  /** A document changed since the running round began: it may not have seen the change. */
  private changedSinceStart = false

  constructor(private readonly deps: ScheduleDeps) {}

  /** The round at start, then the rest on their own. */
  start(): void {
    if (this.started) return
    this.started = true
    this.request()
  }

  stop(): void {
    this.started = false
    this.clear()
  }

  /** A document changed: a round once changes have settled, unless one is held back. */
  changed(): void {
    if (!this.started || this.held || this.backoffMs > 0) return
    this.changedSinceStart = true
    this.schedule(SETTLE_MS)
  }

  /** " 立即同步 ", or the user answered a question: now, whatever waited. */
  now(): Promise<void> {
    this.held = false
    this.backoffMs = 0
    this.started = true
    return this.request()
  }

  private clear(): void {
    if (this.timer !== null) this.deps.clearTimer(this.timer)
    this.timer = null
  }

  private schedule(ms: number): void {
    this.clear()
    this.timer = this.deps.setTimer(() => {
      this.timer = null
      void this.request()
    }, ms)
  }

  private request(): Promise<void> {
    if (this.running) {
      this.again = true
      return this.running
    }
    this.clear()
    this.running = this.runRounds().finally(() => {
      this.running = null
    })
    return this.running
  }

  private async runRounds(): Promise<void> {
    do {
      this.again = false
      this.changedSinceStart = false
      let result: RoundResult
      try {
        result = await this.deps.round()
      } catch (error) {
        // A fault of the page's own: said on the console, tried again later.
        console.error('Sync error:', error)
        result = { kind: 'failed', message: SYNC_ERROR_MESSAGES.io, error: new SyncError('io') }
      }
      this.deps.onResult?.(result)
      this.after(result)
    } while (this.again && !this.held && this.backoffMs === 0)
  }

  private after(result: RoundResult): void {
    if (!this.started) return
    if (result.kind === 'ask' || result.kind === 'refused') {
      this.held = true
      this.clear()
      return
    }
    if (result.kind === 'failed') {
      this.backoffMs = Math.min(
        MAX_BACKOFF_MS,
        Math.max(this.backoffMs * 2, FIRST_BACKOFF_MS, result.error.retryAfterMs ?? 0),
      )
      this.schedule(this.backoffMs)
      return
    }
    this.backoffMs = 0
    // A change made while the round ran keeps its few seconds, not the five minutes.
    this.schedule(this.changedSinceStart ? SETTLE_MS : PERIOD_MS)
  }
}
