// The state of the one reminder popup: opened by `show-reminder`, closed by
// its buttons, and driven by the desktop notification's actions, which the
// host passes on as `reminder-notification-action` window events.

import { onBeforeUnmount, onMounted, reactive } from 'vue'
import { SHOW_REMINDER_EVENT, TodoReminderChecker } from './TodoReminderChecker'

export const NOTIFICATION_ACTION_EVENT = 'reminder-notification-action'

export interface ReminderPopupState {
  visible: boolean
  title: string | undefined
  desc: string | undefined
  soundSrc: string | undefined
  /** The reminder shown: what "稍后提醒" snoozes. */
  id: string
  /** Shown again on the user's request: the alarm has sounded already. */
  silent: boolean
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

export function useReminderPopup() {
  const reminder = reactive<ReminderPopupState>({
    visible: false,
    title: '',
    desc: '',
    soundSrc: '',
    id: '',
    silent: false,
  })

  // The payload is passed on unchecked: the popup has its own defaults.
  function onShowReminder(event: Event): void {
    const detail = (event as CustomEvent<ReminderDetail | null>).detail
    reminder.title = detail?.title
    reminder.desc = detail?.desc
    reminder.soundSrc = detail?.soundSrc
    reminder.id = typeof detail?.id === 'string' ? detail.id : ''
    reminder.silent = false
    reminder.visible = true
  }

  function closeReminder(): void {
    reminder.visible = false
  }

  function snoozeReminder(): void {
    if (reminder.id !== '') TodoReminderChecker.getInstance().snooze(reminder.id)
    closeReminder()
  }

  function onNotificationAction(event: Event): void {
    const detail = (event as CustomEvent<NotificationActionDetail | null>).detail
    const id = detail?.id
    if (typeof id !== 'string') return
    const showing = reminder.visible && reminder.id === id
    if (detail?.action === 'snooze') {
      TodoReminderChecker.getInstance().snooze(id)
      if (showing) closeReminder()
    } else if (detail?.action === 'show' && !showing) {
      const view = TodoReminderChecker.getInstance().describe(id)
      if (!view) return
      reminder.title = view.title
      reminder.desc = view.desc
      reminder.soundSrc = TodoReminderChecker.getInstance().soundSrc
      reminder.id = id
      reminder.silent = true
      reminder.visible = true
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
