// The current moment, renewed when the local date changes: for views whose
// content follows the day, not every second.

import { onBeforeUnmount, shallowRef, type ShallowRef } from 'vue'

function msUntilNextDay(now: Date): number {
  const next = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1)
  return Math.max(1000, next.getTime() - now.getTime())
}

export function useCurrentDay(): Readonly<ShallowRef<Date>> {
  const day = shallowRef(new Date())
  let timer: ReturnType<typeof setTimeout> | undefined
  const schedule = (): void => {
    timer = setTimeout(() => {
      day.value = new Date()
      schedule()
    }, msUntilNextDay(day.value))
  }
  schedule()
  onBeforeUnmount(() => clearTimeout(timer))
  return day
}
