// The current moment, renewed when the local date changes: for views whose
// content follows the day, not every second. It keeps the same value all day,
// so nothing that reads it renders again until the date turns.

import { onBeforeUnmount, shallowRef, type ShallowRef } from 'vue'

/**
 * The longest sleep between two looks at the date. A timer set for midnight
 * fires late after a suspend or when the system clock is set forward; a look
 * once a minute catches both at the cost of one wake-up, with no render.
 */
export const DAY_CHECK_MAX_MS = 60_000

/** Milliseconds from `now` to the next local midnight, at most `DAY_CHECK_MAX_MS` and at least 1. */
export function msToNextDayCheck(now: Date): number {
  const next = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1)
  return Math.min(DAY_CHECK_MAX_MS, Math.max(1, next.getTime() - now.getTime()))
}

/** True when the two moments fall on different local dates. */
export function isOtherDay(a: Date, b: Date): boolean {
  return (
    a.getDate() !== b.getDate() ||
    a.getMonth() !== b.getMonth() ||
    a.getFullYear() !== b.getFullYear()
  )
}

export function useCurrentDay(): Readonly<ShallowRef<Date>> {
  const day = shallowRef(new Date())
  let timer: ReturnType<typeof setTimeout> | undefined

  function look(): void {
    const now = new Date()
    if (isOtherDay(now, day.value)) day.value = now
    clearTimeout(timer)
    timer = setTimeout(look, msToNextDayCheck(now))
  }

  // Back from hidden (often after a suspend): the date may have turned.
  function onVisibilityChange(): void {
    if (!document.hidden) look()
  }

  document.addEventListener('visibilitychange', onVisibilityChange)
  timer = setTimeout(look, msToNextDayCheck(day.value))
  onBeforeUnmount(() => {
    clearTimeout(timer)
    document.removeEventListener('visibilitychange', onVisibilityChange)
  })
  return day
}
