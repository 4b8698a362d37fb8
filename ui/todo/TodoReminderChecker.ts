// Looks at every todo card when a reminder may be due (`reminderTick.ts`
// wakes it) and raises a reminder when a card's
// due time is one of the configured lead times away, or when such a moment
// passed unseen while the occurrence is still ahead, and at the due moment
// itself (late, within a grace, when it passed unseen): the alarm sound, the
// taskbar flash, a desktop notification and the `show-reminder` window
// event. Each occurrence and lead time is raised once, across reloads and
// restarts (the raised log), and again only when the user snoozes it.
// It never changes the cards.

import { AppStore } from '../store/AppStore'
import { invoke } from '../shared/bridge'
import { AudioManager } from './AudioManager'
import {
  allTasksCompleted,
  matchDescription,
  matchReminders,
  occursAt,
  planTick,
  remainingDescription,
} from './occurrence'
import {
  DEFAULT_SNOOZE_MINUTES,
  addSnooze,
  pruneRaised,
  takeDueSnoozes,
  type RaisedReminder,
  type SnoozedReminder,
} from './reminderLog'
import {
  loadRaisedReminders,
  loadSnoozedReminders,
  saveRaisedReminders,
  saveSnoozedReminders,
} from './reminderMemory'
import { formatDateKey, localDateOf } from './datetime'
import { DUE_POINT, defaultPoints, reminderChoiceOf } from './reminderChoice'
import { ticksCountFor } from './occurrenceTicks'
import { readStoredCards, todoListDocument } from './todoDocument'
import { createReminderTick } from './reminderTick'

export const ALARM_SOUND_SRC = '/sounds/dingdong.wav'

export const SHOW_REMINDER_EVENT = 'show-reminder'

/** The title of the desktop notification, as of the popup. */
export const NOTIFICATION_TITLE = '待办事项提醒'

/** The detail of the `show-reminder` window event. */
export interface ShowReminderDetail {
  title: string
  desc: string
  soundSrc: string
  /** The reminder key: what "稍后提醒" snoozes and the desktop notification's id. */
  id: string
}

/** A reminder as it is shown: which one, and its two lines. */
export interface ReminderView {
  id: string
  title: string
  desc: string
}

type CardLike = { id?: unknown; title?: unknown; tasks?: unknown }

export class TodoReminderChecker {
  private static instance: TodoReminderChecker | null = null

  /** Keys of the reminders already raised: the keys of the stored log. */
  readonly lastCheckedTodos = new Set<string>()
  private readonly tick = createReminderTick(() => this.checkTodos(), this.lastCheckedTodos)
  readonly soundSrc = ALARM_SOUND_SRC

  private raised: RaisedReminder[] = []
  private snoozed: SnoozedReminder[] = []
  private notifyFailureLogged = false

  static getInstance(): TodoReminderChecker {
    TodoReminderChecker.instance ??= new TodoReminderChecker()
    return TodoReminderChecker.instance
  }

  constructor() {
    // Load the sound now so the first reminder is heard without delay.
    AudioManager.getInstance().preloadAudio(this.soundSrc)
    this.readMemory()
  }

  /** Checks at once, then whenever a reminder may be due or something it reads changes. */
  startChecking(): void {
    this.tick.start()
  }

  stopChecking(): void {
    this.tick.stop()
  }

  /** One tick. A `todoList` that is not a readable list fails this tick only. */
  checkTodos(): void {
    const now = new Date()
    const stored = readStoredCards(now)
    if (stored.kind === 'absent') return
    try {
      if (stored.kind === 'unreadable') throw stored.error
      const cards = stored.value
      const settings = AppStore.state.systemSettings
      const quietWhenFinished = settings.muteFinishedTodos !== false
      const plans = {
        default: planTick(defaultPoints(settings.reminderTimes, settings.remindAtDue), now),
        due: planTick([DUE_POINT], now),
      }
      for (const card of cards) {
        if (card === null || typeof card !== 'object') continue
        const choice = reminderChoiceOf(card)
        if (choice === 'none') continue
        for (const match of matchReminders(card, plans[choice])) {
          if (this.lastCheckedTodos.has(match.key)) continue
          const shown = card as CardLike
          // Not logged: ticking a task off again makes it remind.
          if (quietWhenFinished && finishedFor(shown, match.due, now)) continue
          this.remember({
            id: match.key,
            cardId: String(shown.id),
            due: match.due,
            lead: match.time,
            raisedAt: now.getTime(),
          })
          this.showReminder(shown, match.time, {
            id: match.key,
            desc: matchDescription(match),
          })
        }
      }
      if (this.snoozed.length > 0) this.raiseSnoozed(cards, now, quietWhenFinished)
    } catch (error) {
      console.error('Failed to check todo reminders:', error)
    }
  }

  /**
   * Raises one reminder: sound, taskbar flash, desktop notification, then
   * the popup's event. Without `shown` the text states the lead time.
   */
  showReminder(card: CardLike, time: number, shown?: { id: string; desc: string }): void {
    AudioManager.getInstance()
      .playAudio(this.soundSrc)
      .catch((error: unknown) => console.error('播放提示音失败:', error))
    flashTaskbar()
    const title = titleOf(card)
    const id = shown?.id ?? `${String(card.id)}-${time}`
    const desc = shown?.desc ?? matchDescription({ time, secondsLeft: time, onTime: true })
    this.notify({ id, title, desc })
    const detail: ShowReminderDetail = { title, desc, soundSrc: this.soundSrc, id }
    window.dispatchEvent(new CustomEvent<ShowReminderDetail>(SHOW_REMINDER_EVENT, { detail }))
  }

