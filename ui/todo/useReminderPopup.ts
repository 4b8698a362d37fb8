// The state of the reminder popup: every `show-reminder` joins a queue and
// the popup shows its first entry; each entry leaves on its own buttons,
// which also withdraw its desktop notification. The notification's actions
// (passed on by the host as `reminder-notification-action` window events)
// act on the entry they belong to.

import { computed, onBeforeUnmount, onMounted, shallowRef } from 'vue'
import { enqueueReminder, showFirst, withoutReminder, type QueuedReminder } from './reminderQueue'
import { SHOW_REMINDER_EVENT, TodoReminderChecker } from './TodoReminderChecker'

export const NOTIFICATION_ACTION_EVENT = 'reminder-notification-action'

export interface ReminderPopupState extends QueuedReminder {
  visible: boolean
  /** How many reminders wait behind the one shown. */
  waiting: number
}

interface ReminderDetail {
  title?: string
  desc?: string
  soundSrc?: string
  id?: string
}

interface NotificationActionDetail {
  id?: unknown
  action?: unknown
}

const HIDDEN: QueuedReminder = { id: '', title: '', desc: '', soundSrc: '', silent: false }

export function useReminderPopup() {
  const queue = shallowRef<QueuedReminder[]>([])
  // The texts stay after the last close, as a closed popup keeps them.
  const last = shallowRef<QueuedReminder>(HIDDEN)

  const reminder = computed<ReminderPopupState>(() => {
    const shown = queue.value[0]
    return {
      ...(shown ?? last.value),
      visible: shown !== undefined,
      waiting: Math.max(0, queue.value.length - 1),
    }
  })

  function setQueue(next: QueuedReminder[]): void {
    if (next.length > 0) last.value = next[0]
    else if (queue.value.length > 0) last.value = queue.value[0]
    queue.value = next
  }

  // The payload is passed on unchecked: the popup has its own defaults.
  function onShowReminder(event: Event): void {
    const detail = (event as CustomEvent<ReminderDetail | null>).detail
    setQueue(
      enqueueReminder(queue.value, {
        id: typeof detail?.id === 'string' ? detail.id : '',
        title: detail?.title,
        desc: detail?.desc,
        soundSrc: detail?.soundSrc,
        silent: false,
      }),
    )
  }

  function removeShown(): string | null {
    const shown = queue.value[0]
    if (!shown) return null
    setQueue(queue.value.slice(1))
    return shown.id
  }

  /** " 我知道了 " or " × ": the reminder shown leaves, its notification too. */
  function closeReminder(): void {
    const id = removeShown()
    if (id) TodoReminderChecker.getInstance().withdrawNotification(id)
  }

  /** " 稍后提醒 ": raised again after the chosen minutes (the checker's default without one). */
  function snoozeReminder(minutes?: number): void {
    const id = removeShown()
    if (!id) return
    const checker = TodoReminderChecker.getInstance()
    checker.snooze(id, Date.now(), minutes)
    checker.withdrawNotification(id)
  }

  function onNotificationAction(event: Event): void {
    const detail = (event as CustomEvent<NotificationActionDetail | null>).detail
    const id = detail?.id
    if (typeof id !== 'string' || id === '') return
    const checker = TodoReminderChecker.getInstance()
    if (detail?.action === 'snooze') {
      checker.snooze(id)
      setQueue(withoutReminder(queue.value, id))
    } else if (detail?.action === 'show') {
      const waiting = queue.value.find((queued) => queued.id === id)
      if (waiting) {
        setQueue(showFirst(queue.value, waiting))
        return
      }
      const view = checker.describe(id)
      if (!view) return
      setQueue(
        showFirst(queue.value, {
          id,
          title: view.title,
          desc: view.desc,
          soundSrc: checker.soundSrc,
          silent: true,
        }),
      )
    }
  }

  onMounted(() => {
    window.addEventListener(SHOW_REMINDER_EVENT, onShowReminder)
    window.addEventListener(NOTIFICATION_ACTION_EVENT, onNotificationAction)
  })

  onBeforeUnmount(() => {
    window.removeEventListener(SHOW_REMINDER_EVENT, onShowReminder)
    window.removeEventListener(NOTIFICATION_ACTION_EVENT, onNotificationAction)
  })

  return { reminder, closeReminder, snoozeReminder }
}
