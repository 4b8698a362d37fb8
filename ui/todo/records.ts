// Making new cards and tasks, and merging a card's changes.

import { isRecord } from '../shared/isRecord'
import { SCHEDULE_MEMBERS } from './recurrence'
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
  copyScheduleOf(draft, record)
  return record
}

// The draft's rule and reminder choice, in the order a new card writes them.
function copyScheduleOf(draft: TodoDraft, record: TodoRecord): void {
  if ('dayOfWeek' in draft) record.dayOfWeek = draft.dayOfWeek
  if ('dayOfMonth' in draft) record.dayOfMonth = draft.dayOfMonth
  if (draft.weekdays !== undefined) record.weekdays = [...draft.weekdays]
  if (draft.endDate !== undefined) record.endDate = draft.endDate
  // The default is not written: a card without the member reads the same.
  if (draft.reminder !== undefined && draft.reminder !== 'default') record.reminder = draft.reminder
  if (draft.interval !== undefined) record.interval = draft.interval
  if (draft.startDate !== undefined) record.startDate = draft.startDate
  if (draft.month !== undefined) record.month = draft.month
}

// What the edit dialog replaces; everything else of the card stays.
const REPLACED_BY_EDIT = new Set<string>([
  'title',
  'datetime',
  'type',
  'reminder',
  ...SCHEDULE_MEMBERS,
])

/**
 * The card with title, time, rule and reminder choice taken from the edit
 * dialog's result; its id, tasks, looks and any other member stay, and a
 * member the new rule does not use is dropped.
 */
export function withScheduleOf(card: TodoRecord, draft: TodoDraft): TodoRecord {
  const record: TodoRecord = {
    id: card.id,
    title: draft.title,
    datetime: draft.datetime,
    type: draft.type,
    tasks: card.tasks,
    icon: card.icon,
    bgColor: card.bgColor,
  }
  copyScheduleOf(draft, record)
  for (const [member, value] of Object.entries(card)) {
    if (!(member in record) && !REPLACED_BY_EDIT.has(member)) {
      ;(record as unknown as Record<string, unknown>)[member] = value
    }
  }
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
