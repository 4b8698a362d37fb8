// The desktop's settings portal, played on the test session bus by
// tests/e2e/tools/appearance_portal.py.
import { spawn } from 'node:child_process'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { waitFor } from './app.mjs'

const tool = join(dirname(fileURLToPath(import.meta.url)), '../tools/appearance_portal.py')

/** Starts the portal with `scheme` (0 none, 1 dark, 2 light); resolves once it owns its name. */
export async function startAppearancePortal(scheme) {
  const child = spawn('/usr/bin/python3', [tool, String(scheme)], {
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
      if (child.exitCode !== null) throw new Error(`the portal ended: ${stderr}`)
      const error = events.find((e) => e.event === 'error')
      if (error) throw new Error(error.message)
      return events.some((e) => e.event === 'ready')
    },
    { message: 'the settings portal' },
  )
  const of = (kind) => events.filter((e) => e.event === kind)
  return {
    of,
    /** The desktop switches to `value`; resolves once the signal is sent. */
    async setScheme(value) {
      const before = of('done').length
      child.stdin.write(`scheme ${value}\n`)
      await waitFor(() => of('done').length > before, {
        message: 'the portal to signal',
      })
    },
    async stop() {
      child.stdin.end()
      await exited
    },
  }
}
