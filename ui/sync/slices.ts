// Long work on the page's thread written once, as a generator that yields
// wherever it may stop, and run either in one go or in slices that give the
// thread back between them. Both ways run the same steps in the same order,
// so they give the same result.

/** Work that may stop at each `yield`; its return value is the result. */
export type Steps<T> = Generator<void, T, void>

/** Gives the page's thread back once a slice has run its time. */
export interface Slicer {
  pause(): Promise<void>
  /** Time in milliseconds; only differences are used. */
  now(): number
  sliceMs: number
}

export const SLICE_MS = 8

export function slicer(
  pause: () => Promise<void>,
  now: () => number = () => performance.now(),
  sliceMs = SLICE_MS,
): Slicer {
  return { pause, now, sliceMs }
}

/** Runs the steps without stopping. */
export function inOneGo<T>(steps: Steps<T>): T {
  for (;;) {
    const step = steps.next()
    if (step.done) return step.value
  }
}

/** Runs the steps, pausing at a yield once `sliceMs` have passed; in one go without a slicer. */
export async function inSlices<T>(steps: Steps<T>, slices: Slicer | null): Promise<T> {
  if (slices === null) return inOneGo(steps)
  let sliceStart = slices.now()
  for (;;) {
    const step = steps.next()
    if (step.done) return step.value
    if (slices.now() - sliceStart >= slices.sliceMs) {
      await slices.pause()
      sliceStart = slices.now()
    }
  }
}
