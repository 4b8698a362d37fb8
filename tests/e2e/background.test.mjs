// The app on the desktop: reminder notifications and their actions, background
// mode, a second start, --quit, the login autostart entry and the session's
// end. A small notification service and session manager of our own stand in
// for the desktop's on the test session bus.
import { test, describe, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { spawn } from 'node:child_process'
import { existsSync, readFileSync, mkdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { fileURLToPath } from 'node:url'
import {
  launchApp,
  makeHome,
  waitFor,
  isAlive,
  windowOf,
  x11,
  appBinary,
  processesOfHome,
} from './lib/app.mjs'
import { startDesktopServices } from './lib/desktop.mjs'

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

/**
 * Starts a program (the app binary itself, no driver) on `home`; `exited`
 * resolves to its exit status, signal and standard error.
 */
function startDirect(home, args = [], program = appBinary) {
  const child = spawn(program, args, {
    env: { ...process.env, ...home.env },
    stdio: ['ignore', 'ignore', 'pipe'],
  })
  let stderr = ''
  child.stderr.on('data', (d) => (stderr += d))
  const exited = new Promise((res) =>
    child.on('exit', (code, signal) => res({ code, signal, stderr })),
  )
  return { child, exited }
}

const startAgain = (home, args) => startDirect(home, args).exited

/** A notes document whose one note is titled `value`. */
const notesTitled = (value) =>
  JSON.stringify([{ id: 'n1', createdAt: 1, updatedAt: 1, title: value, content: '', tags: [] }])

/**
 * Saves a note titled `value` in a running app as the page's store does, and
 * without waiting for the answer ends the app with `end(app, home)`; waits
 * until it has gone and returns the title a new start finds.
 */
async function valueAfter(end, value) {
  const home = makeHome()
  try {
    let app = await launchApp({ home, ownsHome: false })
    await app.session.execute((text) => {
      void window.veskBridge.invoke('document_write', { name: 'notes', text })
    }, notesTitled(value))
    await end(app, home)
    await waitFor(() => !isAlive(app.pid), { timeout: 60000, message: 'the app to end' })
    await app.stop()
    app = await launchApp({ home, ownsHome: false })
    const loaded = await invoke(app, 'documents_load', {})
    await app.stop()
    assert.ok(loaded.ok, loaded.error)
    return JSON.parse(loaded.value.documents.notes ?? '[]')[0]?.title ?? null
  } finally {
    await home.dispose()
  }
}

describe('reminders reach the desktop', () => {
  let services
  let app
  before(async () => {
    services = await startDesktopServices()
    app = await launchApp()
  })
  after(async () => {
    await app?.stop()
    await services?.stop()
  })

  test('notify_reminder posts one notification with both actions; the same id replaces it', async () => {
    const body = '买牛奶 <b>&</b>\n还有10分钟0秒到期'
    const first = await invoke(app, 'notify_reminder', {
      id: 'card-1',
      title: '待办事项提醒',
      body,
    })
    assert.deepEqual(first, { ok: true, value: true })
    const [posted] = services.of('notify')
    assert.deepEqual(
      {
        app_name: posted.app_name,
        app_icon: posted.app_icon,
        summary: posted.summary,
        body: posted.body,
        actions: posted.actions,
        replaces_id: posted.replaces_id,
        desktop_entry: posted.desktop_entry,
        urgency: posted.urgency,
      },
      {
        app_name: 'Vesk备忘录',
        app_icon: 'com.tarnel.vesk',
        summary: '待办事项提醒',
        body, // this service reads no markup, so the text goes as typed
        actions: ['default', '查看', 'snooze', '稍后提醒'],
        replaces_id: 0,
        desktop_entry: 'com.tarnel.vesk',
        urgency: 2,
      },
    )
    assert.ok(posted.hints.includes('image-data'), posted.hints)

    const again = await invoke(app, 'notify_reminder', {
      id: 'card-1',
      title: '待办事项提醒',
      body: '已到期',
    })
    const other = await invoke(app, 'notify_reminder', {
      id: 'card-2',
      title: '待办事项提醒',
      body: 'x',
    })
    assert.deepEqual([again.value, other.value], [true, true])
    const [, replacing, separate] = services.of('notify')
    assert.equal(replacing.replaces_id, posted.id)
    assert.equal(replacing.body, '已到期')
    assert.equal(separate.replaces_id, 0)
    assert.notEqual(separate.id, posted.id)
  })

  test('actions reach the page as events; the default action also shows a hidden window', async () => {
    const id = `card-"3"\\</script>'`
    await app.session.execute(() => {
      window.__actions = []
      window.addEventListener('reminder-notification-action', (e) =>
        window.__actions.push(e.detail),
      )
    })
    await invoke(app, 'notify_reminder', { id, title: '待办事项提醒', body: 'b' })
    const posted = services.of('notify').at(-1)

    // Background mode on, window closed: hidden, the page still there.
    assert.deepEqual(await invoke(app, 'set_background_mode', { enabled: true }), {
      ok: true,
      value: null,
    })
    x11('close', await app.window())
    await waitFor(() => visibleWindow(app.pid) === null, { message: 'the window to hide' })

    await services.send(`action ${posted.id} snooze`)
    await waitFor(() => app.session.execute(() => window.__actions.length === 1), {
      message: 'the snooze event',
    })
    assert.equal(visibleWindow(app.pid), null, 'snoozing leaves the window hidden')
    // An action of a notification this app never posted is not for it.
    await services.send('action 9999 default')

    await services.send(`action ${posted.id} default`)
    await waitFor(() => visibleWindow(app.pid), { message: 'the window to show' })
    await waitFor(() => app.session.execute(() => window.__actions.length === 2), {
      message: 'the show event',
    })
    assert.deepEqual(await app.session.execute(() => window.__actions), [
      { id, action: 'snooze' },
      { id, action: 'show' },
    ])
    await invoke(app, 'set_background_mode', { enabled: false })
  })
})

describe('without a notification service', () => {
  test('notify_reminder resolves false and the host says so once', async () => {
    const app = await launchApp()
    try {
      for (let i = 0; i < 3; i += 1) {
        const r = await invoke(app, 'notify_reminder', { id: `c${i}`, title: 't', body: 'b' })
        assert.deepEqual(r, { ok: true, value: false })
      }
      assert.equal(app.log().split('no desktop notification service answered').length, 2, app.log())
    } finally {
      await app.stop()
    }
  })
})

describe('background mode, a second start and --quit', () => {
  test('closing hides the window and page timers run on; a second start shows it and exits 0', async () => {
    const app = await launchApp()
    try {
      assert.deepEqual(await invoke(app, 'set_background_mode', { enabled: true }), {
        ok: true,
        value: null,
      })
      await app.session.execute(() => {
        window.__ticks = 0
        setInterval(() => (window.__ticks += 1), 200)
      })
      x11('close', await app.window())
      await waitFor(() => visibleWindow(app.pid) === null, { message: 'the window to hide' })
      const ticks = await app.session.execute(() => window.__ticks)
      await waitFor(async () => (await app.session.execute(() => window.__ticks)) >= ticks + 10, {
        message: 'the page timer to keep running while hidden',
      })
      assert.ok(isAlive(app.pid))

      const second = await startAgain(app.home)
      assert.deepEqual([second.code, second.signal], [0, null], second.stderr)
      await waitFor(() => visibleWindow(app.pid), { message: 'the first window to show again' })
      assert.ok(isAlive(app.pid))

      // Switched off, closing quits as before.
      await invoke(app, 'set_background_mode', { enabled: false })
      x11('close', await app.window())
      await waitFor(() => !isAlive(app.pid), { timeout: 60000, message: 'the app to quit' })
    } finally {
      await app.stop()
    }
  })

  test('a start while the last copy is still leaving the bus becomes the running copy', async () => {
    // Owns the id until the new start asks it for its actions, then leaves unanswering.
    const tool = fileURLToPath(new URL('tools/leaving_copy.py', import.meta.url))
    const leaving = spawn('/usr/bin/python3', [tool, 'com.tarnel.vesk'], {
      stdio: ['ignore', 'pipe', 'pipe'],
    })
    let said = ''
    leaving.stdout.on('data', (d) => (said += d))
    leaving.stderr.on('data', (d) => (said += d))
    const gone = new Promise((res) => leaving.on('exit', res))
    let app
    try {
      await waitFor(
        () => {
          if (leaving.exitCode !== null) throw new Error(`the leaving copy ended: ${said}`)
          return said.includes('ready')
        },
        { message: 'the leaving copy to own the id' },
      )
      app = await launchApp()
      await gone
      assert.match(said, /left/)

      // The new start holds the id: a further start hands over to it.
      const second = await startAgain(app.home)
      assert.deepEqual([second.code, second.signal], [0, null], second.stderr)
      assert.ok(isAlive(app.pid))
    } finally {
      leaving.kill()
      await app?.stop()
    }
  })

  test('--quit ends the running copy through the normal close; a value written just before survives', async () => {
    const kept = await valueAfter(async (app, home) => {
      const quit = await startAgain(home, ['--quit'])
      assert.deepEqual([quit.code, quit.signal], [0, null], quit.stderr)
    }, 'before-quit')
    assert.equal(kept, 'before-quit')

    // With nothing running, --quit starts nothing.
    const home = makeHome()
    try {
      const idle = await startAgain(home, ['--quit'])
      assert.deepEqual([idle.code, idle.signal], [0, null], idle.stderr)
      assert.deepEqual(processesOfHome(home.path), [])
    } finally {
      await home.dispose()
    }
  })

  test('--background starts hidden with the page running; a plain start shows it; --quit ends it with 0', async () => {
    const home = makeHome()
    const { child: first, exited } = startDirect(home, ['--background'])
    try {
      // The page is loaded after the window is made (and shown, unless hidden).
      await waitFor(
        () =>
          processesOfHome(home.path).some((pid) => {
            try {
              return readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('WebKitWebProcess')
            } catch {
              return false
            }
          }),
        { timeout: 60000, message: 'the web process of the hidden window' },
      )
      assert.equal(visibleWindow(first.pid), null)

      const second = await startAgain(home)
      assert.deepEqual([second.code, second.signal], [0, null], second.stderr)
      await waitFor(() => visibleWindow(first.pid), { timeout: 60000, message: 'the window to show' })

      const quit = await startAgain(home, ['--quit'])
      assert.deepEqual([quit.code, quit.signal], [0, null], quit.stderr)
      const { code, signal, stderr } = await exited
      assert.deepEqual({ code, signal }, { code: 0, signal: null }, stderr)
    } finally {
      if (isAlive(first.pid)) first.kill('SIGKILL')
      await home.dispose()
    }
  })

  test('quit_app closes durably too', async () => {
    const kept = await valueAfter(async (app) => {
      assert.deepEqual(await invoke(app, 'quit_app', {}), { ok: true, value: null })
    }, 'quit-app')
    assert.equal(kept, 'quit-app')
  })

  test('a copy on another session bus refuses to run on the same data folder', async () => {
    const app = await launchApp()
    try {
      const other = await startDirect(app.home, ['--', appBinary], 'dbus-run-session').exited
      assert.equal(other.code, 101, other.stderr)
      assert.match(other.stderr, /another copy is running on this data folder/)
      assert.ok(isAlive(app.pid))
    } finally {
      await app.stop()
    }
  })
})

describe('login autostart', () => {
  test('set_autostart writes and removes the entry; get_autostart follows it', async () => {
    const app = await launchApp()
    const file = join(app.home.env.XDG_CONFIG_HOME, 'autostart', 'com.tarnel.vesk.desktop')
    try {
      assert.deepEqual(await invoke(app, 'get_autostart', {}), { ok: true, value: false })
      assert.deepEqual(await invoke(app, 'set_autostart', { enabled: true }), {
        ok: true,
        value: true,
      })
      const text = readFileSync(file, 'utf8')
      assert.match(text, /^\[Desktop Entry\]\nType=Application\nName=Vesk备忘录\n/)
      assert.ok(text.includes(`\nExec="${appBinary}" --background\n`), text)
      assert.deepEqual(await invoke(app, 'get_autostart', {}), { ok: true, value: true })

      assert.deepEqual(await invoke(app, 'set_autostart', { enabled: false }), {
        ok: true,
        value: true,
      })
      assert.equal(existsSync(file), false)
      assert.deepEqual(await invoke(app, 'get_autostart', {}), { ok: true, value: false })
      // Switching off what is already off is fine.
      assert.deepEqual(await invoke(app, 'set_autostart', { enabled: false }), {
        ok: true,
        value: true,
      })

      // A failure is reported, not swallowed: here the name is taken by a folder.
      mkdirSync(join(file, 'inside'), { recursive: true })
      writeFileSync(join(file, 'inside', 'x'), '')
      const failed = await invoke(app, 'set_autostart', { enabled: true })
      assert.equal(failed.ok, false)
      assert.match(failed.error, /^set_autostart: cannot write /)
    } finally {
      await app.stop()
    }
  })
})

describe('the end of the session', () => {
  test('a session-end request closes the app durably; a value written just before is kept', async () => {
    const services = await startDesktopServices()
    try {
      const kept = await valueAfter(async () => {
        await waitFor(() => services.of('register').some((e) => e.app_id === 'com.tarnel.vesk'), {
          message: 'the app to register with the session manager',
        })
        await services.send('query-end')
        await waitFor(() => services.of('end-session-response').length === 1, {
          message: 'the answer to the query',
        })
        assert.equal(services.of('end-session-response')[0].is_ok, true)
        await services.send('end-session')
      }, 'x'.repeat(2000))
      assert.equal(kept, 'x'.repeat(2000))
    } finally {
      await services.stop()
    }
  })
})
