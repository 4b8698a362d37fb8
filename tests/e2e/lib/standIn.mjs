// A desktop service played on the test session bus by one of the Python
// stand-ins in tests/e2e/tools/. Each one reads commands on stdin, one per
// line, and reports events on stdout as JSON lines: "ready" once it owns its
// bus names, "done" after each command, "error" when it cannot go on.
import { spawn } from 'node:child_process'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { waitFor } from './app.mjs'

const tools = join(dirname(fileURLToPath(import.meta.url)), '../tools')

/**
 * Starts `tools/<script>` with `args` and resolves once it is ready. `name`
 * says in errors which stand-in failed. `of(kind)` lists the events seen so
 * far; `send(line)` runs a command and resolves with its "done" event.
 */
export async function startStandIn(script, args, name) {
  // Debian's Python: it has the GObject bindings the tools need.
  const child = spawn('/usr/bin/python3', [join(tools, script), ...args], {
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
      if (child.exitCode !== null) throw new Error(`${name} ended: ${stderr}`)
      const error = events.find((e) => e.event === 'error')
      if (error) throw new Error(error.message)
      return events.some((e) => e.event === 'ready')
    },
    { message: name },
  )
  const of = (kind) => events.filter((e) => e.event === kind)
  return {
    of,
    async send(line) {
      const before = of('done').length
      child.stdin.write(`${line}\n`)
      await waitFor(() => of('done').length > before, {
        message: `${name} to run ${line}`,
      })
      return of('done')[before]
    },
    async stop() {
      child.stdin.end()
      await exited
    },
  }
}
