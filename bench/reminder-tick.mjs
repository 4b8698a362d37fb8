// One reminder tick with 5,000 stored cards, in the real app, next to a bare
// JSON.parse of the same text. Not a test: it measures and prints.
//
// The reminder checker is private to the app, so its tick is measured from
// outside: the CPU time (utime + stime) of the app's web process over a
// window of wall time with the cards stored, minus the same with an empty
// list, per second of wall time (the checker ticks once a second). Windows
// with and without cards alternate; the median of the rounds is reported.
// The in-page timing of a bare parse leaves out the garbage collection that
// follows it, so a bare parse once a second is also measured from outside.
//
// Run (automation build in $VESK_BUILD_DIR, default build/):
//   dbus-run-session -- xvfb-run -a node bench/reminder-tick.mjs [rounds] [seconds]
import { readFileSync, readdirSync } from 'node:fs'
import { setTimeout as sleep } from 'node:timers/promises'
import { launchApp, waitFor } from '../tests/e2e/lib/app.mjs'
import { stopApp } from '../tests/e2e/lib/todo.mjs'

const ROUNDS = Number(process.argv[2] ?? 3)
const WINDOW_S = Number(process.argv[3] ?? 30)
const CARDS = 5000
const PARSE_SAMPLES = 40
const PARSE_RUNS_PER_SAMPLE = 5
const CLOCK_TICKS_PER_S = 100 // USER_HZ: the unit of utime and stime
const GOAL_TICK_MS = 2
const GOAL_RATIO = 1.3

function statFields(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8')
  // Fields after the command name, which may hold blanks: state is field 3.
  return stat.slice(stat.lastIndexOf(')') + 2).split(' ')
}

const cpuMs = (pid) => {
  const fields = statFields(pid)
  // utime and stime are fields 14 and 15, i.e. 11 and 12 after the state.
  return ((Number(fields[11]) + Number(fields[12])) * 1000) / CLOCK_TICKS_PER_S
}

function childrenOf(pid) {
  return readdirSync('/proc')
    .filter((entry) => /^\d+$/.test(entry))
    .map(Number)
    .filter((child) => {
      try {
        return Number(statFields(child)[1]) === pid
      } catch {
        return false
      }
    })
}

const commandOf = (pid) => readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0]

/**
 * The 5,000 cards, made in the page so that "now" and local time are the
 * app's: 60 % dated, 20 % daily, 12 % weekly, 8 % monthly, three tasks
 * each. None comes due within hours: dated cards lie at least two days away,
 * recurring ones at a time of day 3 to 20 hours ahead.
 */
function makeCards(count) {
  let seed = 20240601
  const random = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648
    return seed / 2147483648
  }
  const pick = (list) => list[Math.floor(random() * list.length)]
  const p = (n) => String(n).padStart(2, '0')
  const clock = (d) => `${p(d.getHours())}:${p(d.getMinutes())}:${p(d.getSeconds())}`
  const icons = ['⭐', '🔔', '📌', '📝', '📅', '📊', '📈', '📚', '💼', '🎯', '🛠️', '🔧']
  const colours = ['#FFD6E7', '#FFADAD', '#FFC2A9', '#FFE9AA', '#D4F7BE', '#B5EAD7']
  const titles = [
    '周报',
    '客户回访',
    '项目评审会议',
    '买菜',
    '健身',
    '读书笔记',
    '缴水电费',
    '复盘',
  ]
  const tasks = ['整理会议纪要', '发送邮件给团队', '检查预算表', '预约牙医', '更新进度', '打电话']
  const now = Date.now()
  const cards = []
  for (let n = 0; n < count; n += 1) {
    const id = String(now - (count - n) * 60000)
    const roll = random()
    const card = { id, title: `${pick(titles)}${n}`, datetime: '', type: 'normal' }
    if (roll < 0.6) {
      const days = (2 + Math.floor(random() * 400)) * (random() < 0.5 ? -1 : 1)
      const due = new Date(now + days * 86400000 + Math.floor(random() * 86400) * 1000)
      const date = `${due.getFullYear()}-${p(due.getMonth() + 1)}-${p(due.getDate())}`
      card.datetime = `${date} ${clock(due)}`
    } else {
      const later = new Date(now + (3 + random() * 17) * 3600000)
      card.datetime = clock(later)
      card.type = roll < 0.8 ? 'day' : roll < 0.92 ? 'week' : 'month'
    }
    card.tasks = [0, 1, 2].map((k) => ({
      id: `${id}${random().toString(36).slice(2, 11)}`,
      content: `${pick(tasks)}${k + 1}`,
      completed: random() < 0.3,
    }))
    card.icon = pick(icons)
    card.bgColor = pick(colours)
    if (card.type === 'week') card.dayOfWeek = Math.floor(random() * 7)
    if (card.type === 'month') card.dayOfMonth = 1 + Math.floor(random() * 31)
    cards.push(card)
  }
  return JSON.stringify(cards)
}

