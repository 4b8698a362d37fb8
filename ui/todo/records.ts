// Making new cards and tasks, and merging a card's changes.

import { isRecord } from '../shared/isRecord'
import {
  COLOR_PALETTE,
  ICON_PALETTE,
  type TodoDraft,
  type TodoPatch,
  type TodoRecord,
  type TodoTask,
} from './types'

/** Entries of a stored list that can be cards; anything else is not shown. */
export function isCardRecord(entry: unknown): entry is TodoRecord {
  return isRecord(entry)
}

export type RandomSource = () => number

/** Creation time in ms, then up to 9 random base-36 characters. */
export function newTaskId(nowMs: number = Date.now(), random: RandomSource = Math.random): string {
  return `${nowMs}${random().toString(36).slice(2, 11)}`
}

export function pickFromPalette(
  palette: readonly string[],
  random: RandomSource = Math.random,
): string {
  return palette[Math.min(palette.length - 1, Math.floor(random() * palette.length))]
}

/** A stored card from the dialog's result: ids, icon and colour are added here. */
export function buildTodoRecord(
  draft: TodoDraft,
  nowMs: number = Date.now(),
  random: RandomSource = Math.random,
): TodoRecord {
  const record: TodoRecord = {
    id: String(nowMs),
    title: draft.title,
    datetime: draft.datetime,
    type: draft.type,
    tasks: draft.tasks.map((task) => ({
      id: newTaskId(nowMs, random),
      content: task.content,
      completed: task.completed,
    })),
    icon: pickFromPalette(ICON_PALETTE, random),
    bgColor: pickFromPalette(COLOR_PALETTE, random),
  }
  if ('dayOfWeek' in draft) record.dayOfWeek = draft.dayOfWeek
  if ('dayOfMonth' in draft) record.dayOfMonth = draft.dayOfMonth
  if (draft.weekdays !== undefined) record.weekdays = [...draft.weekdays]
  if (draft.endDate !== undefined) record.endDate = draft.endDate
  // The default is not written: a card without the member reads the same.
  if (draft.reminder !== undefined && draft.reminder !== 'default') record.reminder = draft.reminder
  return record
}

/** A new record: the old members overwritten by the patch's. */
export function applyPatch(record: TodoRecord, patch: TodoPatch): TodoRecord {
  return { ...record, ...patch }
}

/** The task array with one task replaced through `change`; the others are kept as they are. */
export function replaceTask(
  tasks: readonly TodoTask[],
  id: string,
  change: (task: TodoTask) => TodoTask,
): TodoTask[] {
  return tasks.map((task) => (task.id === id ? change(task) : task))
}
