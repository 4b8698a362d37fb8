import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { afterFirstFrame } from './afterFirstFrame'

// Frames are under the test's control: `paint()` runs the waiting frame callbacks.
let frames: Map<number, FrameRequestCallback>
let nextFrame: number

function paint(): void {
  const waiting = [...frames.values()]
  frames.clear()
  for (const callback of waiting) callback(0)
}

beforeEach(() => {
  vi.useFakeTimers()
  frames = new Map()
  nextFrame = 1
  vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => {
    frames.set(nextFrame, callback)
    return nextFrame++
  })
  vi.stubGlobal('cancelAnimationFrame', (id: number) => frames.delete(id))
})

afterEach(() => {
  vi.useRealTimers()
  vi.unstubAllGlobals()
})

describe('work the first screen does not show', () => {
  it('runs once, in the task after the first paint, not before it', () => {
    const work = vi.fn()
    afterFirstFrame(work)
    vi.advanceTimersByTime(0)
    expect(work).not.toHaveBeenCalled()
    paint()
    expect(work).not.toHaveBeenCalled()
    vi.advanceTimersByTime(0)
    expect(work).toHaveBeenCalledTimes(1)
    vi.advanceTimersByTime(10_000)
    paint()
    expect(work).toHaveBeenCalledTimes(1)
  })

  it('runs all the same when no frame is painted (a window that starts hidden)', () => {
    const work = vi.fn()
    afterFirstFrame(work)
    vi.advanceTimersByTime(249)
    expect(work).not.toHaveBeenCalled()
    vi.advanceTimersByTime(1)
    expect(work).toHaveBeenCalledTimes(1)
    paint()
    vi.advanceTimersByTime(10_000)
    expect(work).toHaveBeenCalledTimes(1)
  })

  it.each([
    ['before the paint', () => {}],
    ['between the paint and its task', paint],
  ])('cancelled %s, never runs', (_, step) => {
    const work = vi.fn()
    const cancel = afterFirstFrame(work)
    step()
    cancel()
    paint()
    vi.advanceTimersByTime(10_000)
    expect(work).not.toHaveBeenCalled()
  })
})
