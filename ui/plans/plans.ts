// The plan record and every rule the plans page applies to it. All functions
// are pure: the clock (`now`, ms since the epoch) and the random source are
// arguments, and lists and records are never changed in place.

import { dateText, localDateParts, utcDateParts } from '../shared/dateFormat'
import { isRecord } from '../shared/isRecord'

export interface PlanItem {
  id: number
  name: string
  /** 1 = done, 0 = not done. */
  completed: number
  createTime: number
  /** When the item was last ticked (ms); absent while it is not done. */
  completedAt?: number
}

export interface Plan {
  id: number
  createTime: number
  name: string
  items: PlanItem[]
  /** 1 when the plan has items and all of them are done, else 0. */
  completed: number
  /** 00:00 UTC of the chosen calendar date; absent when no date is set. */
  plannedCompletionTime?: number
}

/** An item as the plan dialog hands it over: kept items still carry their `id`. */
export interface PlanDraftItem {
  id?: number
  createTime?: number
  name: string
  completed: number
}

/** What the dialog reports when a plan is created. */
export interface PlanDraft {
  name: string
  items: PlanDraftItem[]
  plannedCompletionTime?: number
}

/** What the dialog reports when a plan is edited: the plan with the entered values laid over it. */
export type PlanEdit = Omit<Plan, 'items'> & { items: PlanDraftItem[] }

export type PlanStatus = 'completed' | 'overdue' | 'in-progress'

export const STATUS_TEXT: Record<PlanStatus, string> = {
  completed: '已完成',
  overdue: '已逾期',
  'in-progress': '进行中',
}

const DAY_MS = 86_400_000

// ---------------------------------------------------------------------------
// Reading the stored list

function isItem(value: unknown): value is PlanItem {
  return isRecord(value) && typeof value.id === 'number' && typeof value.name === 'string'
}

function isPlan(value: unknown): value is Plan {
  return (
    isRecord(value) &&
    typeof value.id === 'number' &&
    typeof value.name === 'string' &&
    Array.isArray(value.items) &&
    value.items.every(isItem)
  )
}

/**
 * The stored `plans` value as a plan list, or null when it is not one. Keys
 * may come in any order and unknown keys are kept; only what the page needs
 * to draw and change a plan is checked.
 */
export function parsePlans(value: unknown): Plan[] | null {
  if (!Array.isArray(value) || !value.every(isPlan)) return null
  return value
}

// ---------------------------------------------------------------------------
// Counting

/** 1 when there are items and every one is done, else 0. */
export function completionOf(items: readonly PlanItem[]): number {
  return items.length > 0 && items.every((item) => item.completed === 1) ? 1 : 0
}

export function doneCount(items: readonly PlanItem[]): number {
  return items.filter((item) => item.completed === 1).length
}

export function openCount(items: readonly PlanItem[]): number {
  return items.filter((item) => item.completed === 0).length
}

/** Share of done items in per cent, unrounded; 0 without items. */
export function progressShare(items: readonly PlanItem[]): number {
  if (items.length === 0) return 0
  // Multiplying first keeps exact halves exact (7 of 40 is 17.5, not 17.4999…).
  return (doneCount(items) * 100) / items.length
}

/** Share of done items rounded to a whole per cent, halves up ("1 of 8" → 13). */
export function progressPercent(items: readonly PlanItem[]): number {
  return Math.round(progressShare(items))
}

/** Bar colour of a list row, from the unrounded share: exactly 50 % is still orange. */
export function listBarColor(share: number): string {
  if (share >= 100) return '#4caf50'
  if (share > 50) return '#2196f3'
  if (share > 25) return '#ff9800'
  return '#f44336'
}

/** Bar colour of the detail view, from the rounded percentage: exactly 50 % is blue. */
export function detailBarColor(percent: number): string {
  if (percent >= 100) return '#4caf50'
  if (percent >= 50) return '#2196f3'
  if (percent >= 25) return '#ff9800'
  return '#f44336'
}

/** Items ticked on today's local date. Items ticked before this was recorded count as not today. */
export function completedTodayCount(items: readonly PlanItem[], now: number): number {
  const start = new Date(now)
  start.setHours(0, 0, 0, 0)
  const end = new Date(start)
  end.setDate(end.getDate() + 1)
  return items.filter(
    (item) =>
      item.completed === 1 &&
      typeof item.completedAt === 'number' &&
      item.completedAt >= start.getTime() &&
      item.completedAt < end.getTime(),
  ).length
}

export interface PlanTotals {
  total: number
  completed: number
  inProgress: number
}

