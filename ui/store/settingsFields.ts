// The type and range of every field of the settings record, checked on load
// and on import. A wrong field falls back to its default on its own; the
// others are kept.

import { isRecord } from '../shared/isRecord'
import { isCssBackground, isCssColour } from '../shared/cssValues'
import type { ReminderTime, SystemSettings } from './types'

export type SettingsField = keyof SystemSettings

const MAX_SITE_NAME = 200
const MAX_REMINDER_POINTS = 100
// Ten years ahead is far beyond any reminder; larger numbers are noise.
const MAX_REMINDER_SECONDS = 10 * 366 * 24 * 3600
// A root-relative path of the asset table, like the default logo.
const LOGO_PATH = /^\/[A-Za-z0-9._-]+(?:\/[A-Za-z0-9._-]+)*$/

const isFlag = (value: unknown): boolean => typeof value === 'boolean'

function isReminderTime(value: unknown): value is ReminderTime {
  return (
    isRecord(value) &&
    typeof value.time === 'number' &&
    Number.isFinite(value.time) &&
    value.time >= 0 &&
    value.time <= MAX_REMINDER_SECONDS &&
    typeof value.enabled === 'boolean'
  )
}

// A record, so that a field added to the settings type must be checked too.
const FIELD_CHECKS: Readonly<Record<SettingsField, (value: unknown) => boolean>> = {
  siteName: (value) => typeof value === 'string' && value.length <= MAX_SITE_NAME,
  logo: (value) => typeof value === 'string' && LOGO_PATH.test(value) && !value.includes('..'),
  todoTasksWhiteBackground: isFlag,
  navbarBackgroundColor: isCssColour,
  timelineHeaderBackgroundColor: isCssColour,
  todoListHeaderBackgroundColor: isCssColour,
  reminderTimes: (value) =>
    Array.isArray(value) &&
    value.length > 0 &&
    value.length <= MAX_REMINDER_POINTS &&
    value.every(isReminderTime),
  clockBackground: isCssBackground,
  syncFirstTaskWithTitle: isFlag,
  muteFinishedTodos: isFlag,
  backgroundMode: isFlag,
  remindAtDue: isFlag,
  appearance: (value) => value === 'system' || value === 'light' || value === 'dark',
}

export const SETTINGS_FIELDS = Object.keys(FIELD_CHECKS) as SettingsField[]

/** How the settings page names each field, for the message of an import that reset some. */
export const SETTINGS_FIELD_LABELS: Readonly<Record<SettingsField, string>> = {
  siteName: '网站名称',
  logo: '网站图标',
  todoTasksWhiteBackground: '待办事项卡片白色背景',
  navbarBackgroundColor: '顶部导航栏背景色',
  timelineHeaderBackgroundColor: '时间轴顶部背景色',
  todoListHeaderBackgroundColor: '待办事项卡片顶部背景色',
  reminderTimes: '提醒时间点',
  clockBackground: '时钟背景颜色',
  syncFirstTaskWithTitle: '第一个任务与标题同步',
  muteFinishedTodos: '任务全部完成的待办不再提醒',
  backgroundMode: '关闭窗口后在后台继续提醒',
  remindAtDue: '到期时提醒',
  appearance: '外观',
}

export interface CheckedSettings {
  /** The known fields that passed their check (copies; unknown fields are dropped). */
  fields: Partial<SystemSettings>
  /** Known fields that were present but wrong, in the record's order. */
  reset: SettingsField[]
}

export function isValidSettingsField(field: SettingsField, value: unknown): boolean {
  return FIELD_CHECKS[field](value)
}

/** Checks every known field `record` holds; a value that is no record holds none. */
export function checkSettingsFields(record: unknown): CheckedSettings {
  const fields: Record<string, unknown> = {}
  const reset: SettingsField[] = []
  if (!isRecord(record)) return { fields, reset }
  for (const field of SETTINGS_FIELDS) {
    if (!Object.hasOwn(record, field)) continue
    const value = record[field]
    if (!FIELD_CHECKS[field](value)) {
      reset.push(field)
      continue
    }
    // Only the two members of each point, so nothing else rides along.
    fields[field] =
      field === 'reminderTimes'
        ? (value as ReminderTime[]).map(({ time, enabled }) => ({ time, enabled }))
        : value
  }
  return { fields: fields as Partial<SystemSettings>, reset }
}

/** "网站名称、时钟背景颜色": the fields named as the settings page does. */
export function settingsFieldNames(fields: readonly SettingsField[]): string {
  return fields.map((field) => SETTINGS_FIELD_LABELS[field]).join('、')
}
