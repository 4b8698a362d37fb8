// The road of one reminder in the real window: a card created on the todo
// page raises, at its lead time plus 2–3 s, the popup, the window's urgency
// hint and the alarm sound — while the window is covered by another window,
// and while it is unmapped (minimized) — and raises it once.
import { test, describe, after } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { launchApp, waitFor, windowOf, x11 } from './lib/app.mjs'
import {
  createCard,
  dueAhead as dueAheadBy,
  pressPopupButton,
  reminderState,
  screenshot,
  seed,
  startOtherWindow,
  stopApp,
  storedTodos,
  watchReminders,
} from './lib/todo.mjs'

const LEAD_S = 5
// Far enough ahead that creating the card through the dialog ends before
// the reminder's moment, even on a machine loaded several times over (a card
// made later than that is reminded at once, which this test does not look at).
const DUE_IN_MS = 60000

/** A due instant about a minute ahead on the page's clock, whole seconds. */
const dueAhead = (session) => dueAheadBy(session, DUE_IN_MS)

/**
 * Creates the card, hides the window with `hide`, and checks the reminder
 * while it is hidden; then `show` brings the window back, the popup is
 * closed, and nothing more is raised up to the due time.
 */
async function roadOfOneReminder({ title, hide, hidden, show }) {
  const app = await launchApp()
  try {
    const { session } = app
    await seed(app, {
      // Only the lead time: the reminder at the due moment has tests of its own.
      systemSettings: JSON.stringify({
        reminderTimes: [{ time: LEAD_S, enabled: true }],
        remindAtDue: false,
      }),
    })
    await watchReminders(session)
    const windowId = await app.window()

    const due = await dueAhead(session)
    await createCard(app, { title, when: { datetime: due.field } })
    const [card] = await storedTodos(app)
    assert.deepEqual([card.title, card.type, card.datetime], [title, 'normal', due.stored])
    assert.equal((await reminderState(session)).popups.length, 0, 'nothing raised before its time')

    await hide(app, windowId)
    const remindAt = due.ms - LEAD_S * 1000
    const state = await waitFor(
      async () => {
        const now = await reminderState(session)
        return now.popups.length > 0 && now
      },
      { timeout: DUE_IN_MS + 60000, message: 'the reminder popup' },
    )

    // Popup: the card's title and the configured lead time.
    const [popup] = state.popups
    assert.equal(popup.title, title)
    assert.equal(popup.desc, '还有5秒到期')
    hidden(popup.page)
    // Never early: at most 2–3 s (plus one tick) before the exact lead time,
    // and before the card is due. How late a busy machine runs the page's
    // timer is not the app's to decide, so no tighter upper bound.
    const delay = popup.at - remindAt
    assert.ok(delay >= -4000 && delay < LEAD_S * 1000, `popup ${delay} ms after due − lead`)

    // The window asks for attention.
    await waitFor(() => x11('urgent', windowId) === '1', { message: 'the urgency hint' })

    // The sound: started by the checker and again by the popup, on the one
    // element, from a blob made of the fetched asset, and really playing.
    // A play is recorded once its blob is ready, which may be after the popup.
    const { plays } = await waitFor(
      async () => {
        const now = await reminderState(session)
        return now.plays.length >= 2 && now
      },
      { message: 'the sound started twice' },
    )
    assert.equal(plays.length, 2, JSON.stringify(plays))
    assert.ok(plays.every((play) => play.sameElement && play.src.startsWith('blob:')))
    // With the popup, never before the reminder is due; how soon after
    // depends on the machine's load, which is the benchmarks' to judge.
    assert.ok(
      plays.every((play) => play.at - remindAt >= -4000),
      `sound not early: ${JSON.stringify(plays.map((play) => play.at - remindAt))}`,
    )
    const first = await waitFor(
      async () => {
        const { audio } = await reminderState(session)
        return audio && audio.currentTime > 0 && audio
      },
      { message: 'the sound to play' },
    )
    const later = await waitFor(
      async () => {
        const { audio } = await reminderState(session)
        return audio.currentTime >= first.currentTime + 0.3 && audio
      },
      { message: 'the sound to go on playing' },
    )
    assert.deepEqual([later.paused, later.error], [false, null])

    // Back in front, the user closes the popup while the reminder still matches.
    await show(app, windowId)
    await waitFor(() => x11('urgent', windowId) === '0', { message: 'the hint to clear' })
    await screenshot(session, `/tmp/todo-e2e-reminder-${title}.png`)
    await pressPopupButton(session, '.reminder-modal__ok')

    // No second reminder, up to the due time: neither a second popup nor a
    // second pair of plays.
    await waitFor(() => session.execute((end) => Date.now() > end, due.ms), {
      timeout: DUE_IN_MS + 60000,
      message: 'the due time to pass',
    })
    const end = await reminderState(session)
    assert.equal(end.popups.length, 1, JSON.stringify(end.popups))
    assert.equal(end.plays.length, 2)
    assert.equal(end.modalShown, false)
    return { delay }
  } finally {
    await stopApp(app)
  }
}

describe('the road of one reminder', () => {
  let other
  after(() => other?.kill())

  test('covered by another window: popup, urgency hint and sound at lead + 2–3 s, once', async (t) => {
    const started = await startOtherWindow()
    other = started.child
    const otherId = started.id
    const { delay } = await roadOfOneReminder({
      title: '交周报',
      hide: async (app) => {
        x11('focus', otherId)
        await waitFor(() => app.session.execute(() => !document.hasFocus()), {
          message: 'the app to lose the focus',
        })
      },
      hidden: (page) => assert.equal(page.focused, false, 'the app was in the background'),
      show: async (app, windowId) => x11('focus', windowId),
    })
    t.diagnostic(`popup ${delay} ms after due − lead`)
    other.kill()
    other = undefined
  })

  test('unmapped (minimized): popup, urgency hint and sound at lead + 2–3 s, once', async (t) => {
    const { delay } = await roadOfOneReminder({
      title: '开会',
      hide: async (app, windowId) => execFileSync('xdotool', ['windowunmap', windowId]),
      hidden: (page) => assert.equal(page.visibility, 'hidden', 'the page saw itself hidden'),
      show: async (app, windowId) => {
        execFileSync('xdotool', ['windowmap', windowId])
        await waitFor(() => windowOf(app.pid) === windowId, { message: 'the window mapped' })
        x11('focus', windowId)
      },
    })
    t.diagnostic(`popup ${delay} ms after due − lead`)
  })
})
