// The desktop's tray, played on the test session bus by
// tests/e2e/tools/tray_watcher.py: a StatusNotifierWatcher, with or without a
// registered host, that can also look at and click the app's item.
import { spawn } from 'node:child_process'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { waitFor } from './app.mjs'

const tool = join(dirname(fileURLToPath(import.meta.url)), '../tools/tray_watcher.py')

/** Starts the watcher, a host registered or not; resolves once it owns its name. */
export async function startTrayWatcher({ host }) {
  const child = spawn('/usr/bin/python3', [tool, host ? '1' : '0'], {
    stdio: ['pipe', 'pipe', 'pipe'],
  })
  const events = []
  let buffer = ''
  let stderr = ''
  child.stdout.on('data', (data) => {
    buffer += data
    for (let end = buffer.indexOf('\n'); end >= 0; end = buffer.indexOf('\n')) {
      events.push(JSON.parse(buffer.slice(0, end)))
      buffer = buffer.slice(end + 1)
    }
  })
  child.stderr.on('data', (data) => (stderr += data))
  const exited = new Promise((res) => child.on('exit', res))
  await waitFor(
    () => {
      if (child.exitCode !== null) throw new Error(`the tray watcher ended: ${stderr}`)
      const error = events.find((e) => e.event === 'error')
      if (error) throw new Error(error.message)
      return events.some((e) => e.event === 'ready')
    },
    { message: 'the tray watcher' },
  )
  const of = (kind) => events.filter((e) => e.event === kind)
  /** Runs one command; resolves with its answer, rejects with its error. */
  async function send(line) {
    const before = of('done').length
    child.stdin.write(`${line}\n`)
    await waitFor(() => of('done').length > before, {
      timeout: 60000,
      message: `the tray watcher to run ${line}`,
    })
    const { event: _event, error, ...answer } = of('done')[before]
    if (error) throw new Error(`${line}: ${error}`)
    return answer
  }
  return {
    /** How often someone asked whether a host is registered. */
    asked: () => of('asked').length,
    /** The items that registered, in order. */
    registered: () => of('registered'),
    /** A host comes (true) or goes (false). */
    setHost: (on) => send(`host ${on ? 1 : 0}`),
    /** The last item's title, or null once it has gone from the bus. */
    title: async () => {
      const answer = await send('probe')
      return answer.gone ? null : answer.title
    },
    menuLabels: async () => (await send('menu')).labels,
    click: (label) => send(`click ${label}`),
    /** The host's secondary activation of the item (a middle click). */
    activate: () => send('activate'),
    async stop() {
      child.stdin.end()
      await exited
    },
  }
}
