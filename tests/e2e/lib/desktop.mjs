// The desktop's notification service and session manager, played on the
// test session bus by tests/e2e/tools/desktop_services.py.
import { spawn } from 'node:child_process'
import { join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { dirname } from 'node:path'
import { waitFor } from './app.mjs'

const tool = join(dirname(fileURLToPath(import.meta.url)), '../tools/desktop_services.py')

/**
 * Starts the stand-ins and returns once they own their bus names. `of(kind)`
 * lists the events seen so far; `send(line)` runs a command and waits until
 * the services have sent its signal.
 */
export async function startDesktopServices() {
  // Debian's Python: it has the GObject bindings the tool needs.
  const child = spawn('/usr/bin/python3', [tool], { stdio: ['pipe', 'pipe', 'pipe'] })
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
      if (child.exitCode !== null) throw new Error(`the desktop services ended: ${stderr}`)
      const error = events.find((e) => e.event === 'error')
      if (error) throw new Error(error.message)
      return events.some((e) => e.event === 'ready')
    },
    { message: 'the desktop services' },
  )
  const of = (kind) => events.filter((e) => e.event === kind)
  return {
    of,
    async send(line) {
      const before = of('done').length
      child.stdin.write(`${line}\n`)
      await waitFor(() => of('done').length > before, { message: `the services to run ${line}` })
    },
    async stop() {
      child.stdin.end()
      await exited
    },
  }
}
