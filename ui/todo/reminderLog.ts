// The memory of the reminder checker that outlives the page: which reminders
// have been raised (so each fires once across reloads, crashes and restarts)
// and which the user has snoozed. Pure: the caller passes the clock and
// stores the lists.

/** One raised reminder: a card's occurrence at one lead time. */
export interface RaisedReminder {
  /** The reminder key, `<card id>@<due local date-time>-<lead time>`. */
  id: string
  cardId: string
  /** The occurrence's due instant, ms since the epoch. */
  due: number
  /** The lead time in seconds. */
  lead: number
  raisedAt: number
}

/** A reminder to raise again at `until`. */
export interface SnoozedReminder {
  id: string
  cardId: string
  due: number
  lead: number
  until: number
}

export const SNOOZE_MS = 10 * 60 * 1000

/** What " 稍后提醒 " offers, in minutes; 10 is the button's default. */
export const SNOOZE_MINUTES: readonly number[] = [5, 10, 30, 60]
export const DEFAULT_SNOOZE_MINUTES = 10

// A reminder can only match while its occurrence lies ahead, or within the
// due moment's grace of half an hour after it, so an entry is useless soon
// after the occurrence has passed. It is kept two days longer so that
// a clock set back (a time zone change, a wrong clock corrected) does not
// raise yesterday's reminders again.
const KEEP_AFTER_DUE_MS = 2 * 24 * 3600 * 1000
// Far more than a user raises within the time an entry is kept; it only
// bounds the stored text if something goes wrong.
export const MAX_RAISED = 1000

function isFiniteNumber(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value)
}

function isEntry(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

function hasReminderFields(entry: Record<string, unknown>): boolean {
  return (
    typeof entry.id === 'string' &&
    typeof entry.cardId === 'string' &&
    isFiniteNumber(entry.due) &&
    isFiniteNumber(entry.lead)
  )
}

/** The readable entries of a stored log; anything else is dropped (the log only guards). */
export function readRaisedList(value: unknown): RaisedReminder[] {
  if (!Array.isArray(value)) return []
  return value.filter(
    (entry): entry is RaisedReminder =>
      isEntry(entry) && hasReminderFields(entry) && isFiniteNumber(entry.raisedAt),
  )
}

export function readSnoozedList(value: unknown): SnoozedReminder[] {
  if (!Array.isArray(value)) return []
  return value.filter(
    (entry): entry is SnoozedReminder =>
      isEntry(entry) && hasReminderFields(entry) && isFiniteNumber(entry.until),
  )
}

/**
 * The log without entries whose occurrence is long past, and at most
 * `MAX_RAISED` entries (the log is kept in the order of raising, so the
 * latest are kept).
 */
export function pruneRaised(log: readonly RaisedReminder[], nowMs: number): RaisedReminder[] {
  return log.filter((entry) => entry.due > nowMs - KEEP_AFTER_DUE_MS).slice(-MAX_RAISED)
}

/** The snooze of `raised` from `nowMs` on; it replaces any earlier snooze of the same reminder. */
export function addSnooze(
  snoozes: readonly SnoozedReminder[],
  raised: Pick<RaisedReminder, 'id' | 'cardId' | 'due' | 'lead'>,
  nowMs: number,
  durationMs: number = SNOOZE_MS,
): SnoozedReminder[] {
  const { id, cardId, due, lead } = raised
  return [
    ...snoozes.filter((snooze) => snooze.id !== id),
    { id, cardId, due, lead, until: nowMs + durationMs },
  ]
}

/** Splits the snoozes into those whose time has come, in time order, and the rest. */
export function takeDueSnoozes(
  snoozes: readonly SnoozedReminder[],
  nowMs: number,
): { due: SnoozedReminder[]; pending: SnoozedReminder[] } {
  const due = snoozes.filter((snooze) => snooze.until <= nowMs).sort((a, b) => a.until - b.until)
  const pending = snoozes.filter((snooze) => snooze.until > nowMs)
  return { due, pending }
}
