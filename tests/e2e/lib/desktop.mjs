// The desktop's notification service and session manager, played on the
// test session bus by tests/e2e/tools/desktop_services.py.
import { startStandIn } from './standIn.mjs'

/**
 * Starts the stand-ins and returns once they own their bus names. `of(kind)`
 * lists the events seen so far; `send(line)` runs a command and waits until
 * the services have sent its signal.
 */
export async function startDesktopServices() {
  const services = await startStandIn('desktop_services.py', [], 'the desktop services')
  return {
    of: services.of,
    async send(line) {
      await services.send(line)
    },
    stop: services.stop,
  }
}
