// Runs a check at the moments it asks for instead of at a fixed rate: after
// each run it is told when the next one is due and sleeps until then. A
// change wakes it at once. A clock set forward or back, or a machine waking
// from suspend, is noticed at the next short glance: the wall clock then
// moved differently from the monotonic one, and the check runs at once. So
// is a new time zone: the wall clock stays, but every local due time moves.

export interface TickClock {
  /** Wall-clock time, ms since the epoch (moves with clock changes). */
  wallNow(): number
  /** A monotonic time in ms (no jumps; it may stand still during suspend). */
  monoNow(): number
  /** The local zone's offset from UTC in minutes, as `Date#getTimezoneOffset`. */
  zoneOffset(): number
}

const SYSTEM_CLOCK: TickClock = {
  wallNow: () => Date.now(),
  monoNow: () => performance.now(),
  zoneOffset: () => new Date().getTimezoneOffset(),
}

/** How long a sleep lasts at most before the clocks are compared. */
export const GLANCE_MS = 10_000
/** Clocks drifting apart by more than this mean a clock change or a suspend. */
export const JUMP_TOLERANCE_MS = 1_000

export interface SleepingTickOptions {
  /** One run of the work. An error is logged and the schedule goes on. */
  run(): void
  /** The wall-clock moment of the next run, asked after each run. */
  nextRunAt(nowMs: number): number
  clock?: TickClock
}

export class SleepingTick {
  private readonly options: SleepingTickOptions
  private readonly clock: TickClock
  private timer: ReturnType<typeof setTimeout> | null = null
  private running = false
  private started = false
  private wakeAt = 0
  /** Both clocks and the zone when the current sleep began. */
  private sleptAt = { wall: 0, mono: 0, zone: 0 }

  constructor(options: SleepingTickOptions) {
    this.options = options
    this.clock = options.clock ?? SYSTEM_CLOCK
  }

  get active(): boolean {
    return this.started
  }

  /** Runs at once (in the next task), then on its own schedule. Starting twice changes nothing. */
  start(): void {
    if (this.started) return
    this.started = true
    this.arm(0)
  }

  stop(): void {
    this.started = false
    this.clear()
  }

  /**
   * Something the next moment depends on changed: run in the next task.
   * Changes made by the run itself are ignored, since the next moment is
   * asked for after the run anyway.
   */
  wake(): void {
    if (!this.started || this.running) return
    this.wakeAt = this.clock.wallNow()
    this.arm(0)
  }

  private clear(): void {
    if (this.timer !== null) clearTimeout(this.timer)
    this.timer = null
  }

  private arm(delay: number): void {
    this.clear()
    this.sleptAt = {
      wall: this.clock.wallNow(),
      mono: this.clock.monoNow(),
      zone: this.clock.zoneOffset(),
    }
    this.timer = setTimeout(() => this.onTimer(), Math.max(0, delay))
  }

  private onTimer(): void {
    this.timer = null
    const wall = this.clock.wallNow()
    const drift = wall - this.sleptAt.wall - (this.clock.monoNow() - this.sleptAt.mono)
    const sameZone = this.clock.zoneOffset() === this.sleptAt.zone
    if (wall < this.wakeAt && Math.abs(drift) <= JUMP_TOLERANCE_MS && sameZone) {
      this.arm(Math.min(this.wakeAt - wall, GLANCE_MS))
      return
    }
    this.runNow()
  }

  private runNow(): void {
    this.running = true
    try {
      this.options.run()
    } catch (error) {
      console.error('A scheduled check failed:', error)
    } finally {
      this.running = false
    }
    if (!this.started) return
    const now = this.clock.wallNow()
    try {
      this.wakeAt = this.options.nextRunAt(now)
    } catch (error) {
      // Without a plan, glance as often as the clocks are compared.
      console.error('Could not work out the next check:', error)
      this.wakeAt = now + GLANCE_MS
    }
    this.arm(Math.min(this.wakeAt - now, GLANCE_MS))
  }
}