async function cpuPerSecond(pid) {
  const startCpu = cpuMs(pid)
  const start = performance.now()
  await sleep(WINDOW_S * 1000)
  return (cpuMs(pid) - startCpu) / ((performance.now() - start) / 1000)
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b)
  const mid = sorted.length >> 1
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2
}

const app = await launchApp()
try {
  const { session } = app
  // A path with no page: the frame alone, so nothing but the checker and
  // the frame work in the background.
  await waitFor(() => session.execute(() => performance.now() > 2000))
  await session.navigate('vesk://localhost/bench-idle')
  await app.ready()
  const text = await session.execute(`return (${makeCards}).apply(null, arguments)`, CARDS)
  const webProcess = await waitFor(() =>
    childrenOf(app.pid).find((pid) => commandOf(pid).includes('WebKitWebProcess')),
  )
  console.log(
    `${CARDS} cards, ${(text.length / 1e6).toFixed(2)} M UTF-16 units; web process ${webProcess}; ` +
      `${ROUNDS} rounds of ${WINDOW_S} s with and without them`,
  )

  const perTick = []
  const perParse = []
  for (let round = 1; round <= ROUNDS; round += 1) {
    await session.execute(() => localStorage.setItem('todoList', '[]'))
    await sleep(2000)
    const empty = await cpuPerSecond(webProcess)
    await session.execute((t) => localStorage.setItem('todoList', t), text)
    await sleep(2000)
    const full = await cpuPerSecond(webProcess)
    // The same outside view of a bare parse once a second, with the list
    // empty again: what parsing alone costs the process, collection included.
    await session.execute((t) => {
      localStorage.setItem('todoList', '[]')
      window.__benchParse = setInterval(() => JSON.parse(t), 1000)
    }, text)
    await sleep(2000)
    const parsing = await cpuPerSecond(webProcess)
    await session.execute(() => clearInterval(window.__benchParse))
    perTick.push(full - empty)
    perParse.push(parsing - empty)
    console.log(
      `round ${round}: ${empty.toFixed(2)} ms/s empty, ${full.toFixed(2)} with cards, ` +
        `${parsing.toFixed(2)} with a bare parse a second → ${(full - empty).toFixed(2)} ms ` +
        `per tick, ${(parsing - empty).toFixed(2)} ms per bare parse`,
    )
  }
  await session.execute(() => localStorage.setItem('todoList', '[]'))

  // The bare parse of the same text in the same engine, and the read plus
  // parse that a tick cannot do without. The clock is coarse (about 1 ms),
  // so each sample times a few runs.
  const inPage = await session.executeAsync(
    async (t, samples, perSample) => {
      const time = (work) => {
        const start = performance.now()
        for (let n = 0; n < perSample; n += 1) work()
        return (performance.now() - start) / perSample
      }
      const middle = (values) => values.sort((a, b) => a - b)[values.length >> 1]
      localStorage.setItem('todoList', t)
      const parse = []
      const readAndParse = []
      for (let n = 0; n < samples; n += 1) {
        parse.push(time(() => JSON.parse(t)))
        readAndParse.push(time(() => JSON.parse(localStorage.getItem('todoList'))))
        // Let the checker's own ticks run in between.
        await new Promise((res) => setTimeout(res, 0))
      }
      localStorage.setItem('todoList', '[]')
      return { parse: middle(parse), readAndParse: middle(readAndParse) }
    },
    text,
    PARSE_SAMPLES,
    PARSE_RUNS_PER_SAMPLE,
  )
  if (!inPage.ok) throw new Error(inPage.error)
  const parse = inPage.value.parse

  const tick = median(perTick)
  const ratio = tick / parse
  console.log(`tick (median of ${ROUNDS}): ${tick.toFixed(2)} ms   goal ≤ ${GOAL_TICK_MS} ms`)
  const runs = `median of ${PARSE_SAMPLES} samples × ${PARSE_RUNS_PER_SAMPLE}`
  console.log(`bare JSON.parse (${runs}): ${parse.toFixed(2)} ms`)
  console.log(`getItem + JSON.parse (${runs}): ${inPage.value.readAndParse.toFixed(2)} ms`)
  console.log(`tick / parse: ${ratio.toFixed(2)}×   goal ≤ ${GOAL_RATIO}×`)
  const outside = median(perParse)
  console.log(
    `bare parse a second, measured like the tick (median of ${ROUNDS}): ${outside.toFixed(2)} ms` +
      ` → tick / that: ${(tick / outside).toFixed(2)}×`,
  )
} finally {
  await stopApp(app)
}
