// The schedule of the reminder checker: it sleeps until a reminder not yet
// raised begins to match or a snooze ends, and wakes at once when the cards,
// the reminder settings, the raised log or the snoozes change (in memory,
// which is where every change arrives: an edit, an import, a restore).

import { effectScope, watch, type EffectScope } from 'vue'
import { AppStore } from '../store/AppStore'
import { trackDocument } from '../store/storage'
import { loadSnoozedReminders } from './reminderMemory'
import { nextWakeAt } from './reminderWake'
import { SleepingTick, type TickClock } from './sleepingTick'
import { todoListDocument } from './todoDocument'

export interface ReminderTick {
  start(): void
  stop(): void
}

/** `check` is one tick of the checker; `raised` its set of raised keys (read, never changed). */
export function createReminderTick(
  check: () => void,
  raised: ReadonlySet<string>,
  clock?: TickClock,
): ReminderTick {
  const tick = new SleepingTick({
    run: check,
    nextRunAt(nowMs) {
      const stored = todoListDocument.load()
      const settings = AppStore.state.systemSettings
      return nextWakeAt({
        cards: stored.kind === 'ok' ? stored.value : [],
        reminderTimes: settings.reminderTimes,
        remindAtDue: settings.remindAtDue,
        raised,
        snoozes: loadSnoozedReminders(),
        nowMs,
      })
    },
    clock,
  })
  let scope: EffectScope | null = null

  return {
    start() {
      if (tick.active) return
      scope = effectScope(true)
      scope.run(() => {
        watch(
          () => {
            const settings = AppStore.state.systemSettings
            return [
              trackDocument('todoList'),
              trackDocument('reminderLog'),
              trackDocument('reminderSnoozes'),
              trackDocument('systemSettings'),
              settings.reminderTimes,
              settings.remindAtDue,
              settings.muteFinishedTodos,
            ]
          },
          () => tick.wake(),
          // At the change itself: a deferred callback would wait for a task of its own.
          { flush: 'sync', deep: 3 },
        )
      })
      tick.start()
    },
    stop() {
      tick.stop()
      scope?.stop()
      scope = null
    },
  }
}
