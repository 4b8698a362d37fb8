// Starts the real application (its automation build) under WebKitWebDriver
// with a private home and data folder, and hands back a WebDriver session.
import { spawn, execFileSync } from 'node:child_process'
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, readdirSync, rmSync } from 'node:fs'
import { createServer } from 'node:net'
import { tmpdir } from 'node:os'
import { basename, join, resolve, dirname } from 'node:path'
import { fileURLToPath } from 'node:url'
import { setTimeout as sleep } from 'node:timers/promises'
import { Session } from './webdriver.mjs'

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../../..')
export const buildDir = process.env.VESK_BUILD_DIR ?? join(root, 'build')
// A bench build of the same app (e.g. veskapp-watchdog) may stand in for it.
export const appBinary = process.env.VESK_APP_BINARY ?? join(buildDir, 'veskapp-automation')
export const x11Tool = join(buildDir, 'x11_tool')
export const UI_ORIGIN = 'vesk://localhost'

/**
 * Settings under which no reminder comes up, neither ahead nor at the due
 * moment: for tests of anything else that store cards at fixed times of day,
 * whose popup would otherwise cover the page whenever the real clock nears
 * one of them.
 */
export const QUIET_REMINDERS = Object.freeze({
  reminderTimes: [{ time: 3600, enabled: false }],
  remindAtDue: false,
})

function freePort() {
  return new Promise((res, rej) => {
    const server = createServer()
    server.unref()
    server.on('error', rej)
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address()
      server.close(() => res(port))
    })
  })
}

/**
 * Polls `check` until it returns something truthy. The timeout only bounds a
 * wait for something that never comes: it is generous because a loaded
 * machine may run the window many times slower than a quiet one (two
 * minutes: runs of the suite with twice the cores' load beside them took
 * over a minute for single steps), and it costs nothing when things go well.
 */
export async function waitFor(
  check,
  { timeout = 120000, interval = 100, message = 'condition' } = {},
) {
  const end = Date.now() + timeout
  let last
  for (;;) {
    try {
      last = await check()
      if (last) return last
    } catch (error) {
      last = error
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${message} (last: ${last})`)
    await sleep(interval)
  }
}

/** The folder of the document files in a home's data folder. */
export function documentsFolder(home) {
  return join(home.dataFolder, 'documents')
}

/** The text of a document file, or null when there is none. */
export function readDocument(home, key) {
  try {
    return readFileSync(join(documentsFolder(home), `${key}.json`), 'utf8')
  } catch (error) {
    if (error.code === 'ENOENT') return null
    throw error
  }
}

/**
 * Writes document files as the host would (key → text; null removes one);
 * with `replace`, every other document file goes. The page loads them at its
 * next start or reload.
 */
export function writeDocuments(home, entries, { replace = false } = {}) {
  const folder = documentsFolder(home)
  mkdirSync(folder, { recursive: true })
  if (replace) {
    for (const name of readdirSync(folder)) {
      if (name.endsWith('.json') && !name.includes('.unreadable')) rmSync(join(folder, name))
    }
  }
  for (const [key, text] of Object.entries(entries)) {
    const file = join(folder, `${key}.json`)
    if (text === null) rmSync(file, { force: true })
    else writeFileSync(file, text)
  }
  // Data seeded this way is never the old web store's: nothing to move in.
  writeFileSync(join(folder, '.moved-in'), '')
}

/** A private home: data, config and Downloads folders, removed by `dispose`. */
export function makeHome() {
  const home = mkdtempSync(join(tmpdir(), 'vesk-e2e-'))
  for (const dir of ['data', 'config', 'cache', 'Downloads']) mkdirSync(join(home, dir))
  writeFileSync(join(home, 'config', 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${home}/Downloads"\n`)
  return {
    path: home,
    dataFolder: join(home, 'data', 'com.tarnel.vesk'),
    downloads: join(home, 'Downloads'),
    env: {
      HOME: home,
      XDG_DATA_HOME: join(home, 'data'),
      XDG_CONFIG_HOME: join(home, 'config'),
      XDG_CACHE_HOME: join(home, 'cache'),
    },
    /**
     * Removes the home once no process started on it is left: the web and
     * network processes may outlive the app while they write their caches.
     */
    dispose: async () => {
      await endProcessesOf(home)
      rmSync(home, { recursive: true, force: true })
    },
  }
}

/**
 * Pids of the live processes started with `HOME=<home>`: the driver, the app
 * and every web, network or sandbox process under it, wherever they were
 * re-parented to.
 */
export function processesOfHome(home) {
  const pids = []
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue
    try {
      const environ = readFileSync(`/proc/${entry}/environ`, 'utf8').split('\0')
      if (environ.includes(`HOME=${home}`) && isAlive(Number(entry))) pids.push(Number(entry))
    } catch {
      // the process ended while we looked
    }
  }
  return pids
}

function signal(pids, name) {
  for (const pid of pids) {
    try {
      process.kill(pid, name)
    } catch {
      // it ended meanwhile
    }
  }
}

/**
 * Ends every process of a home and returns once none is left. Those still
 * running after a polite SIGTERM are killed; the wait is for the processes to
 * be gone, however long a loaded machine takes to reap them.
 */