/** Header counts; overdue plans count as in progress. */
export function planTotals(plans: readonly Plan[]): PlanTotals {
  const completed = plans.filter((plan) => plan.completed === 1).length
  return { total: plans.length, completed, inProgress: plans.length - completed }
}

// ---------------------------------------------------------------------------
// Dates

/** YYYY-MM-DD of the local calendar date of an instant. */
export function formatLocalDate(ms: number): string {
  return dateText(localDateParts(new Date(ms)))
}

/**
 * YYYY-MM-DD of a planned date. It is stored as 00:00 UTC of the chosen
 * date, so it is read in UTC: a local reading would show the day before in
 * every zone behind UTC.
 */
export function formatPlannedDate(ms: number): string {
  return dateText(utcDateParts(new Date(ms)))
}

/** 00:00 UTC of a YYYY-MM-DD date text (as a date picker gives it), or undefined when blank or invalid. */
export function plannedTimeFromDateText(text: string): number | undefined {
  const match = /^(\d{4,})-(\d{2})-(\d{2})$/.exec(text.trim())
  if (!match) return undefined
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])]
  const date = new Date(0)
  // setUTCFullYear, because Date.UTC reads years 0–99 as 1900–1999.
  date.setUTCFullYear(year, month - 1, day)
  if (date.getUTCMonth() !== month - 1 || date.getUTCDate() !== day) return undefined
  return date.getTime()
}

/**
 * Whole calendar days from today's local date to the planned date: 0 on the
 * planned date itself, negative after it.
 */
export function daysToPlannedDate(plannedCompletionTime: number, now: number): number {
  const planned = new Date(plannedCompletionTime)
  const today = new Date(now)
  const plannedDay = Date.UTC(planned.getUTCFullYear(), planned.getUTCMonth(), planned.getUTCDate())
  const todayDay = Date.UTC(today.getFullYear(), today.getMonth(), today.getDate())
  return Math.round((plannedDay - todayDay) / DAY_MS)
}

export interface DaysLeft {
  text: string
  color: string
}

/** The bracketed text after the planned date in the detail view, and its colour. */
export function daysLeftLabel(days: number): DaysLeft {
  if (days < 0) return { text: `已逾期 ${-days} 天`, color: '#e53935' }
  return { text: `剩余 ${days} 天`, color: days <= 2 ? '#ff9800' : '#4caf50' }
}

function hasPlannedDate(plan: Plan): plan is Plan & { plannedCompletionTime: number } {
  return typeof plan.plannedCompletionTime === 'number'
}

/** Done beats overdue; a plan is overdue only once its planned date has passed locally. */
export function planStatus(plan: Plan, now: number): PlanStatus {
  if (plan.completed === 1) return 'completed'
  if (hasPlannedDate(plan) && daysToPlannedDate(plan.plannedCompletionTime, now) < 0) {
    return 'overdue'
  }
  return 'in-progress'
}

// ---------------------------------------------------------------------------
// Search

/** Plans whose name contains the trimmed query, ignoring case; all plans for a blank query. */
export function filterPlans(plans: readonly Plan[], query: string): Plan[] {
  const needle = query.trim().toLowerCase()
  if (needle === '') return [...plans]
  return plans.filter((plan) => plan.name.toLowerCase().includes(needle))
}

// ---------------------------------------------------------------------------
// Ids

/** `wanted`, or the next number above it that is not taken yet. Adds the result to `taken`. */
export function claimId(wanted: number, taken: Set<number>): number {
  let id = wanted
  while (taken.has(id)) id += 1
  taken.add(id)
  return id
}

export type RandomSource = () => number

/** A whole number from 0 to 999. */
function randomOffset(random: RandomSource): number {
  return Math.min(999, Math.floor(random() * 1000))
}

// ---------------------------------------------------------------------------
// Operations on the plan list. Each returns a new list, or the same list when
// the plan or item named does not exist.

function makeItem(
  id: number,
  name: string,
  completed: number,
  createTime: number,
  completedAt: number | undefined,
): PlanItem {
  const item: PlanItem = { id, name, completed, createTime }
  if (completed === 1 && completedAt !== undefined) item.completedAt = completedAt
  return item
}

function withItems(plan: Plan, items: PlanItem[]): Plan {
  return { ...plan, items, completed: completionOf(items) }
}

function replacePlan(plans: readonly Plan[], planId: number, change: (plan: Plan) => Plan | null) {
  const index = plans.findIndex((plan) => plan.id === planId)
  if (index < 0) return plans
  const changed = change(plans[index])
  if (changed === null) return plans
  const next = [...plans]
  next[index] = changed
  return next
}

