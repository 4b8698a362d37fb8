// Today's agenda on the dashboard: its completion summary and ticking tasks
// off in the page's copy of the stored card list.

import { isRecord } from '../shared/isRecord'
import { isCardRecord } from '../todo/records'
import type { TodoRecord, TodoTask } from '../todo/types'

export { isCardRecord }

/**
 * How many of today's cards the dashboard draws. A busy day can hold a
 * thousand; the rest are one click away on the todo page.
 */
export const AGENDA_CARD_LIMIT = 12

export interface ShownAgenda<T> {
  /** The first cards of the day, in agenda order. */
  shown: T[]
  /** How many more the day holds. */
  more: number
}

export function shownAgenda<T>(agenda: readonly T[], limit = AGENDA_CARD_LIMIT): ShownAgenda<T> {
  const count = Math.max(0, Math.floor(limit))
  return { shown: agenda.slice(0, count), more: Math.max(0, agenda.length - count) }
}

export interface CompletionSummary {
  completed: number
  total: number
  /** 0 to 100, halves rounded up; 0 when there are no tasks. */
  percentage: number
}

function tasksOf(card: Pick<TodoRecord, 'tasks'>): unknown[] {
  return Array.isArray(card.tasks) ? card.tasks : []
}

export function completionSummary(cards: readonly Pick<TodoRecord, 'tasks'>[]): CompletionSummary {
  let total = 0
  let completed = 0
  for (const card of cards) {
    for (const task of tasksOf(card)) {
      total += 1
      if (isRecord(task) && task.completed === true) completed += 1
    }
  }
  // round(100 × completed / total) in whole numbers, so no float lands below a half.
  const percentage = total > 0 ? Math.floor((200 * completed + total) / (2 * total)) : 0
  return { completed, total, percentage }
}

export function summaryText({ completed, total, percentage }: CompletionSummary): string {
  return `今日任务完成情况：${completed}/${total} (${percentage}%)`
}

export function completionMessage(task: Pick<TodoTask, 'content'>): string {
  return `任务"${task.content}"已完成！`
}

export interface ToggleResult {
  /** The new copy of the whole stored list. */
  cards: unknown[]
  /** The first task that went from open to done, for the message. */
  completedTask: TodoTask | null
}

/**
 * Applies the `completed` values a card reported for its tasks (by position)
 * to the copy, matching tasks by id. Null when nothing in the copy matched:
 * then nothing is to be written.
 */
export function applyTaskToggle(
  copy: readonly unknown[],
  agenda: readonly TodoRecord[],
  cardId: string,
  reported: readonly unknown[],
): ToggleResult | null {
  const agendaCard = agenda.find((card) => card.id === cardId)
  if (!agendaCard) return null
  const index = copy.findIndex((entry) => isCardRecord(entry) && entry.id === cardId)
  if (index < 0) return null

  const card = copy[index] as TodoRecord
  const tasks = tasksOf(card).slice()
  let changed = false
  let completedTask: TodoTask | null = null
  tasksOf(agendaCard).forEach((agendaTask, position) => {
    const entry = reported[position]
    if (!isRecord(entry) || !('completed' in entry) || !isRecord(agendaTask)) return
    const at = tasks.findIndex((task) => isRecord(task) && task.id === agendaTask.id)
    if (at < 0) return
    const before = tasks[at] as TodoTask
    const after = { ...before, completed: entry.completed as boolean }
    tasks[at] = after
    changed = true
    if (before.completed !== true && after.completed === true) completedTask ??= after
  })
  if (!changed) return null

  const cards = copy.slice()
  cards[index] = { ...card, tasks }
  return { cards, completedTask }
}
