// Reminders raised together wait their turn: the popup shows the first of
// the queue, and each reminder leaves it on its own buttons (or its
// notification's snooze). Pure: the popup's owner keeps the queue.

export interface QueuedReminder {
  /** The reminder key; empty for a reminder raised without one. */
  id: string
  title: string | undefined
  desc: string | undefined
  soundSrc: string | undefined
  /** Shown again on the user's request: the alarm has sounded already. */
  silent: boolean
}

/**
 * The queue with `entry` added at the end; a reminder already waiting (same
 * id) gets the new texts in its place instead of a second turn.
 */
export function enqueueReminder(
  queue: readonly QueuedReminder[],
  entry: QueuedReminder,
): QueuedReminder[] {
  const at = entry.id === '' ? -1 : queue.findIndex((queued) => queued.id === entry.id)
  if (at < 0) return [...queue, entry]
  const next = queue.slice()
  next[at] = { ...entry, silent: queue[at].silent && entry.silent }
  return next
}

/** The queue with `entry` shown first (the user asked to see it), at most once. */
export function showFirst(
  queue: readonly QueuedReminder[],
  entry: QueuedReminder,
): QueuedReminder[] {
  return [entry, ...queue.filter((queued) => entry.id === '' || queued.id !== entry.id)]
}

/** The queue without the reminder `id`. */
export function withoutReminder(queue: readonly QueuedReminder[], id: string): QueuedReminder[] {
  return queue.filter((queued) => queued.id !== id)
}
