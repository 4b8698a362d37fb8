// The real veskapp window: start-up, data folder, persistence across close
// and SIGTERM, the command bridge, timers while hidden, sound and downloads.
import { test, describe, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { spawn, execFileSync } from 'node:child_process'
import { existsSync, readFileSync, readdirSync, writeFileSync, mkdirSync, chmodSync } from 'node:fs'
import { createServer } from 'node:http'
import { join } from 'node:path'
import { setTimeout as sleep } from 'node:timers/promises'
import {
  launchApp,
  makeHome,
  waitFor,
  isAlive,
  windowOf,
  x11,
  appBinary,
  startOtherWindow,
  processesOfHome,
} from './lib/app.mjs'

describe('window and start-up', () => {
  let app
  before(async () => {
    app = await launchApp()
  })
  after(() => app?.stop())

  test('opens "Vesk备忘录" with a 1600×900 client area showing the UI document', async () => {
    const windowId = await app.window()
    const name = execFileSync('xdotool', ['getwindowname', windowId], { encoding: 'utf8' }).trim()
    assert.equal(name, 'Vesk备忘录')
    const geometry = execFileSync('xdotool', ['getwindowgeometry', windowId], { encoding: 'utf8' })
    assert.match(geometry, /Geometry: 1600x900/)
    assert.equal(await app.session.title(), 'vesk sticky note')
    assert.equal(await app.session.url(), 'vesk://localhost/')
    const navbar = await app.session.execute(
      () => document.querySelector('#app')?.textContent ?? '',
    )
    assert.ok(navbar.length > 0, 'the UI rendered into #app')
  })

  test('creates the per-user data folder holding the web profile', () => {
    assert.ok(existsSync(app.home.dataFolder), app.home.dataFolder)
  })

  test('routes survive a reload: a path that is no asset gets the UI document', async () => {
    await app.session.navigate('vesk://localhost/system-settings')
    await app.ready()
    await app.session.refresh()
    await app.ready()
    assert.equal(await app.session.url(), 'vesk://localhost/system-settings')
    const served = await app.session.executeAsync(async () => {
      const r = await fetch('/sounds%2Fdingdong.wav')
      const missing = await fetch('/assets/missing-0000.js')
      return {
        sound: [r.status, r.headers.get('content-type'), (await r.arrayBuffer()).byteLength],
        missing: [missing.headers.get('content-type'), (await missing.text()).slice(0, 15)],
      }
    })
    assert.deepEqual(served.value, {
      sound: [200, 'audio/x-wav', 175538],
      missing: ['text/html', '<!doctype html>'],
    })
  })

  test('web links never load inside the app', async () => {
    await app.session.navigate('vesk://localhost/')
    await app.ready()
    await app.session.execute(() => {
      const frame = document.createElement('iframe')
      frame.id = 'outside'
      frame.src = 'file:///etc/hostname'
      document.body.append(frame)
      location.href = 'file:///etc/hostname'
    })
    await sleep(800)
    assert.equal(await app.session.url(), 'vesk://localhost/')
    const frameUrl = await app.session.execute(() => {
      try {
        return document.getElementById('outside').contentWindow.location.href
      } catch {
        return 'cross-origin'
      }
    })
    assert.notEqual(frameUrl, 'file:///etc/hostname')
  })
})

describe('command bridge', () => {
  let app
  let other
  before(async () => {
    app = await launchApp()
  })
  after(async () => {
    other?.kill()
    await app?.stop()
  })

  test('the bridge object is frozen and cannot be replaced', async () => {
    const result = await app.session.execute(() => {
      const before = window.veskBridge
      try {
        window.veskBridge = { invoke: () => 'fake' }
      } catch {
        // strict mode would throw; either way nothing changes
      }
      return [Object.isFrozen(before), window.veskBridge === before]
    })
    assert.deepEqual(result, [true, true])
  })

  test('flash_taskbar resolves null and sets the urgency hint while another window is active', async () => {
    const windowId = await app.window()
    const started = await startOtherWindow()
    other = started.child
    x11('focus', started.id)
    await waitFor(() => app.session.execute(() => !document.hasFocus()), {
      message: 'the app to lose focus',
    })
    const r = await app.session.executeAsync(() =>
      window.veskBridge.invoke('flash_taskbar', { ignored: true }),
    )
    assert.deepEqual(r, { ok: true, value: null })
    await waitFor(() => x11('urgent', windowId) === '1', { message: 'the urgency hint' })

    // Activating the window clears it.
    x11('focus', windowId)
    await waitFor(() => x11('urgent', windowId) === '0', { message: 'the hint to clear' })
  })

  test('two calls in a row both resolve null', async () => {
    const r = await app.session.executeAsync(() =>
      Promise.all([
        window.veskBridge.invoke('flash_taskbar'),
        window.veskBridge.invoke('flash_taskbar', {}),
      ]),
    )
    assert.deepEqual(r, { ok: true, value: [null, null] })
  })
})

/**
 * Makes a script the desktop's default handler of web links in `home`; it
 * appends every address it is asked to open to the returned log file.
 */
function installFakeBrowser(home) {
  const log = join(home.path, 'browser.log')
  const script = join(home.path, 'fake-browser')
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`)
  chmodSync(script, 0o755)
  const applications = join(home.env.XDG_DATA_HOME, 'applications')
  mkdirSync(applications, { recursive: true })
  writeFileSync(
    join(applications, 'vesk-test-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Test browser\nExec=${script} %u\n` +
      'MimeType=x-scheme-handler/http;x-scheme-handler/https;\n',
  )
  writeFileSync(
    join(home.env.XDG_CONFIG_HOME, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=vesk-test-browser.desktop\n' +
      'x-scheme-handler/https=vesk-test-browser.desktop\n',
  )
  return () => (existsSync(log) ? readFileSync(log, 'utf8').split('\n').filter(Boolean) : [])
}

describe('a host that always answers, and only its own page', () => {
  let app
  let opened
  let server
  let base
  const requests = []
  before(async () => {
    const home = makeHome()
    opened = installFakeBrowser(home)
    server = createServer((request, response) => {
      requests.push(request.url)
      response.end('<p>outside</p>')
    })
    await new Promise((done) => server.listen(0, '127.0.0.1', done))
    base = `http://127.0.0.1:${server.address().port}`
    app = await launchApp({ home })
  })
  after(async () => {
    server?.close()
    await app?.stop()
  })

  test('a message nested 100,000 levels deep is refused and the app carries on', async () => {
    const r = await app.session.executeAsync(async () => {
      const depth = 100000
      const raw =
        '{"cmd":"flash_taskbar","args":{"a":' + '['.repeat(depth) + ']'.repeat(depth) + '}}'
      // Sent as the page's bridge sends a call, with the raw text.
      const refused = await new Promise((resolve) => {
        document.addEventListener('vesk-bridge-answer', function answered(event) {
          const answer = JSON.parse(event.detail)
          if (answer.id !== -1) return
          document.removeEventListener('vesk-bridge-answer', answered)
          resolve(answer.ok ? 'resolved' : answer.error)
        })
        const call = new CustomEvent('vesk-bridge-call', {
          detail: JSON.stringify({ id: -1, text: raw }),
        })
        document.dispatchEvent(call)
      })
      const after = await window.veskBridge.invoke('flash_taskbar', {})
      return { refused, after }
    })
    assert.deepEqual(r, { ok: true, value: { refused: 'Malformed command message', after: null } })
    assert.ok(isAlive(app.pid))
  })

  test('the app scheme refuses any host but localhost', async () => {
    const r = await app.session.executeAsync(async () => {
      const outcome = (url) =>
        fetch(url).then(
          async (response) => `served ${response.status} ${(await response.text()).slice(0, 15)}`,
          (error) => `refused ${error.name}`,
        )
      return {
        evil: await outcome('vesk://evil/index.html'),
        lookAlike: await outcome('vesk://localhost.evil/'),
        own: await outcome('vesk://localhost/index.html'),
      }
    })
    assert.deepEqual(r.value, {
      evil: 'refused TypeError',
      lookAlike: 'refused TypeError',
      own: 'served 200 <!doctype html>',
    })
  })

  test('the page cannot blank itself', async () => {
    const r = await app.session.executeAsync(async () => {
      window.__stillHere = true
      location.href = 'about:blank'
      // The bridge answers after the host has decided on the navigation.
      await window.veskBridge.invoke('flash_taskbar')
      await new Promise((res) => requestAnimationFrame(() => requestAnimationFrame(res)))
      return [window.__stillHere, location.href]
    })
    assert.deepEqual(r.value, [true, 'vesk://localhost/'])
    assert.equal(await app.session.url(), 'vesk://localhost/')
  })

  test('a frame cannot open a web page, a link the user clicks goes to the browser', async () => {
    await app.session.execute((url) => {
      const frame = document.createElement('iframe')
      frame.src = `${url}/frame`
      document.body.append(frame)
      const link = document.createElement('a')
      link.id = 'probe-link'
      link.href = `${url}/clicked`
      link.textContent = 'link'
      link.style.cssText =
        'position:fixed;left:0;top:0;width:200px;height:100px;z-index:99999;background:#fff;display:block'
      document.body.append(link)
    }, base)
    // The frame's navigation was decided before the click's: once the click
    // has reached the browser, a browser started for the frame would have too.
    await (await app.session.find('#probe-link')).click()
    await waitFor(() => opened().includes(`${base}/clicked`), {
      timeout: 60000,
      message: 'the clicked link to reach the browser',
    })
    assert.deepEqual(opened(), [`${base}/clicked`])
    assert.deepEqual(requests, [])
    assert.equal(await app.session.url(), 'vesk://localhost/')
  })
})

describe('a web process that ends', () => {
  // Without a driver: a WebDriver session does not outlive its web process.
  // The app reports when a load of the UI starts and when it has painted; a
  // web process is killed only once a load has started, since one killed
  // before the engine has finished launching it takes the app down with it.
  function startReportingLoads(home) {
    const child = spawn(appBinary, ['--report-loads'], {
      env: { ...process.env, ...home.env },
      stdio: ['ignore', 'pipe', 'pipe'],
    })
    let stdout = ''
    let stderr = ''
    child.stdout.on('data', (d) => (stdout += d))
    child.stderr.on('data', (d) => (stderr += d))
    const exited = new Promise((res) => child.on('exit', (code, signal) => res({ code, signal })))
    return {
      child,
      exited,
      stderr: () => stderr,
      count: (event) => stdout.split('\n').filter((line) => line.startsWith(`${event} `)).length,
      webProcess: () =>
        processesOfHome(home.path).find((pid) => {
          try {
            return readFileSync(`/proc/${pid}/cmdline`, 'utf8')
              .split('\0')[0]
              .endsWith('WebKitWebProcess')
          } catch {
            return false
          }
        }),
      crashes: () => stderr.split('the web process crashed').length - 1,
    }
  }

  async function kill(app, crash) {
    process.kill(await waitFor(app.webProcess, { message: 'the web process' }), 'SIGKILL')
    await waitFor(() => app.crashes() >= crash, { message: `the report of crash ${crash}` })
  }

  /**
   * Starts the app and waits for its window. Xvfb now and then refuses a new
   * client under load (as `startOtherWindow` meets too); an app that could
   * not open the display at all is started again, up to three times. Any
   * other end before the window shows fails at once, with what it wrote.
   */
  async function startShown(home) {
    for (let attempt = 1; ; attempt += 1) {
      const app = startReportingLoads(home)
      const shown = await waitFor(
        () =>
          app.child.exitCode !== null || app.child.signalCode !== null
            ? 'ended'
            : windowOf(app.child.pid),
        { timeout: 180000, message: 'the window' },
      ).catch((error) => {
        if (isAlive(app.child.pid)) app.child.kill('SIGKILL')
        throw new Error(`${error.message}; the app wrote: ${app.stderr()}`)
      })
      if (shown !== 'ended') return { app, windowId: shown }
      const refused = app.stderr().includes('GTK could not be initialised')
      if (!refused || attempt === 3)
        throw new Error(`the app ended before its window showed: ${app.stderr()}`)
    }
  }

  /** Runs `body(app)` on a new app, which must then still close normally. */
  async function withApp(body) {
    const home = makeHome()
    let app = null
    try {
      const started = await startShown(home)
      app = started.app
      await body(app)
      assert.ok(isAlive(app.child.pid))
      x11('close', started.windowId)
      assert.deepEqual(await app.exited, { code: 0, signal: null })
    } finally {
      if (app && isAlive(app.child.pid)) app.child.kill('SIGKILL')
      await home.dispose()
    }
  }

  test('while the UI loads: the UI is loaded again and comes up', () =>
    withApp(async (app) => {
      await waitFor(() => app.count('load-started') >= 1, { message: 'the first load' })
      await kill(app, 1)
      // Normally nothing has been painted yet; on a starved machine the load
      // may have got that far before the kill.
      const painted = app.count('first-paint')
      await waitFor(() => app.count('first-paint') > painted, { message: 'the UI after the crash' })
      assert.equal(app.count('load-started'), 2)
    }))

  test('three times: replaced twice, then the window shows the error page and the app lives on', () =>
    withApp(async (app) => {
      for (let crash = 1; crash <= 3; crash += 1) {
        await waitFor(() => app.count('first-paint') >= crash, {
          message: `load ${crash} of the UI`,
        })
        await kill(app, crash)
      }
      const reports = app
        .stderr()
        .split('\n')
        .filter((line) => line.includes('the web process'))
      assert.deepEqual(reports, [
        'veskapp: the web process crashed; reloading the UI',
        'veskapp: the web process crashed; reloading the UI',
        'veskapp: the web process crashed, the third time within a minute; showing the error page',
      ])
      // The error page gets a web process of its own.
      await waitFor(() => app.count('first-paint') >= 4, { message: 'the error page' })
    }))
})

describe('web view behaviour the UI relies on', () => {
  let app
  before(async () => {
    app = await launchApp()
  })
  after(() => app?.stop())

  test('a page timer keeps its 1 s rate while the window is hidden', async () => {
    const windowId = await app.window()
    await app.session.execute(() => {
      window.__ticks = []
      window.__states = []
      setInterval(() => {
        window.__ticks.push(Date.now())
        window.__states.push(document.visibilityState)
      }, 1000)
    })
    await sleep(1500)
    execFileSync('xdotool', ['windowunmap', windowId])
    await sleep(12000)
    execFileSync('xdotool', ['windowmap', windowId])
    const { ticks, states } = await app.session.execute(() => ({
      ticks: window.__ticks,
      states: window.__states,
    }))
    assert.ok(states.includes('hidden'), `the page saw itself hidden: ${states}`)
    const hiddenGaps = ticks
      .slice(1)
      .map((t, i) => t - ticks[i])
      .filter((_, i) => states[i + 1] === 'hidden')
    assert.ok(hiddenGaps.length >= 9, `ticks while hidden: ${hiddenGaps.length}`)
    assert.ok(
      Math.max(...hiddenGaps) < 1600,
      `largest gap while hidden: ${Math.max(...hiddenGaps)} ms`,
    )
  })

  test('a WAV fetched into a blob URL plays', async () => {
    const r = await app.session.executeAsync(async () => {
      const blob = await (await fetch('/sounds/dingdong.wav')).blob()
      const audio = new Audio(URL.createObjectURL(blob))
      await audio.play()
      await new Promise((res) => setTimeout(res, 700))
      return { time: audio.currentTime, error: audio.error?.code ?? null, duration: audio.duration }
    })
    assert.equal(r.ok, true, r.error)
    assert.equal(r.value.error, null)
    assert.ok(r.value.currentTime > 0 || r.value.time > 0, JSON.stringify(r.value))
    assert.ok(Math.abs(r.value.duration - 4.97) < 0.05, `duration ${r.value.duration}`)
  })

  test('a generated download is saved through the Save dialog byte for byte', async () => {
    const text = '{\n  "名称": "导出 ✅ 😀",\n  "n": 1\n}'
    // Clicked after the script has answered: the Save dialog runs modally, and a
    // loaded machine can open it before the driver has the script's answer.
    await app.session.execute((content) => {
      const blob = new Blob([content], { type: 'application/json' })
      const link = document.createElement('a')
      link.href = URL.createObjectURL(blob)
      link.download = 'all-data.json'
      document.body.append(link)
      setTimeout(() => {
        link.click()
        link.remove()
      }, 0)
    }, text)
    // The native Save dialog opens with the name filled in; accept it.
    const dialog = await waitFor(
      () => {
        const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(app.pid)], {
          encoding: 'utf8',
        })
          .trim()
          .split('\n')
        return ids.find((id) =>
          execFileSync('xdotool', ['getwindowname', id], { encoding: 'utf8' }).includes('保存文件'),
        )
      },
      { message: 'the Save dialog' },
    )
    x11('focus', dialog)
    await sleep(300)
    execFileSync('xdotool', ['key', '--window', dialog, 'Return'])
    const saved = join(app.home.downloads, 'all-data.json')
    await waitFor(() => existsSync(saved) && readFileSync(saved, 'utf8') === text, {
      message: `the file ${saved} (${existsSync(app.home.downloads) && readdirSync(app.home.downloads)})`,
    })
    assert.equal(readFileSync(saved).equals(Buffer.from(text, 'utf8')), true)
  })
})