/** A new plan from the dialog's entries; the caller puts it at the front. */
export function createPlan(
  draft: PlanDraft,
  existing: readonly Plan[],
  now: number,
  random: RandomSource = Math.random,
): Plan {
  const id = claimId(now, new Set(existing.map((plan) => plan.id)))
  const itemIds = new Set<number>()
  const items = draft.items.map((entry) =>
    makeItem(claimId(now + randomOffset(random), itemIds), entry.name, entry.completed, now, now),
  )
  const plan: Plan = { id, createTime: id, name: draft.name, items, completed: completionOf(items) }
  if (draft.plannedCompletionTime !== undefined) {
    plan.plannedCompletionTime = draft.plannedCompletionTime
  }
  return plan
}

export function addPlan(
  plans: readonly Plan[],
  draft: PlanDraft,
  now: number,
  random: RandomSource = Math.random,
): { plans: Plan[]; plan: Plan } {
  const plan = createPlan(draft, plans, now, random)
  return { plans: [plan, ...plans], plan }
}

/**
 * Lays the dialog's entries over the stored plan of the same id. Kept items
 * keep `id`, `createTime` and, while still done, when they were ticked.
 */
export function updatePlan(
  plans: readonly Plan[],
  edit: PlanEdit,
  now: number,
  random: RandomSource = Math.random,
): readonly Plan[] {
  return replacePlan(plans, edit.id, (stored) => {
    const storedItems = new Map(stored.items.map((item) => [item.id, item]))
    const kept = (entry: PlanDraftItem) =>
      entry.id !== undefined ? storedItems.get(entry.id) : undefined
    const taken = new Set<number>()
    for (const entry of edit.items) {
      const old = kept(entry)
      if (old) taken.add(old.id)
    }
    const items = edit.items.map((entry) => {
      const old = kept(entry)
      if (!old) {
        const id = claimId(now + randomOffset(random), taken)
        return makeItem(id, entry.name, entry.completed, now, now)
      }
      const tickedAt = old.completed === 1 ? old.completedAt : now
      const { completedAt: _dropped, ...rest } = old
      const item: PlanItem = { ...rest, name: entry.name, completed: entry.completed }
      if (entry.completed === 1 && tickedAt !== undefined) item.completedAt = tickedAt
      return item
    })
    const { plannedCompletionTime: _old, ...base } = stored
    const plan: Plan = { ...base, name: edit.name, items, completed: completionOf(items) }
    if (edit.plannedCompletionTime !== undefined) {
      plan.plannedCompletionTime = edit.plannedCompletionTime
    }
    return plan
  })
}

/** The list without the plan; the caller selects the first remaining plan. */
export function deletePlan(plans: readonly Plan[], planId: number): readonly Plan[] {
  if (!plans.some((plan) => plan.id === planId)) return plans
  return plans.filter((plan) => plan.id !== planId)
}

/**
 * The plan with a removed item back at `index` (or the end); unchanged when
 * the plan is gone or holds an item of that id again.
 */
export function restoreItem(
  plans: readonly Plan[],
  planId: number,
  item: PlanItem,
  index: number,
): readonly Plan[] {
  return replacePlan(plans, planId, (plan) => {
    if (plan.items.some((entry) => entry.id === item.id)) return null
    const at = Math.min(index, plan.items.length)
    return withItems(plan, [...plan.items.slice(0, at), item, ...plan.items.slice(at)])
  })
}

export function addItem(
  plans: readonly Plan[],
  planId: number,
  name: string,
  now: number,
): readonly Plan[] {
  return replacePlan(plans, planId, (plan) => {
    const id = claimId(now, new Set(plan.items.map((item) => item.id)))
    return withItems(plan, [...plan.items, makeItem(id, name, 0, now, undefined)])
  })
}

export function deleteItem(
  plans: readonly Plan[],
  planId: number,
  itemId: number,
): readonly Plan[] {
  return replacePlan(plans, planId, (plan) => {
    const index = plan.items.findIndex((item) => item.id === itemId)
    if (index < 0) return null
    return withItems(
      plan,
      plan.items.filter((_, i) => i !== index),
    )
  })
}

export function toggleItem(
  plans: readonly Plan[],
  planId: number,
  itemId: number,
  now: number,
): readonly Plan[] {
  return replacePlan(plans, planId, (plan) => {
    const index = plan.items.findIndex((item) => item.id === itemId)
    if (index < 0) return null
    const { completedAt: _previous, ...rest } = plan.items[index]
    const item: PlanItem = { ...rest, completed: rest.completed === 0 ? 1 : 0 }
    if (item.completed === 1) item.completedAt = now
    const items = [...plan.items]
    items[index] = item
    return withItems(plan, items)
  })
}
