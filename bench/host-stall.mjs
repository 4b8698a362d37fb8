// The host's main loop during a 4 MiB backup, and the time of one note save,
// in the real app, for a baseline build and this one side by side in one run.
// Not a test: it measures and prints.
//
// Stall: while the page's backup_create of 4 MiB runs, the page keeps calling
// get_autostart (answered on the host's main loop) back to back; the longest
// round trip is the longest the main loop could not answer. The same loop
// with no backup gives the floor. A message-channel loop in the page gives
// the longest task of the page's own thread meanwhile: a round trip that long
// waited for the page, not for the host (veskapp-watchdog, see README, shows
// the host's side).
//
// Save: with 2,000 notes stored, one changed note from the page to the
// acknowledgement: the text made and written through document_write and
// answered once on disk (median of 15). A build without the host's
// documents (before they moved to files) stores in the web view instead; its
// figure is the time until setItem returns, with nothing on disk yet.
//
// Run (automation builds; the baseline's build directory as argument):
//   dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" node bench/host-stall.mjs ../main/build
import { execFileSync } from 'node:child_process'
import { resolve } from 'node:path'

const CHILD = process.argv[2] === '--child'

async function measure() {
  // Imported here: the build directory comes from the environment.
  const { launchApp } = await import('../tests/e2e/lib/app.mjs')
  const { inPage, notesOfSize, upload } = await import('../tests/e2e/lib/bridge.mjs')
  const app = await launchApp()
  try {
    await app.session.cmd('POST', '/timeouts', { script: 600000 })
    const text = notesOfSize(4 << 20, '计划 会议 report 学习 '.repeat(30))
    const stall = []
    for (let round = 0; round < 5; round += 1) {
      // In the pieces the page's backups use, so the upload holds the loop as little as in the app.
      await upload(app, 'backup_upload', `b${round}`, text, 64 * 1024)
      stall.push(
        await inPage(
          app,
          async (round) => {
            // The longest get_autostart round trip while `busy` is pending.
            // Beside it, the page's own thread: a message-channel loop, one
            // task a turn; a round trip as long as its longest turn was held
            // up in the page, not in the host.
            const longestWhile = async (busy) => {
              let done = false
              busy.then(() => (done = true))
              let longest = 0
              let calls = 0
              let pageLongest = 0
              const channel = new MessageChannel()
              const pageLoop = (async () => {
                let last = performance.now()
                while (!done) {
                  await new Promise((turn) => {
                    channel.port1.onmessage = turn
                    channel.port2.postMessage(null)
                  })
                  pageLongest = Math.max(pageLongest, performance.now() - last)
                  last = performance.now()
                }
              })()
              while (!done) {
                const t = performance.now()
                await window.veskBridge.invoke('get_autostart', {})
                longest = Math.max(longest, performance.now() - t)
                calls += 1
              }
              await pageLoop
              return { longest, calls, pageLongest }
            }
            const idle = await longestWhile(new Promise((r) => setTimeout(r, 500)))
            // A new text each round, so every backup is really written.
            const backup = window.veskBridge.invoke('backup_create', {
              documents: {
                notes: { upload: `b${round}` },
                plans: `[${round}]`,
              },
            })
            const busy = await longestWhile(backup)
            return {
              idle: idle.longest,
              busy: busy.longest,
              calls: busy.calls,
              page: busy.pageLongest,
            }
          },
          round,
        ),
      )
    }
    const save = await inPage(app, async () => {
      const hasDocuments = await window.veskBridge.invoke('storage_info', {}).then(
        () => true,
        () => false,
      )
      const notes = Array.from({ length: 2000 }, (_, i) => ({
        id: `note-${i}`,
        createdAt: i,
        updatedAt: i,
        title: `笔记 ${i}`,
        content: '今天的计划：整理 report，学习 Vue。',
        tags: ['工作'],
      }))
      const times = []
      for (let round = 0; round < 15; round += 1) {
        const t = performance.now()
        notes[0] = {
          ...notes[0],
          updatedAt: round,
          content: `第 ${round} 次修改`,
        }
        const text = JSON.stringify(notes)
        if (hasDocuments) {
          const answer = await window.veskBridge.invoke('document_write', {
            name: 'notes',
            text,
          })
          if (!answer.ok) throw new Error(answer.message)
        } else {
          localStorage.setItem('notes', text)
        }
        times.push(performance.now() - t)
      }
      times.sort((a, b) => a - b)
      return {
        medianMs: times[7],
        bytes: JSON.stringify(notes).length,
        hasDocuments,
      }
    })
    return { stall, save }
  } finally {
    await app.stop()
  }
}

if (CHILD) {
  console.log(JSON.stringify(await measure()))
} else {
  const baseline = resolve(process.argv[2] ?? '../main/build')
  const here = resolve(process.env.VESK_BUILD_DIR ?? 'build')
  const runIn = (dir) =>
    JSON.parse(
      execFileSync(process.execPath, [new URL(import.meta.url).pathname, '--child'], {
        env: { ...process.env, VESK_BUILD_DIR: dir },
        encoding: 'utf8',
        stdio: ['ignore', 'pipe', 'inherit'],
        maxBuffer: 1 << 24,
      })
        .trim()
        .split('\n')
        .at(-1),
    )
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]
  const ms = (x) => `${x.toFixed(1)} ms`
  for (const [label, dir] of [
    ['baseline', baseline],
    ['this build', here],
  ]) {
    const { stall, save } = runIn(dir)
    const busy = stall.map((r) => r.busy)
    console.log(
      `${label} (${dir}): longest main-loop stall during a 4 MiB backup: median ${ms(median(busy))}, ` +
        `worst ${ms(Math.max(...busy))} (idle floor ${ms(median(stall.map((r) => r.idle)))}; ` +
        `${median(stall.map((r) => r.calls))} calls answered during a backup; goal ≤ 16 ms)`,
    )
    if (stall.every((r) => r.page !== undefined))
      console.log(
        `${label}: longest task on the page's own thread meanwhile: median ` +
          `${ms(median(stall.map((r) => r.page)))}, worst ${ms(Math.max(...stall.map((r) => r.page)))}`,
      )
    console.log(
      `${label}: one note saved with 2,000 notes stored (${(save.bytes / 1024).toFixed(0)} KiB), ` +
        `page → ${save.hasDocuments ? 'acknowledgement on disk' : 'localStorage.setItem returned'}: ` +
        `median ${ms(save.medianMs)}`,
    )
  }
}