describe('durability and shutdown', () => {
  test('a change sent just before closing or SIGTERM survives a restart; closing exits 0', async () => {
    const home = makeHome()
    // Sent as the page's store sends a change, and not waited for: the end follows at once.
    const send = (app, name, text) =>
      app.session.execute(
        (n, t) => {
          void window.veskBridge.invoke('document_write', { name: n, text: t })
        },
        name,
        text,
      )
    // Long, within the 200 characters a site name may have.
    const closed = JSON.stringify({ siteName: 'closed-' + 'a'.repeat(190) })
    const terminated = JSON.stringify([
      { id: 1, createTime: 1, name: 'terminated', items: [], completed: 0 },
    ])
    try {
      // Write, then close the window at once.
      let app = await launchApp({ home, ownsHome: false })
      await send(app, 'systemSettings', closed)
      x11('close', await app.window())
      await waitFor(() => !isAlive(app.pid), {
        timeout: 60000,
        message: 'the app to exit after close',
      })
      await app.stop()

      // Write, then SIGTERM.
      app = await launchApp({ home, ownsHome: false })
      assert.equal(await app.storage('systemSettings'), closed)
      await send(app, 'plans', terminated)
      process.kill(app.pid, 'SIGTERM')
      await waitFor(() => !isAlive(app.pid), {
        timeout: 60000,
        message: 'the app to exit after SIGTERM',
      })
      await app.stop()

      // The shipped behaviour, without a driver: closing the window exits 0.
      const direct = spawn(appBinary, ['--report-loads'], {
        env: { ...process.env, ...home.env },
        stdio: ['ignore', 'pipe', 'ignore'],
      })
      let painted = false
      direct.stdout.on('data', (d) => (painted ||= String(d).includes('first-paint ')))
      const exited = new Promise((res) =>
        direct.on('exit', (code, signal) => res({ code, signal })),
      )
      const windowId = await waitFor(() => windowOf(direct.pid), {
        timeout: 60000,
        message: 'the window',
      })
      await waitFor(() => painted, { message: 'the UI' })
      x11('close', windowId)
      assert.deepEqual(await exited, { code: 0, signal: null })

      app = await launchApp({ home, ownsHome: false })
      assert.equal(await app.storage('systemSettings'), closed)
      assert.equal(await app.storage('plans'), terminated)
      // The page shows what it loaded.
      assert.equal(
        await app.session.execute(() => document.querySelector('.top-navbar__title').textContent),
        JSON.parse(closed).siteName,
      )
      await app.stop()
    } finally {
      await home.dispose()
    }
  })

  test('a fatal set-up failure exits 101 with a message', async () => {
    const child = spawn(appBinary, [], {
      env: { ...process.env, DISPLAY: ':9999', WAYLAND_DISPLAY: '' },
      stdio: ['ignore', 'ignore', 'pipe'],
    })
    let stderr = ''
    child.stderr.on('data', (d) => (stderr += d))
    const code = await new Promise((res) => child.on('exit', res))
    assert.equal(code, 101)
    assert.match(stderr, /error while running the application: /)
  })
})
