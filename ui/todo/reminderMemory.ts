// Where the reminder checker keeps its raised-reminder log and its snoozes.
// Neither is user data: no export holds them, and an unreadable text only
// costs a reminder raised once more.

import { readStored, saveStored } from '../store/storage'
import {
  readRaisedList,
  readSnoozedList,
  type RaisedReminder,
  type SnoozedReminder,
} from './reminderLog'

export function loadRaisedReminders(): RaisedReminder[] {
  const read = readStored('reminderLog')
  return read.kind === 'ok' ? readRaisedList(read.value) : []
}

export function saveRaisedReminders(log: readonly RaisedReminder[]): boolean {
  return saveStored('reminderLog', log)
}

export function loadSnoozedReminders(): SnoozedReminder[] {
  const read = readStored('reminderSnoozes')
  return read.kind === 'ok' ? readSnoozedList(read.value) : []
}

export function saveSnoozedReminders(snoozes: readonly SnoozedReminder[]): boolean {
  return saveStored('reminderSnoozes', snoozes)
}
