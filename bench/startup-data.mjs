// Start-up to the first screen with 5,000 cards, 2,000 notes and 500 plans
// stored (lib/dataset.mjs), a baseline build and this one side by side in one
// run. Not a test: it measures and prints.
//
// The page draws nothing before every document is in memory, so its first
// contentful paint is the first screen with the stored data. Measured from
// the navigation's start, in the page (Paint Timing), over fresh starts of
// the app on the same data, alternating the builds. This build reads the
// host's document files; a build from before they moved to files reads the
// web view's local storage, seeded through its page and closed durably.
//
// A build that marks its store's opening (vesk-store-open, vesk-store-ready)
// also gives when the page asked for its data and when it had it all.
//
// Run (automation builds; the baseline's build directory as argument):
//   dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" node bench/startup-data.mjs ../main/build [starts]
import { execFileSync } from 'node:child_process'
import { resolve } from 'node:path'

const CHILD = process.argv[2] === '--child'

/** One build: seeds a home once, then starts the app `starts` times on it. */
async function measure(starts) {
  // Imported here: the build directory comes from the environment.
  const { isAlive, launchApp, makeHome, waitFor, writeDocuments, x11 } =
    await import('../tests/e2e/lib/app.mjs')
  const { inPage } = await import('../tests/e2e/lib/bridge.mjs')
  const { makeDataSet } = await import('./lib/dataset.mjs')
  const data = makeDataSet({ cards: 5000, notes: 2000, plans: 500 })
  const home = makeHome()
  try {
    let app = await launchApp({ home, ownsHome: false })
    const hasDocuments = await inPage(app, () =>
      window.veskBridge.invoke('storage_info', {}).then(
        () => true,
        () => false,
      ),
    )
    if (hasDocuments) {
      await app.stop()
      writeDocuments(home, data)
    } else {
      await inPage(
        app,
        (data) => {
          for (const [key, text] of Object.entries(data)) localStorage.setItem(key, text)
        },
        data,
      )
      // Closing unloads the page, so the engine writes its store out.
      x11('close', await app.window())
      await waitFor(() => !isAlive(app.pid), {
        timeout: 60000,
        message: 'the app to exit',
      })
      await app.stop()
    }
    const times = []
    const stages = []
    for (let start = 0; start < starts; start += 1) {
      app = await launchApp({ home, ownsHome: false })
      try {
        const shown = await inPage(
          app,
          async (hasDocuments) => {
            const paint = await new Promise((done) => {
              new PerformanceObserver((list) => {
                const entry = list.getEntries().find((e) => e.name === 'first-contentful-paint')
                if (entry) done(entry.startTime)
              }).observe({ type: 'paint', buffered: true })
            })
            // The baseline's store may refuse data this large: say what it holds.
            const cards = hasDocuments
              ? null
              : JSON.parse(localStorage.getItem('todoList') ?? '[]').length
            // This build marks when the page asked for its data and had it all.
            const mark = (name) => performance.getEntriesByName(name)[0]?.startTime ?? null
            return { paint, cards, open: mark('vesk-store-open'), ready: mark('vesk-store-ready') }
          },
          hasDocuments,
        )
        times.push(shown.paint)
        if (shown.open !== null) stages.push({ open: shown.open, ready: shown.ready })
        if (shown.cards !== null && shown.cards !== 5000)
          console.error(`the baseline's store holds ${shown.cards} cards, not 5,000`)
      } finally {
        await app.stop()
      }
    }
    return { times, hasDocuments, stages }
  } finally {
    await home.dispose()
  }
}

if (CHILD) {
  console.log(JSON.stringify(await measure(Number(process.argv[3]))))
} else {
  const baseline = resolve(process.argv[2] ?? '../main/build')
  const here = resolve(process.env.VESK_BUILD_DIR ?? 'build')
  const starts = Number(process.argv[3] ?? 5)
  const runIn = (dir) =>
    JSON.parse(
      execFileSync(process.execPath, [new URL(import.meta.url).pathname, '--child', starts], {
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
  const results = []
  for (const [label, dir] of [
    ['baseline', baseline],
    ['this build', here],
  ]) {
    const { times, hasDocuments, stages } = runIn(dir)
    results.push(median(times))
    if (stages.length > 0)
      console.log(
        `${label}: data asked for at ${median(stages.map((s) => s.open)).toFixed(0)} ms, ` +
          `all in memory at ${median(stages.map((s) => s.ready)).toFixed(0)} ms (medians)`,
      )
    console.log(
      `${label} (${dir}, documents in ${hasDocuments ? 'files' : 'local storage'}): ` +
        `navigation → first screen with 5,000 cards, 2,000 notes, 500 plans: median ` +
        `${median(times).toFixed(0)} ms of ${times.length} starts (${times.map((t) => t.toFixed(0)).join(', ')})`,
    )
  }
  console.log(`this build / baseline: ${(results[1] / results[0]).toFixed(2)}×`)
}