  /**
   * Raises the reminder `id` again `minutes` from `nowMs` (popup button or
   * the notification's action). False when no raised reminder has that id.
   */
  snooze(
    id: string,
    nowMs: number = Date.now(),
    minutes: number = DEFAULT_SNOOZE_MINUTES,
  ): boolean {
    const raised = this.raised.find((entry) => entry.id === id)
    if (!raised) return false
    const durationMs =
      (Number.isFinite(minutes) && minutes > 0 ? minutes : DEFAULT_SNOOZE_MINUTES) * 60_000
    this.snoozed = addSnooze(this.snoozed, raised, nowMs, durationMs)
    saveSnoozedReminders(this.snoozed)
    return true
  }

  /**
   * How the raised reminder `id` reads now, for showing it again (the
   * notification's default action); null when it is unknown or its card is gone.
   */
  describe(id: string, nowMs: number = Date.now()): ReminderView | null {
    const raised = this.raised.find((entry) => entry.id === id)
    if (!raised) return null
    const stored = todoListDocument.load()
    const cards = stored.kind === 'ok' ? stored.value : []
    const card = cards.find(
      (entry): entry is CardLike => isCard(entry) && String(entry.id) === raised.cardId,
    )
    if (!card) return null
    return { id, title: titleOf(card), desc: remainingDescription(raised.due, nowMs) }
  }

  /**
   * The todo page calls this after each change of its cards. Raised
   * reminders are no longer forgotten here (that made one fire again): it
   * only takes the stored memory afresh.
   */
  resetCheckedTodos(): void {
    this.readMemory()
  }

  private readMemory(): void {
    const now = Date.now()
    this.raised = pruneRaised(loadRaisedReminders(), now)
    this.snoozed = loadSnoozedReminders()
    this.lastCheckedTodos.clear()
    for (const entry of this.raised) this.lastCheckedTodos.add(entry.id)
  }

  // Written before the reminder is raised, so that a crash while raising
  // cannot raise it a second time after a restart.
  private remember(entry: RaisedReminder): void {
    this.raised = pruneRaised([...this.raised, entry], entry.raisedAt)
    this.lastCheckedTodos.clear()
    for (const kept of this.raised) this.lastCheckedTodos.add(kept.id)
    saveRaisedReminders(this.raised)
  }

  private raiseSnoozed(cards: unknown[], now: Date, quietWhenFinished: boolean): void {
    const { due, pending } = takeDueSnoozes(this.snoozed, now.getTime())
    if (due.length === 0) return
    this.snoozed = pending
    saveSnoozedReminders(pending)
    for (const snooze of due) {
      // A card deleted, moved to another time or finished meanwhile has
      // nothing left to remind of.
      const card = cards.find(
        (entry): entry is CardLike & Record<string, unknown> =>
          isCard(entry) && String(entry.id) === snooze.cardId,
      )
      if (!card || !occursAt(card, snooze.due) || reminderChoiceOf(card) === 'none') continue
      if (quietWhenFinished && finishedFor(card, snooze.due, now)) continue
      this.showReminder(card, snooze.lead, {
        id: snooze.id,
        desc: remainingDescription(snooze.due, now.getTime()),
      })
    }
  }

  /** Takes the reminder's desktop notification off the screen, when there is one. */
  withdrawNotification(id: string): void {
    try {
      invoke('withdraw_reminder', { id }).catch(() => undefined)
    } catch {
      // Without a bridge there is no notification to withdraw.
    }
  }

  private notify(view: ReminderView): void {
    const body = `${view.title}\n${view.desc}`
    const failed = (reason: unknown): void => {
      // A desktop without a notification service says so once, not at
      // every reminder.
      if (this.notifyFailureLogged) return
      this.notifyFailureLogged = true
      console.warn('Desktop notification unavailable:', reason)
    }
    try {
      invoke('notify_reminder', { id: view.id, title: NOTIFICATION_TITLE, body })
        .then((answer) => {
          if (answer === false) failed('the host posted no notification')
        })
        .catch(failed)
    } catch (error) {
      failed(error)
    }
  }
}

function isCard(entry: unknown): entry is CardLike & Record<string, unknown> {
  return typeof entry === 'object' && entry !== null && !Array.isArray(entry)
}

// Every task ticked off for the occurrence due at `due`: a recurring card's
// ticks of an earlier occurrence do not count.
function finishedFor(card: CardLike, due: number, now: Date): boolean {
  if (!allTasksCompleted(card)) return false
  const dayKey = formatDateKey(localDateOf(new Date(due)))
  return ticksCountFor(card as Parameters<typeof ticksCountFor>[0], dayKey, now)
}

function titleOf(card: CardLike): string {
  return typeof card.title === 'string' ? card.title : String(card.title ?? '')
}

// Not awaited: a missing or failing bridge must not touch the sound or the popup.
function flashTaskbar(): void {
  try {
    invoke('flash_taskbar', {}).catch(() => undefined)
  } catch {
    // A bridge that throws instead of rejecting changes nothing either.
  }
}