export async function endProcessesOf(home) {
  if (processesOfHome(home).length === 0) return
  signal(processesOfHome(home), 'SIGTERM')
  const ended = await waitFor(() => processesOfHome(home).length === 0, {
    timeout: 60000,
    message: 'the processes of the run to end',
  }).catch(() => false)
  if (ended) return
  signal(processesOfHome(home), 'SIGKILL')
  await waitFor(() => processesOfHome(home).length === 0, {
    timeout: 120000,
    message: `killed processes of ${home} to be gone`,
  })
}

/**
 * SIGKILL to every process of a home at once (the app, its web and network
 * processes and the driver), as a session torn down without asking does;
 * returns once all are gone.
 */
export async function killEveryProcessOf(home) {
  signal(processesOfHome(home), 'SIGKILL')
  await waitFor(() => processesOfHome(home).length === 0, {
    timeout: 120000,
    message: `killed processes of ${home} to be gone`,
  })
}

function childPids(pid) {
  const out = []
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8')
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1])
      if (ppid === pid) out.push(Number(entry))
    } catch {
      // the process ended while we looked
    }
  }
  return out
}

function commandOf(pid) {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0]
  } catch {
    return ''
  }
}

export function isAlive(pid) {
  try {
    process.kill(pid, 0)
    const state = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1]?.[0]
    return state !== 'Z'
  } catch {
    return false
  }
}

/** X window id of the app's visible main window. */
export function windowOf(pid) {
  const out = execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(pid)], {
    encoding: 'utf8',
  }).trim()
  return out.split('\n').filter(Boolean).at(-1)
}

export function x11(action, windowId) {
  return execFileSync(x11Tool, [action, String(windowId)], { encoding: 'utf8' }).trim()
}

/**
 * Launches the app through WebKitWebDriver. Returns the session, the app's
 * pid and helpers; `stop()` ends the session and the driver. `env` is added
 * to the app's environment.
 */
export async function launchApp({ home = makeHome(), ownsHome = true, env = {} } = {}) {
  const port = await freePort()
  // The app inherits the driver's environment.
  const driver = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    env: { ...process.env, ...home.env, ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  })
  let driverLog = ''
  let appLog = ''
  driver.stdout.on('data', (d) => (appLog += d))
  driver.stderr.on('data', (d) => (driverLog += d))
  const base = `http://127.0.0.1:${port}`
  await waitFor(async () => (await (await fetch(`${base}/status`)).json()).value.ready, {
    message: 'WebKitWebDriver',
  })
  const session = await Session.create(base, {
    alwaysMatch: {
      'webkitgtk:browserOptions': { binary: appBinary, args: ['--automation'] },
    },
  })
  // A page script that waits (a bridge call, an audit) is bounded only
  // against a hang: the standard 30 s is within reach of a loaded machine.
  await session.setTimeouts({ script: 300000 })
  const appPid = await waitFor(
    () => childPids(driver.pid).find((pid) => commandOf(pid).endsWith(basename(appBinary))),
    { message: 'the app process' },
  )
  const app = {
    session,
    home,
    pid: appPid,
    driver,
    log: () => appLog + driverLog,
    window: () => waitFor(() => windowOf(appPid), { message: 'the app window' }),
    /** Waits until the UI has started in the document. */
    ready: () =>
      waitFor(
        async () =>
          session.execute(
            () =>
              document.readyState === 'complete' &&
              location.origin === 'vesk://localhost' &&
              document.querySelector('#app')?.children.length > 0,
          ),
        { timeout: 60000, message: 'the UI to start' },
      ),
    /** The stored text of a document as the host wrote it; null when it has no file. */
    storage: async (key) => readDocument(home, key),
    async stop() {
      try {
        await session.delete()
      } catch {
        // the app may have ended already
      }
      driver.kill('SIGTERM')
      await waitFor(() => driver.exitCode !== null || driver.signalCode !== null, {
        timeout: 60000,
        message: 'the driver to stop',
      }).catch(() => driver.kill('SIGKILL'))
      // The app and its web and network processes end with the driver's
      // session; whatever is left is ended before the home may go.
      await endProcessesOf(home.path)
      if (ownsHome) await home.dispose()
    },
  }
  await app.ready()
  return app
}

/**
 * Starts another window (xclock) covering the screen and returns it once it
 * is mapped. Xvfb now and then refuses a new client, so it tries three times.
 */
export async function startOtherWindow() {
  let lastError = ''
  for (let attempt = 0; attempt < 3; attempt += 1) {
    const child = spawn('xclock', ['-geometry', '1920x1080+0+0'], {
      stdio: ['ignore', 'ignore', 'pipe'],
    })
    child.stderr.on('data', (data) => (lastError += data))
    try {
      const id = await waitFor(
        () => {
          if (child.exitCode !== null) throw new Error('xclock exited')
          return windowOf(child.pid)
        },
        { timeout: 60000, message: 'the xclock window' },
      )
      return { child, id }
    } catch {
      child.kill()
    }
  }
  throw new Error(`xclock did not start: ${lastError}`)
}
