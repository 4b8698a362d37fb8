// What start-up and the root component need from the reminder feature.

export { AudioManager } from './AudioManager'
export {
  ALARM_SOUND_SRC,
  SHOW_REMINDER_EVENT,
  TodoReminderChecker,
  type ShowReminderDetail,
} from './TodoReminderChecker'
export { default as ReminderModal } from './ReminderModal.vue'
export { useReminderPopup, NOTIFICATION_ACTION_EVENT } from './useReminderPopup'
