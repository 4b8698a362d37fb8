// The tray icon in the real app: a StatusNotifierWatcher stand-in on the test
// bus plays the desktop's tray. The icon is there only while a tray host is
// registered; its title counts today's cards; its menu and a click on it
// reach the window and the page.
import { test, describe, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { launchApp, makeHome, waitFor, isAlive, windowOf, x11, writeDocuments } from './lib/app.mjs'
import { startTrayWatcher } from './lib/tray.mjs'

const invoke = (app, cmd, args) =>
  app.session.executeAsync((c, a) => window.veskBridge.invoke(c, a), cmd, args)

/** The app's visible window, or null while it is hidden. */
function visibleWindow(pid) {
  try {
    return windowOf(pid) ?? null
  } catch {
    return null // xdotool found none
  }
}

const pad = (n) => String(n).padStart(2, '0')
const todayAt = (hour) => {
  const d = new Date()
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())} ${pad(hour)}:00:00`
}
const card = (id, datetime) => ({
  id,
  title: id,
  datetime,
  type: 'normal',
  tasks: [],
  icon: '📝',
  bgColor: '#6bc0f5',
})

/** Hides the window as background mode does when the user closes it. */
async function hideWindow(app) {
  await invoke(app, 'set_background_mode', { enabled: true })
  x11('close', await app.window())
  await waitFor(() => visibleWindow(app.pid) === null, {
    timeout: 60000,
    message: 'the window to hide',
  })
}

describe('the tray icon where a tray host is registered', () => {
  let tray
  let app

  before(async () => {
    tray = await startTrayWatcher({ host: true })
    const home = makeHome()
    // Two cards due today (one of them at 00:00, already past) and one tomorrow.
    const tomorrow = new Date(Date.now() + 24 * 3600 * 1000)
    const tomorrowText = `${tomorrow.getFullYear()}-${pad(tomorrow.getMonth() + 1)}-${pad(tomorrow.getDate())} 12:00:00`
    writeDocuments(home, {
      todoList: JSON.stringify([
        card('a', todayAt(0)),
        card('b', todayAt(0)),
        card('c', tomorrowText),
      ]),
    })
    app = await launchApp({ home })
    await waitFor(() => tray.registered().length > 0, {
      timeout: 60000,
      message: 'the indicator to register',
    })
  })

  after(async () => {
    await app?.stop()
    await tray?.stop()
  })

  test('registers with its menu, and its title counts the cards due today', async () => {
    assert.deepEqual(await tray.menuLabels(), ['显示窗口', '新建待办', '退出'])
    await waitFor(async () => (await tray.title()) === 'Vesk备忘录：今天有 2 张待办到期', {
      timeout: 60000,
      message: 'the title to count two cards',
    })
  })

  test('"显示窗口" shows the hidden window; a click on the icon shows it too', async () => {
    await hideWindow(app)
    await tray.click('显示窗口')
    await waitFor(() => visibleWindow(app.pid), {
      timeout: 60000,
      message: 'the window to show after 显示窗口',
    })

    await hideWindow(app)
    await tray.activate()
    await waitFor(() => visibleWindow(app.pid), {
      timeout: 60000,
      message: 'the window to show after a click on the icon',
    })
  })

  test('"新建待办" shows the window on the todo page, ready for a new card', async () => {
    await hideWindow(app)
    await tray.click('新建待办')
    await waitFor(() => visibleWindow(app.pid), {
      timeout: 60000,
      message: 'the window',
    })
    await waitFor(
      async () =>
        app.session.execute(
          () =>
            location.pathname === '/todo' &&
            document.activeElement !== null &&
            document.activeElement.closest('.todo-quick-add') !== null,
        ),
      {
        timeout: 60000,
        message: 'the todo page with its new-card field focused',
      },
    )
  })

  test('the icon goes when the tray host does and comes back with it', async () => {
    await tray.setHost(false)
    await waitFor(async () => (await tray.title()) === null, {
      timeout: 60000,
      message: 'the item to leave the bus',
    })
    const before = tray.registered().length
    await tray.setHost(true)
    await waitFor(() => tray.registered().length > before, {
      timeout: 60000,
      message: 'the indicator to register again',
    })
    assert.deepEqual(await tray.menuLabels(), ['显示窗口', '新建待办', '退出'])
  })

  test('"退出" ends the app', async () => {
    await tray.click('退出')
    await waitFor(() => !isAlive(app.pid), {
      timeout: 60000,
      message: 'the app to quit',
    })
  })
})

describe('no tray host', () => {
  test('a watcher without a host gets no item from the app', async () => {
    const tray = await startTrayWatcher({ host: false })
    const app = await launchApp()
    try {
      // The host asked the watcher at start-up and has had the answer long
      // before its page can call: an icon would have registered by now.
      await waitFor(() => tray.asked() > 0, {
        timeout: 60000,
        message: 'the app to ask',
      })
      assert.deepEqual(await invoke(app, 'tray_set_due_today', { count: 0 }), {
        ok: true,
        value: null,
      })
      assert.equal(tray.registered().length, 0)
      // A host appearing later brings the icon.
      await tray.setHost(true)
      await waitFor(() => tray.registered().length > 0, {
        timeout: 60000,
        message: 'the indicator to register once a host is there',
      })
    } finally {
      await app.stop()
      await tray.stop()
    }
  })
})
