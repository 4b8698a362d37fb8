// The stored documents of the reminder checker: its raised-reminder log and
// its snoozes. Neither is user data: no export holds them, and a stored value
// the checker cannot read only costs a reminder raised once more.

import { documents } from '../store/documents'
import type { RaisedReminder, SnoozedReminder } from './reminderLog'

export const raisedRemindersDocument = documents.reminderLog
export const snoozedRemindersDocument = documents.reminderSnoozes

export function loadRaisedReminders(): RaisedReminder[] {
  const read = raisedRemindersDocument.load()
  return read.kind === 'ok' ? read.value : []
}

export function saveRaisedReminders(log: RaisedReminder[]): Promise<boolean> {
  return raisedRemindersDocument.save(log)
}

export function loadSnoozedReminders(): SnoozedReminder[] {
  const read = snoozedRemindersDocument.load()
  return read.kind === 'ok' ? read.value : []
}

export function saveSnoozedReminders(snoozes: SnoozedReminder[]): Promise<boolean> {
  return snoozedRemindersDocument.save(snoozes)
}
