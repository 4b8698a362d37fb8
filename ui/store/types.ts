// Records held by AppStore. Field order matters: it is the key order of the
// JSON text written to storage and to export files.

export interface ReminderTime {
  /** Seconds before the due moment. */
  time: number
  enabled: boolean
}

/** 外观: 跟随系统, 浅色, 深色. */
export type Appearance = 'system' | 'light' | 'dark'

export interface SystemSettings {
  siteName: string
  /** Loaded, saved and exported, but never shown: the navbar keeps the fixed logo. */
  logo: string
  todoTasksWhiteBackground: boolean
  navbarBackgroundColor: string
  timelineHeaderBackgroundColor: string
  todoListHeaderBackgroundColor: string
  reminderTimes: ReminderTime[]
  clockBackground: string
  syncFirstTaskWithTitle: boolean
  /** A card whose every task is ticked off raises no reminder (a card without tasks still does). */
  muteFinishedTodos: boolean
  /** Closing the window hides it and reminders go on; off, closing ends the program. */
  backgroundMode: boolean
  /** Every card also reminds at its due moment, besides the reminder points. */
  remindAtDue: boolean
  /** Light or dark look; 'system' follows the desktop. */
  appearance: Appearance
}

export interface Note {
  id: string
  /** Milliseconds since 1970-01-01 UTC. */
  createdAt: number
  updatedAt: number
  title: string
  /** Markdown source. */
  content: string
  tags: string[]
}

export interface NoteInput {
  title: string
  content: string
  tags: string[]
}

export type NotesSortOrder = 'asc' | 'desc'
