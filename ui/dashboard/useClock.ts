// A clock for one page: read at once, then every second, until the page goes.

import { onBeforeUnmount, shallowRef, type ShallowRef } from 'vue'

export const CLOCK_INTERVAL_MS = 1000

export function useClock(): Readonly<ShallowRef<Date>> {
  const now = shallowRef(new Date())
  const timer = setInterval(() => {
    now.value = new Date()
  }, CLOCK_INTERVAL_MS)
  onBeforeUnmount(() => clearInterval(timer))
  return now
}
