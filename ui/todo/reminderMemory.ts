// The stored documents of the reminder checker: its raised-reminder log and
// its snoozes. Neither is user data: no export holds them, and a stored value
// the checker cannot read only costs a reminder raised once more.

import { defineDocument, type Parser } from '../store/document'
import {
  readRaisedList,
  readSnoozedList,
  type RaisedReminder,
  type SnoozedReminder,
} from './reminderLog'

// Entries that cannot be read are dropped; the rest still guard.
function lenientList<T>(read: (value: unknown) => T[]): Parser<T[]> {
  return (value) => ({ ok: true, value: read(value) })
}

export const raisedRemindersDocument = defineDocument<RaisedReminder[]>(
  'reminderLog',
  lenientList(readRaisedList),
  'Failed to parse the reminder log:',
)

export const snoozedRemindersDocument = defineDocument<SnoozedReminder[]>(
  'reminderSnoozes',
  lenientList(readSnoozedList),
  'Failed to parse the reminder snoozes:',
)

export function loadRaisedReminders(): RaisedReminder[] {
  const read = raisedRemindersDocument.load()
  return read.kind === 'ok' ? read.value : []
}

export function saveRaisedReminders(log: RaisedReminder[]): boolean {
  return raisedRemindersDocument.save(log)
}

export function loadSnoozedReminders(): SnoozedReminder[] {
  const read = snoozedRemindersDocument.load()
  return read.kind === 'ok' ? read.value : []
}

export function saveSnoozedReminders(snoozes: SnoozedReminder[]): boolean {
  return snoozedRemindersDocument.save(snoozes)
}
