// A clock for one page: read at once, then on every turn of the second, until
// the page goes. While the window is hidden or minimised nobody sees it, so
// it sleeps and reads the time afresh when the window shows again.

import { onBeforeUnmount, shallowRef, type ShallowRef } from 'vue'

export const CLOCK_INTERVAL_MS = 1000

/** Milliseconds from `nowMs` to the next whole second (never 0: a tick just ran). */
export function msToNextSecond(nowMs: number): number {
  return CLOCK_INTERVAL_MS - (((nowMs % CLOCK_INTERVAL_MS) + CLOCK_INTERVAL_MS) % CLOCK_INTERVAL_MS)
}

export function useClock(): Readonly<ShallowRef<Date>> {
  const now = shallowRef(new Date())
  let timer: ReturnType<typeof setTimeout> | undefined

  // One timer to the next whole second rather than a fixed interval: the
  // shown second changes with the real one, and a tick never lands twice in
  // the same second.
  function schedule(): void {
    clearTimeout(timer)
    timer = setTimeout(tick, msToNextSecond(Date.now()))
  }

  function tick(): void {
    now.value = new Date()
    schedule()
  }

  function onVisibilityChange(): void {
    if (document.hidden) {
      clearTimeout(timer)
      timer = undefined
    } else {
      tick()
    }
  }

  document.addEventListener('visibilitychange', onVisibilityChange)
  if (!document.hidden) schedule()

  onBeforeUnmount(() => {
    clearTimeout(timer)
    document.removeEventListener('visibilitychange', onVisibilityChange)
  })
  return now
}
