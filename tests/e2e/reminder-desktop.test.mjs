// Reminders on the desktop, page and host together, with a notification
// service of our own on the test session bus: a reminder posts one
// notification with both actions; its default action shows that reminder's
// popup, its snooze raises it again later (replacing the notification); with
// background mode on, a closed window keeps reminding; the settings group
// 后台与启动 drives the host.
import { test, describe, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { join } from 'node:path'
import { launchApp, waitFor, windowOf, x11, isAlive, writeDocuments } from './lib/app.mjs'
import { startDesktopServices } from './lib/desktop.mjs'
import {
  afterTicks,
  countTicks,
  dueAhead,
  open,
  popupShown,
  pressPopupButton,
  reminderState,
  seed,
  stopApp,
  watchReminders,
} from './lib/todo.mjs'

const CARD_ID = '1700000000001'

const cardDue = (stored, title) => ({
  id: CARD_ID,
  title,
  datetime: stored,
  type: 'normal',
  tasks: [],
  icon: '⭐',
  bgColor: '#FFD6E7',
})

/** The app's visible window, or null while it is hidden. */
function visibleWindow(pid) {
  try {
    return windowOf(pid) ?? null
  } catch {
    return null // xdotool found none
  }
}

describe('reminders reach the desktop', () => {
  let services
  before(async () => {
    services = await startDesktopServices()
  })
  after(() => services?.stop())

  test('one notification with both actions; show brings the popup back, snooze raises it again', async () => {
    const app = await launchApp()
    try {
      const { session } = app
      const lead = 300
      const due = await dueAhead(session, 180_000)
      const notified = services.of('notify').length
      await seed(app, {
        systemSettings: JSON.stringify({ reminderTimes: [{ time: lead, enabled: true }] }),
        todoList: JSON.stringify([cardDue(due.stored, '交报告')]),
      })
      const shown = await waitFor(() => popupShown(session), { message: 'the reminder' })
      const posted = await waitFor(() => services.of('notify')[notified], {
        message: 'the notification',
      })
      assert.deepEqual(
        [posted.summary, posted.body, posted.actions, posted.replaces_id],
        ['待办事项提醒', `交报告\n${shown.desc}`, ['default', '查看', 'snooze', '稍后提醒'], 0],
      )
      await countTicks(session)
      await afterTicks(session, 3)
      assert.equal(services.of('notify').length, notified + 1, 'one notification')

      // The notification's default action brings its popup to the front, quietly
      // (closing the popup would withdraw the notification).
      await watchReminders(session)
      await services.send(`action ${posted.id} default`)
      const again = await waitFor(() => popupShown(session), { message: 'the popup again' })
      assert.equal(again.title, '交报告')
      assert.match(again.desc, /^还有\d+分钟\d+秒到期$/)
      assert.equal((await reminderState(session)).plays.length, 0, 'no second alarm')

      // The notification's snooze closes the popup and keeps the snooze.
      await services.send(`action ${posted.id} snooze`)
      await waitFor(async () => (await popupShown(session)) === null, {
        message: 'the popup to close',
      })
      const [snooze] = await waitFor(
        async () => {
          const stored = JSON.parse((await app.storage('reminderSnoozes')) ?? '[]')
          return stored.length > 0 && stored
        },
        { message: 'the snooze stored' },
      )
      assert.equal(snooze.id, `${CARD_ID}@${due.stored}-${lead}`)

      // Its time come (moved into the past) and the page reloaded, the same
      // reminder is raised again and replaces the notification.
      const snoozes = JSON.parse(await app.storage('reminderSnoozes'))
      snoozes[0].until = Date.now() - 1000
      writeDocuments(app.home, { reminderSnoozes: JSON.stringify(snoozes) })
      await open(app)
      const raised = await waitFor(() => popupShown(session), { message: 'the snoozed reminder' })
      const replacing = await waitFor(() => services.of('notify')[notified + 1], {
        message: 'the second notification',
      })
      assert.equal(replacing.replaces_id, posted.id)
      assert.equal(replacing.body, `交报告\n${raised.desc}`)
    } finally {
      await stopApp(app)
    }
  })

  test('with background mode on, a closed window keeps reminding: sound and notification', async () => {
    const app = await launchApp()
    try {
      const { session } = app
      const due = await dueAhead(session, 40_000)
      const notified = services.of('notify').length
      await seed(app, {
        systemSettings: JSON.stringify({
          reminderTimes: [{ time: 10, enabled: true }],
          backgroundMode: true,
        }),
        todoList: JSON.stringify([cardDue(due.stored, '取快递')]),
      })
      await watchReminders(session)

      // The page told the host at start-up: closing only hides the window.
      x11('close', await app.window())
      await waitFor(() => visibleWindow(app.pid) === null, { message: 'the window to hide' })
      assert.ok(
        (await session.execute(() => Date.now())) < due.ms - 12000,
        'closed before the reminder',
      )

      // A busy machine may run the hidden page's tick late: then the reminder
      // is caught up with the time really left, still before the card is due.
      const posted = await waitFor(() => services.of('notify')[notified], {
        timeout: 60_000,
        message: 'the notification while hidden',
      })
      assert.match(posted.body, /^取快递\n还有(10|[1-9])秒到期$/)
      const state = await reminderState(session)
      assert.ok(state.plays.length >= 1, 'the alarm sounded')
      assert.equal(state.popups.length, 1)
      assert.ok(isAlive(app.pid))
    } finally {
      await stopApp(app)
    }
  })
})

describe('the settings group 后台与启动 drives the host', () => {
  test('start at login writes and removes the entry; background mode keeps a closed window; 退出程序 quits', async () => {
    const app = await launchApp()
    try {
      const { session } = app
      const entry = join(app.home.env.XDG_CONFIG_HOME, 'autostart', 'com.tarnel.vesk.desktop')
      const settingsPage = () => open(app, 'vesk://localhost/system-settings', '.settings-page')
      const box = async (field) => {
        const element = await session.find(`[data-field="${field}"]`)
        await waitFor(async () => !(await element.property('disabled')), {
          message: `${field} to be ready`,
        })
        return element
      }
      await settingsPage()

      // Start at login: the switch tells what the host finds, at every page open.
      assert.equal(await (await box('autostart')).property('checked'), false)
      await (await box('autostart')).click()
      await waitFor(() => existsSync(entry), { message: 'the autostart entry' })
      await settingsPage()
      assert.equal(await (await box('autostart')).property('checked'), true)
      await (await box('autostart')).click()
      await waitFor(() => !existsSync(entry), { message: 'the entry to go' })

      // Background mode on: closing the window hides it and the page goes on.
      await (await box('backgroundMode')).click()
      await waitFor(
        async () => JSON.parse(await app.storage('systemSettings')).backgroundMode === true,
        { message: 'the setting saved' },
      )
      x11('close', await app.window())
      await waitFor(() => visibleWindow(app.pid) === null, { message: 'the window to hide' })
      assert.ok(isAlive(app.pid))

      // 退出程序 (pressed in the hidden page) ends it for real.
      await session.execute(() => {
        ;[...document.querySelectorAll('button')].find((b) => b.textContent === '退出程序').click()
      })
      await waitFor(() => !isAlive(app.pid), { timeout: 60000, message: 'the app to quit' })
    } finally {
      await stopApp(app)
    }
  })
})
