// Idle CPU of all app processes, side by side in one run: the window open on
// each page and the window hidden in background mode, with 5,000 cards,
// 2,000 notes and 500 plans stored, and the home page with nothing stored,
// next to a bare WebKitGTK window (set up like the app) on a static page and
// on a page with a 1 Hz clock. It
// measures; it passes or fails nothing.
//
// Run (after building with -DVESK_AUTOMATION=ON -DVESK_BENCH=ON):
//   dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" node bench/idle.mjs [seconds] [/,/todo,…]
import { spawn } from 'node:child_process'
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { setTimeout as sleep } from 'node:timers/promises'
import {
  buildDir,
  endProcessesOf,
  launchApp,
  makeHome,
  processesOfHome,
  waitFor,
  x11,
} from '../tests/e2e/lib/app.mjs'
import { open, seed } from '../tests/e2e/lib/todo.mjs'
import { makeDataSet } from './lib/dataset.mjs'
import { cpuTicks } from './lib/procStat.mjs'

const SECONDS = Number(process.argv[2] ?? 120)
const TICKS = 100 // clock ticks a second (USER_HZ)
/** Quiet time after a page shows, before measuring: start-up work is not idle. */
const SETTLE_MS = 5000

/** Per thread of `pids`, keyed "<process>/<thread>": CPU ticks and wake-ups (voluntary switches). */
function threadStats(pids) {
  const stats = new Map()
  for (const pid of pids) {
    let tids = []
    try {
      tids = readdirSync(`/proc/${pid}/task`)
    } catch {
      continue
    }
    const process = readFileSync(`/proc/${pid}/comm`, 'utf8').trim()
    for (const tid of tids) {
      try {
        const stat = readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8')
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ')
        const status = readFileSync(`/proc/${pid}/task/${tid}/status`, 'utf8')
        const wakeups = Number(/voluntary_ctxt_switches:\s+(\d+)/.exec(status)?.[1] ?? 0)
        // Helper threads that set no name of their own (the allocator's
        // scavenger) carry the process's name: keep the main thread apart.
        const thread =
          tid === String(pid) ? 'main' : stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'))
        const name = `${process}/${thread}`
        const entry = stats.get(`${pid}:${tid}`) ?? {
          name,
          ticks: 0,
          wakeups: 0,
        }
        entry.ticks += Number(fields[11]) + Number(fields[12])
        entry.wakeups += wakeups
        stats.set(`${pid}:${tid}`, entry)
      } catch {
        // the thread ended
      }
    }
  }
  return stats
}

/** What woke up while hidden: threads by wake-ups over the stretch, summed by name. */
async function idleThreads(pids) {
  const before = threadStats(pids())
  await sleep(SECONDS * 1000)
  const byName = new Map()
  for (const [key, after] of threadStats(pids())) {
    const start = before.get(key) ?? { ticks: 0, wakeups: 0 }
    const sum = byName.get(after.name) ?? { ticks: 0, wakeups: 0 }
    sum.ticks += after.ticks - start.ticks
    sum.wakeups += after.wakeups - start.wakeups
    byName.set(after.name, sum)
  }
  return [...byName]
    .filter(([, s]) => s.wakeups > 0 || s.ticks > 0)
    .sort((a, b) => b[1].wakeups - a[1].wakeups)
}

/** Percent of one core used by the processes `pids()` over the measuring time. */
async function idleCpu(pids) {
  const before = new Map(pids().map((pid) => [pid, cpuTicks(pid)]))
  await sleep(SECONDS * 1000)
  let ticks = 0
  for (const pid of pids()) ticks += cpuTicks(pid) - (before.get(pid) ?? 0)
  return (100 * ticks) / TICKS / SECONDS
}

const STATIC_PAGE = '<!doctype html><meta charset="utf-8"><h1>静态页面</h1><p>Nothing moves.</p>'
const CLOCK_PAGE =
  '<!doctype html><meta charset="utf-8"><div id="c" style="font:bold 4rem sans-serif"></div>' +
  '<script>const c=document.getElementById("c");' +
  'setInterval(()=>{c.textContent=new Date().toLocaleTimeString()},1000)</script>'

