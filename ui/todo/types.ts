// The stored shape of one todo card under the `todoList` key, and the fixed
// palettes and labels that go with it.

export type TodoType = 'normal' | 'day' | 'week' | 'month' | 'year'

export type RecurringType = Exclude<TodoType, 'normal'>

/**
 * "default": the reminder points of the settings (and the due moment when
 * that setting is on); "due": only at the due moment; "none": no reminder.
 */
export type ReminderChoice = 'default' | 'due' | 'none'

export const REMINDER_CHOICE_LABELS: Readonly<Record<ReminderChoice, string>> = {
  default: '使用默认提醒',
  due: '仅到期时',
  none: '不提醒',
}

export interface TodoTask {
  id: string
  content: string
  completed: boolean
}

// Members are listed in the order a newly created card writes them.
export interface TodoRecord {
  id: string
  title: string
  datetime: string
  type: TodoType
  tasks: TodoTask[]
  icon: string
  bgColor: string
  /** Only for "week": 0 = Sunday … 6 = Saturday. */
  dayOfWeek?: number
  /**
   * For "month" and "year": 1 to 31, or −1 for the last day of the month;
   * null when the dialog's day field was left empty.
   */
  dayOfMonth?: number | null
  /**
   * Only for recurring cards: the date (YYYY-MM-DD) of the occurrence the
   * tasks' ticks belong to. Absent in cards stored before it existed.
   */
  occurrenceDate?: string
  /** Only for "week": several weekdays (0 = Sunday …); when present it replaces `dayOfWeek`. */
  weekdays?: number[]
  /** Only for recurring cards: the last date (YYYY-MM-DD) with an occurrence. */
  endDate?: string
  /** Which reminders the card raises; absent means "default". */
  reminder?: ReminderChoice
  /** Only for recurring cards: every N days, weeks, months or years; absent means 1. */
  interval?: number
  /** Only for recurring cards: the first possible date (YYYY-MM-DD), where the counting of N starts. */
  startDate?: string
  /** Only for "year": the month, 1 to 12. */
  month?: number
}

/** What the card emits: one of title, date (with its recurrence day) or tasks. */
export type TodoPatch = Partial<
  Pick<TodoRecord, 'title' | 'datetime' | 'dayOfWeek' | 'dayOfMonth' | 'tasks' | 'reminder'>
>

/** One checklist line as the dialog hands it over: no id yet. */
export interface TodoDraftTask {
  content: string
  completed: boolean
}

/** The dialog's result, members in the order the dialog writes them. */
export interface TodoDraft {
  title: string
  tasks: TodoDraftTask[]
  datetime: string
  type: TodoType
  dayOfWeek?: number
  dayOfMonth?: number | null
  weekdays?: number[]
  endDate?: string
  reminder?: ReminderChoice
  interval?: number
  startDate?: string
  month?: number
}

/** Monday to Friday. */
export const WORKDAYS: readonly number[] = [1, 2, 3, 4, 5]

export const TODO_TYPES: readonly TodoType[] = ['normal', 'day', 'week', 'month', 'year']

export const RECURRING_TYPES: readonly RecurringType[] = ['day', 'week', 'month', 'year']

export const TODO_TYPE_LABELS: Readonly<Record<TodoType, string>> = {
  normal: '普通待办',
  day: '每日待办',
  week: '每周待办',
  month: '每月待办',
  year: '每年待办',
}

/** Indexed by `dayOfWeek`; shown as 周日 … 周六. */
export const WEEKDAY_LABELS: readonly string[] = ['日', '一', '二', '三', '四', '五', '六']

export const ICON_PALETTE: readonly string[] = [
  '⭐',
  '🔔',
  '📌',
  '📝',
  '📅',
  '📊',
  '📈',
  '📚',
  '💼',
  '🎯',
  '🛠️',
  '🔧',
]

export const COLOR_PALETTE: readonly string[] = [
  '#FFD6E7',
  '#FFADAD',
  '#FFC2A9',
  '#FFE9AA',
  '#D4F7BE',
  '#B5EAD7',
  '#C7CEEA',
  '#E2F0CB',
  '#FFDAC1',
  '#E0BBE4',
  '#FADDE1',
  '#FEF9A7',
]
