// Sync through a WebDAV server on 127.0.0.1 (Apache httpd, as in the tests):
// the first sync of 5,000 cards, 2,000 notes and 500 plans to an empty
// target, the first sync of a second computer from it, and an incremental
// sync after one edited note. Prints times and the bytes of the files the
// round wrote on the server. Not a test: it measures and prints.
//
// Times are taken in the page, from the click that starts a round (" 立即同步 ",
// or the answer to "建立同步" / "加入同步") to the round's status line. The incremental change is sent
// by A's round at start after the edit; its bytes are the files that round
// added, its time is B's round that takes it in.
//
// Run: dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" node bench/sync.mjs
import { readdirSync, statSync } from 'node:fs'
import { join } from 'node:path'

const { documentsFolder, launchApp, makeHome, readDocument, waitFor, writeDocuments } =
  await import('../tests/e2e/lib/app.mjs')
const { startBareBus } = await import('../tests/e2e/lib/keyring.mjs')
const { startWebdav } = await import('../tests/e2e/lib/webdav.mjs')
const { seed } = await import('../tests/e2e/lib/settings.mjs')
const { enterServer, stored, switchOn, syncNow } = await import('../tests/e2e/lib/sync.mjs')
const { makeDataSet } = await import('./lib/dataset.mjs')

/** Name → size of every file under `dir`. */
function files(dir, prefix = '') {
  const found = new Map()
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name)
    if (entry.isDirectory())
      for (const [k, v] of files(path, `${prefix}${entry.name}/`)) found.set(k, v)
    else found.set(prefix + entry.name, statSync(path).size)
  }
  return found
}

/** Bytes of the files that are new or changed since `before`. */
function written(before, after) {
  let bytes = 0
  for (const [name, size] of after) if (before.get(name) !== size) bytes += size
  return bytes
}

/**
 * A round timed in the page, from the last click that started it (" 立即同步 "
 * or the answer to its question) to its status line, without the driver's
 * polling; `driverMs` is the same seen from here; `heldMs` the longest the
 * page's thread was held during the round (a 5 ms beat's longest gap).
 */
async function timed(app, run) {
  await app.session.execute(() => {
    window.__benchMarks = []
    const mark = (what) => window.__benchMarks.push([what, performance.now()])
    // The page's thread: each time it was held past a 5 ms beat, and until when.
    window.__benchHeld = []
    let last = performance.now()
    clearInterval(window.__benchBeat)
    window.__benchBeat = setInterval(() => {
      const now = performance.now()
      if (now - last > 20) window.__benchHeld.push([now, now - last])
      last = now
    }, 5)
    if (!window.__benchClicks) {
      window.__benchClicks = true
      const started = '.sync-group__now, .sync-group .confirm-dialog__confirm'
      const onClick = (event) => event.target.closest?.(started) && mark('click')
      document.addEventListener('click', onClick, true)
    }
    window.__benchStatus?.disconnect()
    window.__benchStatus = new MutationObserver(() =>
      mark(document.querySelector('.sync-group__status')?.textContent.trim() ?? ''),
    )
    window.__benchStatus.observe(document.body, {
      childList: true,
      subtree: true,
      characterData: true,
    })
  })
  const start = performance.now()
  const status = await run()
  const driverMs = Math.round(performance.now() - start)
  const marks = await app.session.execute(() => window.__benchMarks)
  const held = await app.session.execute(() => window.__benchHeld)
  const clicked = marks.filter(([what]) => what === 'click').at(-1)?.[1]
  const ended = marks.find(([what, at]) => at >= clicked && what === status)?.[1]
  // Holds that ended in the round and began after the click.
  const heldMs = Math.round(
    Math.max(
      0,
      ...held.filter(([at, gap]) => at - gap >= clicked && at <= ended).map(([, gap]) => gap),
    ),
  )
  return { ms: Math.round(ended - clicked), driverMs, heldMs, status }
}

const server = await startWebdav()
const buses = [await startBareBus(), await startBareBus()]
const homes = [makeHome(), makeHome()]
writeDocuments(homes[0], makeDataSet({ cards: 5000, notes: 2000, plans: 500 }))
writeDocuments(homes[1], {})
const apps = []
try {
  for (const [i, home] of homes.entries())
    apps.push(
      await launchApp({
        home,
        ownsHome: false,
        env: { DBUS_SESSION_BUS_ADDRESS: buses[i].address },
      }),
    )
  const [a, b] = apps
  const account = { url: server.url, user: server.user, password: server.password }
  const results = {}

  let before = files(server.files)
  await switchOn(a)
  await enterServer(a, account)
  results.firstSync = await timed(a, () => syncNow(a))
  results.firstSync.bytesWritten = written(before, files(server.files))

  await switchOn(b)
  await enterServer(b, account)
  results.secondComputer = await timed(b, () => syncNow(b))
  // B's first look at the 7,500 records it just took in compares each once;
  // later rounds compare only the records that changed.
  results.secondComputer.nextRound = await timed(b, () => syncNow(b))

  // One note edited on A; A's round at start sends it.
  before = files(server.files)
  const notes = stored(a.home, 'notes')
  notes[0] = { ...notes[0], content: `${notes[0].content}\n改了一句`, updatedAt: Date.now() }
  await seed(a, { notes: JSON.stringify(notes) })
  const grown = await waitFor(
    () => {
      const now = files(server.files)
      return [...now.keys()].some((name) => !before.has(name) && name.includes('/log-')) && now
    },
    { timeout: 600000, message: "A's log of the edit" },
  )
  results.incremental = {
    bytesWritten: written(before, grown),
    receive: await timed(b, () => syncNow(b)),
    idleRoundOnA: await timed(a, () => syncNow(a)),
  }
  // Every round that ends well saves this computer's sync state; its item tables only when an item changed.
  results.syncStateBytes = Buffer.byteLength(readDocument(a.home, 'syncState'))
  results.syncItemsBytes = readdirSync(documentsFolder(a.home))
    .filter((name) => name.startsWith('syncItems'))
    .reduce((sum, name) => sum + statSync(join(documentsFolder(a.home), name)).size, 0)
  results.loadAverage = (await import('node:os')).loadavg().map((x) => x.toFixed(2))
  console.log(JSON.stringify(results, null, 2))
} finally {
  for (const app of apps) await app.stop()
  for (const home of homes) await home.dispose()
  for (const bus of buses) await bus.stop()
  await server.dispose()
}
