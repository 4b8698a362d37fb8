// Every page at two sizes of data, side by side in one run: the time to show
// each page, the longest frame while scrolling it and the PSS of all app
// processes on it, at 50 and at 5,000 cards (with 2,000 notes and 500 plans);
// then the time from a key to its frame in a 500,000- and a 1,000-character
// note. It measures; it passes or fails nothing.
//
// Run (after building with -DVESK_AUTOMATION=ON):
//   dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" node bench/scale.mjs [rounds] [pages|keys] [paths]
// (the second argument runs only that half; the third, e.g. "/,/todo", only those pages).
import { readFileSync } from 'node:fs'
import { setTimeout as sleep } from 'node:timers/promises'
import { launchApp, processesOfHome, waitFor } from '../tests/e2e/lib/app.mjs'
import { seed } from '../tests/e2e/lib/todo.mjs'
import { makeDataSet, makeMarkdown } from './lib/dataset.mjs'
import { cpuTicks } from './lib/procStat.mjs'

const ROUNDS = Number(process.argv[2] ?? 3)
const ONLY = process.argv[3] ?? ''
// The paths of the pages to show, comma-separated (all when not given).
const ONLY_PAGES = process.argv[4]?.split(',') ?? null
const SIZES = [
  { name: '50 cards', cards: 50, notes: 20, plans: 5 },
  { name: '5,000 cards', cards: 5000, notes: 2000, plans: 500 },
]
// Each page: its path, an element that shows it is drawn, and what scrolls.
const PAGES = [
  { path: '/', ready: '.dashboard-clock', scroller: '.main-content__scroller' },
  { path: '/todo', ready: '.todo-list__body', scroller: '.todo-list__body' },
  {
    path: '/notes',
    ready: '.notes-page__grid',
    scroller: '.main-content__scroller',
  },
  // The plan list scrolls in its own box; the content area around it does not.
  { path: '/plans', ready: '.plans-page', scroller: '.plan-list__rows' },
]
const OFF_PAGE = '/system-settings'

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]

function pssKib(pid) {
  try {
    const line = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8')
      .split('\n')
      .find((l) => l.startsWith('Pss:'))
    return line ? Number(line.split(/\s+/)[1]) : 0
  } catch {
    return 0
  }
}

/** PSS of the app and its web processes; the WebDriver process is the harness's. */
function appPssMib(app) {
  const pids = processesOfHome(app.home.path).filter((pid) => pid !== app.driver.pid)
  return pids.reduce((sum, pid) => sum + pssKib(pid), 0) / 1024
}

/**
 * CPU time of the app's processes, in ms (USER_HZ = 100). Unlike the wall
 * time, it hardly grows when other work shares the machine's cores.
 */
function appCpuMs(app) {
  const pids = processesOfHome(app.home.path).filter((pid) => pid !== app.driver.pid)
  return pids.reduce((sum, pid) => sum + cpuTicks(pid), 0) * 10
}

/** Navigates in the page (as the navigation bar does) and waits for the drawn page. */
function showPage(app, path, ready) {
  return app.session.executeAsync(
    async (to, css) => {
      const frame = () => new Promise((res) => requestAnimationFrame(res))
      const start = performance.now()
      const link = [...document.querySelectorAll('a')].find(
        (a) => new URL(a.href).pathname === to && a.closest('nav'),
      )
      link.click()
      while (!(location.pathname === to && document.querySelector(css))) await frame()
      await frame()
      await frame()
      return performance.now() - start
    },
    path,
    ready,
  )
}

/** Scrolls the page's scroller to its end, 300 px a frame; the longest frame. */
function scrollFrames(app, scroller) {
  return app.session.executeAsync(async (css) => {
    const area = document.querySelector(css)
    const frame = () => new Promise((res) => requestAnimationFrame(res))
    area.scrollTop = 0
    let last = await frame()
    let longest = 0
    // At most 60 frames or 15 s: the driver gives a script 30 s.
    const end = performance.now() + 15000
    for (let i = 0; i < 60 && performance.now() < end; i += 1) {
      if (area.scrollTop + area.clientHeight >= area.scrollHeight - 1) break
      area.scrollTop += 300
      const now = await frame()
      longest = Math.max(longest, now - last)
      last = now
    }
    return longest
  }, scroller)
}

