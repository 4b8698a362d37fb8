// One backup with 4 MiB of stored data, in the real app: the longest task on
// the page's main thread while it is taken, and the time from the click on
// " 立即备份 " to the file on disk (the host answers once the file and its
// folder are flushed). Not a test: it measures and prints.
//
// The longest task is seen from inside the page: a message-channel loop
// posts to itself all the time, and the longest gap between two of its
// turns is the longest the thread was busy with something else. The same
// loop over an idle stretch gives the floor.
//
// Run (automation build in $VESK_BUILD_DIR, default build/):
//   dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" node bench/backup.mjs [rounds]
import { existsSync, readdirSync, statSync } from 'node:fs'
import { join } from 'node:path'
import { launchApp, makeHome, waitFor } from '../tests/e2e/lib/app.mjs'
import { openSettings, settle } from '../tests/e2e/lib/settings.mjs'

const ROUNDS = Number(process.argv[2] ?? 7)
const TARGET_BYTES = 4 * 1024 * 1024
const GOAL_TASK_MS = 50
const GOAL_DISK_MS = 300

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]
const round1 = (x) => Math.round(x * 10) / 10

/** Notes of mixed Chinese and ASCII text until the four documents fill TARGET_BYTES of storage. */
function makeData(targetBytes) {
  const words = ['计划', '会议', '备份', 'report', '学习', 'Vue', '周末', '数据', 'note', '提醒']
  const notes = []
  let bytes = 0
  for (let i = 0; bytes < targetBytes - 64 * 1024; i += 1) {
    let content = ''
    for (let w = 0; w < 120; w += 1) content += words[(i * 7 + w * 3) % words.length] + ' '
    const note = {
      id: `note-${1718000000000 + i}-bench`,
      createdAt: 1718000000000 + i,
      updatedAt: 1718000000000 + i,
      title: `笔记 ${i}`,
      content,
      tags: [words[i % words.length]],
    }
    notes.push(note)
    bytes += JSON.stringify(note).length * 2 // two bytes a character: the text is not all Latin-1
  }
  const cards = Array.from({ length: 50 }, (_, i) => ({
    id: String(1718000000000 + i),
    title: `待办 ${i}`,
    datetime: '2030-01-01 10:00:00',
    type: 'normal',
    tasks: [{ id: `${1718000000000 + i}t`, content: '任务', completed: false }],
  }))
  return { notes: JSON.stringify(notes), todoList: JSON.stringify(cards) }
}

const home = makeHome()
const app = await launchApp({ home, ownsHome: false })
const { session } = app
try {
  await settle(app)
  const data = makeData(TARGET_BYTES)
  await session.execute((d) => {
    localStorage.setItem('notes', d.notes)
    localStorage.setItem('todoList', d.todoList)
    localStorage.setItem('plans', '[]')
  }, data)
  await session.refresh()
  await app.ready()
  await settle(app)
  await openSettings(app)
  const used = await session.execute(
    () => document.querySelector('.storage-use__text')?.textContent,
  )
  console.log(`stored: ${used}; notes text ${(data.notes.length / 1e6).toFixed(2)} M characters`)

  const folder = join(home.dataFolder, 'backups')
  const files = () =>
    existsSync(folder) ? readdirSync(folder).filter((n) => n.endsWith('Z.json')) : []
  // The start-up backup is done before the rounds start.
  await waitFor(() => files().length > 0, { timeout: 40000, message: 'the start-up backup' })

  const inPage = async (fn, ...args) => {
    const answer = await session.executeAsync(fn, ...args)
    if (!answer.ok) throw new Error(answer.error)
    return answer.value
  }

  // The gap probe, installed once: start() begins a run, stop() ends it
  // and gives the longest gap seen.
  await session.execute(() => {
    window.__gapProbe = () => {
      const channel = new MessageChannel()
      let last = performance.now()
      let longest = 0
      let running = true
      channel.port1.onmessage = () => {
        const now = performance.now()
        longest = Math.max(longest, now - last)
        last = now
        if (running) channel.port2.postMessage(0)
      }
      channel.port2.postMessage(0)
      return () => {
        running = false
        return longest
      }
    }
  })

  const probe = (seconds) =>
    inPage(
      (ms) =>
        new Promise((done) => {
          const stop = window.__gapProbe()
          setTimeout(() => done(stop()), ms)
        }),
      seconds * 1000,
    )

  const tasks = []
  const disk = []
  const floors = []
  for (let r = 0; r < ROUNDS; r += 1) {
    // Different data each round, so the host writes a new file.
    await session.execute((n) => localStorage.setItem('plans', JSON.stringify([{ id: n }])), r)
    floors.push(await probe(1))
    const before = files().length
    const result = await inPage(
      () =>
        new Promise((done) => {
          const button = [...document.querySelectorAll('.backup-group button')].find(
            (b) => b.textContent.trim() === '立即备份',
          )
          const stop = window.__gapProbe()
          const start = performance.now()
          const observer = new MutationObserver(() => {
            const toast = document.querySelector('.toast')
            if (!toast || !toast.textContent.includes('备份')) return
            const end = performance.now()
            observer.disconnect()
            // Keep probing a little after the answer: its handling counts too.
            setTimeout(() => {
              done({ toDisk: end - start, longest: stop(), toast: toast.textContent.trim() })
            }, 200)
          })
          observer.observe(document.body, { childList: true, subtree: true, characterData: true })
          button.click()
        }),
    )
    await waitFor(() => files().length > before || files().length >= 30, {
      message: 'the file',
    })
    const newest = files().sort().at(-1)
    tasks.push(result.longest)
    disk.push(result.toDisk)
    console.log(
      `round ${r + 1}: longest task ${round1(result.longest)} ms, to disk ${round1(result.toDisk)} ms ` +
        `(${result.toast}; ${(statSync(join(folder, newest)).size / 1e6).toFixed(2)} MB)`,
    )
    // Let the toast go before the next round.
    await waitFor(() => session.execute(() => !document.querySelector('.toast')), {
      message: 'the toast to hide',
    })
  }
  console.log(
    `median of ${ROUNDS}: longest main-thread task ${round1(median(tasks))} ms (goal ≤ ${GOAL_TASK_MS}; ` +
      `idle floor ${round1(median(floors))} ms), worst ${round1(Math.max(...tasks))} ms; ` +
      `to disk ${round1(median(disk))} ms (goal ≤ ${GOAL_DISK_MS}), worst ${round1(Math.max(...disk))} ms`,
  )
} finally {
  await app.stop()
  home.dispose()
}
