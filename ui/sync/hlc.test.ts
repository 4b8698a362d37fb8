import { describe, expect, it } from 'vitest'
import { HybridClock, compareStamps, makeStamp, readStamp } from './hlc'

const HOUR = 3_600_000

describe('hybrid clock', () => {
  it('orders stamps as wall time, then counter, then device', () => {
    const stamps = [
      makeStamp({ wall: 2, counter: 0, device: 'a' }),
      makeStamp({ wall: 1, counter: 5, device: 'z' }),
      makeStamp({ wall: 1, counter: 5, device: 'b' }),
      makeStamp({ wall: 10, counter: 0, device: 'a' }),
    ]
    expect([...stamps].sort(compareStamps).map((s) => readStamp(s))).toEqual([
      { wall: 1, counter: 5, device: 'b' },
      { wall: 1, counter: 5, device: 'z' },
      { wall: 2, counter: 0, device: 'a' },
      { wall: 10, counter: 0, device: 'a' },
    ])
  })

  it('never goes back when the wall clock does', () => {
    let wall = 5000
    const clock = new HybridClock('a', () => wall)
    const first = clock.now()
    wall = 1000
    const second = clock.now()
    expect(compareStamps(second, first)).toBeGreaterThan(0)
    expect(readStamp(second)).toEqual({ wall: 5000, counter: 1, device: 'a' })
  })

  it.each([
    ['hours behind', -5 * HOUR],
    ['hours ahead', 5 * HOUR],
  ])(
    'a computer %s stamps an edit made after it saw a change later than that change',
    (_, skew) => {
      const truth = 1_000_000_000
      const other = new HybridClock('b', () => truth + 3 * HOUR)
      const seen = other.now()
      const here = new HybridClock('a', () => truth + skew)
      here.receive(seen)
      expect(compareStamps(here.now(), seen)).toBeGreaterThan(0)
    },
  )

  it('picks up where it left off', () => {
    const before = new HybridClock('a', () => 100)
    before.now()
    const last = before.now()
    const after = new HybridClock('a', () => 50, before.last())
    expect(compareStamps(after.now(), last)).toBeGreaterThan(0)
  })
})