async function measureSize(size) {
  const app = await launchApp()
  try {
    await seed(app, makeDataSet(size), 'vesk://localhost/system-settings', '.settings-page')
    const rows = []
    for (const page of PAGES) {
      if (ONLY_PAGES && !ONLY_PAGES.includes(page.path)) continue
      const shown = []
      const cpu = []
      const frames = []
      let pss = 0
      let elements = 0
      for (let round = 0; round < ROUNDS; round += 1) {
        await showPage(app, OFF_PAGE, '.settings-page')
        await sleep(1000)
        const cpuBefore = appCpuMs(app)
        const result = await showPage(app, page.path, page.ready)
        if (!result.ok) throw new Error(`${page.path}: ${result.error}`)
        shown.push(result.value)
        cpu.push(appCpuMs(app) - cpuBefore)
        const scrolled = await scrollFrames(app, page.scroller)
        if (scrolled.ok) frames.push(scrolled.value)
        // A count the machine's load does not change: what the page draws.
        const drawn = await app.session.execute(() => document.getElementsByTagName('*').length)
        elements = Math.max(elements, drawn)
        await sleep(2000)
        pss = Math.max(pss, appPssMib(app))
      }
      const row = {
        page: page.path,
        showMs: median(shown),
        showCpuMs: median(cpu),
        longestFrameMs: Math.max(...frames),
        pssMib: pss,
        elements,
      }
      console.log(size.name, JSON.stringify(row))
      rows.push(row)
    }
    return rows
  } finally {
    await app.stop()
  }
}

/** Median time from a key in the note editor to the frame that shows it. */
async function keyToFrame(chars) {
  const app = await launchApp()
  try {
    const note = {
      id: 'n1',
      createdAt: 1,
      updatedAt: 1,
      title: 'bench',
      content: makeMarkdown(chars, 3),
      tags: [],
    }
    await seed(app, { notes: JSON.stringify([note]) }, 'vesk://localhost/notes', '.note-item')
    await (await app.session.find('.note-item [title="编辑"]')).click()
    const editor = await waitFor(() => app.session.find('.cm-content'), {
      timeout: 120000,
      message: 'the editor',
    })
    await editor.click()
    await app.session.execute(() => {
      window.__keyFrames = []
      document.addEventListener(
        'keydown',
        (event) => {
          const start = event.timeStamp
          requestAnimationFrame(() =>
            setTimeout(() => window.__keyFrames.push(performance.now() - start), 0),
          )
        },
        true,
      )
    })
    for (let i = 0; i < 30; i += 1) {
      await editor.type('a')
      await sleep(150)
    }
    await waitFor(() => app.session.execute(() => window.__keyFrames.length >= 30), {
      timeout: 120000,
    })
    const times = await app.session.execute(() => window.__keyFrames)
    return { medianMs: median(times), longestMs: Math.max(...times) }
  } finally {
    await app.stop()
  }
}

if (ONLY !== 'keys') {
  const results = {}
  for (const size of SIZES) results[size.name] = await measureSize(size)
  const [small, big] = SIZES.map((size) => results[size.name])
  console.log(
    `Pages (${ROUNDS} rounds; show = median wall and CPU time of all app processes, frame = longest, PSS = largest):`,
  )
  for (let i = 0; i < small.length; i += 1) {
    const s = small[i]
    const b = big[i]
    console.log(
      `${s.page.padEnd(7)} show ${s.showMs.toFixed(0)} → ${b.showMs.toFixed(0)} ms (${(b.showMs / s.showMs).toFixed(2)}×)` +
        `, CPU ${s.showCpuMs} → ${b.showCpuMs} ms (${(b.showCpuMs / Math.max(1, s.showCpuMs)).toFixed(2)}×)` +
        `  longest frame ${s.longestFrameMs.toFixed(0)} → ${b.longestFrameMs.toFixed(0)} ms` +
        `  PSS ${s.pssMib.toFixed(0)} → ${b.pssMib.toFixed(0)} MiB` +
        `  elements ${s.elements} → ${b.elements}`,
    )
  }
  const dashboard = big.find((row) => row.page === '/')
  const todo = big.find((row) => row.page === '/todo')
  if (dashboard && todo)
    console.log(
      `PSS todo / dashboard at 5,000 cards: ${(todo.pssMib / dashboard.pssMib).toFixed(2)}×`,
    )
}
if (ONLY !== 'pages') {
  // Alternated, so that a change in the machine's load falls on both sizes.
  const bigTimes = []
  const smallTimes = []
  for (let round = 0; round < Math.max(1, Math.min(ROUNDS, 3)); round += 1) {
    bigTimes.push(await keyToFrame(500000))
    smallTimes.push(await keyToFrame(1000))
  }
  const bigNote = {
    medianMs: median(bigTimes.map((t) => t.medianMs)),
    longestMs: Math.max(...bigTimes.map((t) => t.longestMs)),
  }
  const smallNote = {
    medianMs: median(smallTimes.map((t) => t.medianMs)),
    longestMs: Math.max(...smallTimes.map((t) => t.longestMs)),
  }
  console.log(
    `Key to frame: 1 K note ${smallNote.medianMs.toFixed(0)} ms (longest ${smallNote.longestMs.toFixed(0)}),` +
      ` 500 K note ${bigNote.medianMs.toFixed(0)} ms (longest ${bigNote.longestMs.toFixed(0)}):` +
      ` ${(bigNote.medianMs / smallNote.medianMs).toFixed(2)}×` +
      ` (per round: ${bigTimes.map((t, i) => `${t.medianMs.toFixed(0)}/${smallTimes[i].medianMs.toFixed(0)}`).join(', ')})`,
  )
}
