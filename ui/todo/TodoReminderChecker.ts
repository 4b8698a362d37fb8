// Looks at every todo card once a second and raises a reminder when a card's
// due time is one of the configured lead times away: the alarm sound, the
// taskbar flash and the `show-reminder` window event. It only reads.

import { AppStore } from '../store/AppStore'
import { invoke } from '../shared/bridge'
import { AudioManager } from './AudioManager'
import { matchReminders, planTick, reminderDescription } from './occurrence'
import { todoListDocument } from './todoDocument'

export const ALARM_SOUND_SRC = '/sounds/dingdong.wav'

export const SHOW_REMINDER_EVENT = 'show-reminder'

/** The detail of the `show-reminder` window event, members in this order. */
export interface ShowReminderDetail {
  title: string
  desc: string
  soundSrc: string
}

export class TodoReminderChecker {
  private static instance: TodoReminderChecker | null = null

  readonly checkInterval = 1000
  timer: ReturnType<typeof setInterval> | null = null
  /** Keys of the reminders already raised; only `resetCheckedTodos` empties it. */
  readonly lastCheckedTodos = new Set<string>()
  readonly soundSrc = ALARM_SOUND_SRC

  static getInstance(): TodoReminderChecker {
    TodoReminderChecker.instance ??= new TodoReminderChecker()
    return TodoReminderChecker.instance
  }

  constructor() {
    // Load the sound now so the first reminder is heard without delay.
    AudioManager.getInstance().preloadAudio(this.soundSrc)
  }

  startChecking(): void {
    if (this.timer !== null) return
    this.timer = setInterval(() => this.checkTodos(), this.checkInterval)
  }

  stopChecking(): void {
    if (this.timer === null) return
    clearInterval(this.timer)
    this.timer = null
  }

  /** One tick. A `todoList` that is not a readable list fails this tick only. */
  checkTodos(): void {
    const stored = todoListDocument.load()
    if (stored.kind === 'absent') return
    try {
      if (stored.kind === 'unreadable') throw stored.error
      const cards = stored.value
      const plan = planTick(AppStore.state.systemSettings.reminderTimes, new Date())
      if (plan.leads.length === 0) return
      for (const card of cards) {
        for (const { time, key } of matchReminders(card, plan)) {
          if (this.lastCheckedTodos.has(key)) continue
          this.showReminder(card as { title?: unknown }, time)
          this.lastCheckedTodos.add(key)
        }
      }
    } catch (error) {
      console.error('Failed to check todo reminders:', error)
    }
  }

  /** Raises one reminder: sound, taskbar flash, then the popup's event. */
  showReminder(card: { title?: unknown }, time: number): void {
    AudioManager.getInstance()
      .playAudio(this.soundSrc)
      .catch((error: unknown) => console.error('播放提示音失败:', error))
    flashTaskbar()
    const detail: ShowReminderDetail = {
      title: typeof card.title === 'string' ? card.title : String(card.title ?? ''),
      desc: reminderDescription(time),
      soundSrc: this.soundSrc,
    }
    window.dispatchEvent(new CustomEvent<ShowReminderDetail>(SHOW_REMINDER_EVENT, { detail }))
  }

  resetCheckedTodos(): void {
    this.lastCheckedTodos.clear()
  }
}

// Not awaited: a missing or failing bridge must not touch the sound or the popup.
function flashTaskbar(): void {
  try {
    invoke('flash_taskbar', {}).catch(() => undefined)
  } catch {
    // A bridge that throws instead of rejecting changes nothing either.
  }
}