async function bareWindow(page) {
  const folder = mkdtempSync(join(tmpdir(), 'vesk-idle-'))
  writeFileSync(join(folder, 'index.html'), page)
  const home = makeHome()
  const child = spawn(join(buildDir, 'bench', 'bare_webkit'), [folder], {
    env: { ...process.env, ...home.env },
    stdio: ['ignore', 'pipe', 'ignore'],
  })
  let out = ''
  child.stdout.on('data', (d) => (out += d))
  await waitFor(() => out.includes('first-paint'), {
    timeout: 60000,
    message: 'the bare window',
  })
  await sleep(SETTLE_MS)
  const cpu = await idleCpu(() => processesOfHome(home.path))
  if (page === STATIC_PAGE) bareThreads = await idleThreads(() => processesOfHome(home.path))
  child.kill('SIGTERM')
  await endProcessesOf(home.path)
  await home.dispose()
  rmSync(folder, { recursive: true, force: true })
  return cpu
}

const ALL_PAGES = [
  ['/', '.dashboard-clock'],
  ['/todo', '.todo-list__body'],
  ['/notes', '.notes-page__grid'],
  ['/plans', '.plans-page'],
  ['/system-settings', '.settings-page'],
]
// Pages to measure, e.g. "/,/todo" (all when not given).
const ONLY = process.argv[3]?.split(',')
const PAGES = ALL_PAGES.filter(([path]) => !ONLY || ONLY.includes(path))

const results = []
let threads = []
let bareThreads = []
const app = await launchApp()
try {
  await seed(
    app,
    makeDataSet({ cards: 5000, notes: 2000, plans: 500 }),
    'vesk://localhost/',
    '.dashboard-clock',
  )
  const appPids = () => processesOfHome(app.home.path).filter((pid) => pid !== app.driver.pid)
  for (const [path, css] of PAGES) {
    await open(app, `vesk://localhost${path}`, css)
    await sleep(SETTLE_MS)
    results.push([`app, window open on ${path}`, await idleCpu(appPids)])
  }
  await open(app, 'vesk://localhost/', '.dashboard-clock')
  await app.session.executeAsync(() =>
    window.veskBridge.invoke('set_background_mode', { enabled: true }),
  )
  x11('close', await app.window())
  await sleep(SETTLE_MS)
  results.push(['app, window hidden in background mode', await idleCpu(appPids)])
  threads = await idleThreads(appPids)
} finally {
  await app.stop()
}
// A first start, nothing stored: the home page is short, which is where a
// tick that repaints beyond the clock showed most.
const fresh = await launchApp()
try {
  await open(fresh, 'vesk://localhost/', '.dashboard-clock')
  await sleep(SETTLE_MS)
  const freshPids = () => processesOfHome(fresh.home.path).filter((pid) => pid !== fresh.driver.pid)
  results.push(['app, nothing stored, window open on /', await idleCpu(freshPids)])
} finally {
  await fresh.stop()
}
results.push(['bare window, static page', await bareWindow(STATIC_PAGE)])
results.push(['bare window, 1 Hz clock', await bareWindow(CLOCK_PAGE)])

console.log(`Idle CPU over ${SECONDS} s (percent of one core, all processes):`)
for (const [name, cpu] of results) console.log(`  ${name.padEnd(42)} ${cpu.toFixed(2)} %`)
const home = results[0][1]
const hidden = results.find(([name]) => name.includes('hidden'))[1]
const [, bareStatic] = results.at(-2)
const [, bareClock] = results.at(-1)
const freshHome = results.find(([name]) => name.includes('nothing stored'))[1]
console.log(`home page / bare 1 Hz clock: ${(home / bareClock).toFixed(2)}×`)
console.log(`home page, nothing stored / bare 1 Hz clock: ${(freshHome / bareClock).toFixed(2)}×`)
console.log(`background mode / bare static page: ${(hidden / bareStatic).toFixed(2)}×`)
console.log(
  `Hidden in background mode, a second stretch of ${SECONDS} s: wake-ups and CPU ticks by thread`,
)
for (const [name, { ticks, wakeups }] of threads.slice(0, 15))
  console.log(
    `  ${name.padEnd(42)} ${String(wakeups).padStart(6)} wake-ups ${String(ticks).padStart(5)} ticks`,
  )
console.log(
  `Bare window on the static page, a second stretch of ${SECONDS} s: wake-ups and CPU ticks by thread`,
)
for (const [name, { ticks, wakeups }] of bareThreads.slice(0, 15))
  console.log(
    `  ${name.padEnd(42)} ${String(wakeups).padStart(6)} wake-ups ${String(ticks).padStart(5)} ticks`,
  )
