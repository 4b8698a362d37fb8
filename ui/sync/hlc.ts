// A hybrid logical clock: wall time where the clocks agree, a counter where
// they do not. A computer whose clock is hours behind still stamps an edit
// made after it saw another computer's change later than that change, since
// every stamp seen moves the clock forward. The device id breaks ties.
//
// A stamp is one string that sorts as the clock does:
// 15 digits of wall time (ms), 6 of counter, then the device id.

export type Stamp = string

const WALL_DIGITS = 15
const COUNTER_DIGITS = 6
const STAMP = /^(\d{15}):(\d{6}):(.+)$/

export interface StampParts {
  wall: number
  counter: number
  device: string
}

export function makeStamp(parts: StampParts): Stamp {
  return `${String(parts.wall).padStart(WALL_DIGITS, '0')}:${String(parts.counter).padStart(COUNTER_DIGITS, '0')}:${parts.device}`
}

export function readStamp(stamp: Stamp): StampParts | null {
  const match = STAMP.exec(stamp)
  if (!match) return null
  return { wall: Number(match[1]), counter: Number(match[2]), device: match[3] }
}

export function isStamp(value: unknown): value is Stamp {
  return typeof value === 'string' && STAMP.test(value)
}

/** Negative, zero or positive as `a` is before, the same as or after `b`. */
export function compareStamps(a: Stamp, b: Stamp): number {
  return a < b ? -1 : a > b ? 1 : 0
}

export function deviceOf(stamp: Stamp): string {
  return readStamp(stamp)?.device ?? ''
}

export function wallOf(stamp: Stamp): number {
  return readStamp(stamp)?.wall ?? 0
}

export class HybridClock {
  private wall: number
  private counter: number

  constructor(
    private readonly device: string,
    private readonly physical: () => number,
    last: Stamp | null = null,
  ) {
    const parts = last === null ? null : readStamp(last)
    this.wall = parts?.wall ?? 0
    this.counter = parts?.counter ?? 0
  }

  /** A stamp later than every stamp made or seen so far. */
  now(): Stamp {
    const physical = Math.floor(this.physical())
    if (physical > this.wall) {
      this.wall = physical
      this.counter = 0
    } else {
      this.counter += 1
    }
    return makeStamp({ wall: this.wall, counter: this.counter, device: this.device })
  }

  /** Takes in a stamp from elsewhere, so that later stamps made here sort after it. */
  receive(stamp: Stamp): void {
    const parts = readStamp(stamp)
    if (!parts) return
    if (parts.wall > this.wall || (parts.wall === this.wall && parts.counter > this.counter)) {
      this.wall = parts.wall
      this.counter = parts.counter
    }
  }

  /** The last stamp made or seen, for keeping the clock across runs. */
  last(): Stamp {
    return makeStamp({ wall: this.wall, counter: this.counter, device: this.device })
  }
}
