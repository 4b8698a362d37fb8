// The page's side of the tray icon: the host learns how many cards are due
// today (the icon's tooltip), and the icon's "新建待办" arrives here as a
// `tray-action` window event.

import { computed, nextTick, shallowRef, watch } from 'vue'
import type { Router } from 'vue-router'
import { invoke } from '../shared/bridge'
import { cardsDueOn } from '../todo/dueToday'
import { todoListDocument } from '../todo/todoDocument'
import { runPageAction } from './shortcuts'

export const TRAY_ACTION_EVENT = 'tray-action'

/** The cards of `stored` that are due on `now`'s day; entries that are no card do not count. */
export function dueTodayCount(stored: unknown, now: Date): number {
  if (!Array.isArray(stored)) return 0
  return cardsDueOn(stored, now).length
}

function msUntilNextDay(now: Date): number {
  const next = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1)
  return Math.max(1000, next.getTime() - now.getTime())
}

/**
 * Tells the host the count now, after every change of the cards and at
 * each midnight. Returns the stop function.
 */
export function syncDueTodayCount(): () => void {
  const day = shallowRef(new Date())
  let timer: ReturnType<typeof setTimeout> | undefined
  const schedule = (): void => {
    timer = setTimeout(() => {
      day.value = new Date()
      schedule()
    }, msUntilNextDay(day.value))
  }
  schedule()
  const count = computed(() => {
    const read = todoListDocument.load()
    return dueTodayCount(read.kind === 'ok' ? read.value : [], day.value)
  })
  const stopWatch = watch(
    count,
    (value) => {
      invoke('tray_set_due_today', { count: value }).catch((reason: unknown) => {
        console.error('Failed to pass the due count to the tray:', reason)
      })
    },
    { immediate: true },
  )
  return () => {
    clearTimeout(timer)
    stopWatch()
  }
}

/** "新建待办" from the tray: the todo page, then its "new" action (as Ctrl+N there). */
export function listenForTrayActions(router: Pick<Router, 'push'>): () => void {
  async function onTrayAction(event: Event): Promise<void> {
    const detail: unknown = (event as CustomEvent<unknown>).detail
    if (typeof detail !== 'object' || detail === null) return
    if ((detail as { action?: unknown }).action !== 'new-todo') return
    // A dialog in the way keeps the keys: the user finishes it first.
    if (document.querySelector('[aria-modal="true"]') !== null) return
    await router.push('/todo')
    await nextTick()
    runPageAction('new')
  }
  const listener = (event: Event): void => void onTrayAction(event)
  window.addEventListener(TRAY_ACTION_EVENT, listener)
  return () => window.removeEventListener(TRAY_ACTION_EVENT, listener)
}
