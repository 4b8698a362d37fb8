// The desktop's settings portal, played on the test session bus by
// tests/e2e/tools/appearance_portal.py.
import { startStandIn } from './standIn.mjs'

/** Starts the portal with `scheme` (0 none, 1 dark, 2 light); resolves once it owns its name. */
export async function startAppearancePortal(scheme) {
  const portal = await startStandIn('appearance_portal.py', [String(scheme)], 'the settings portal')
  return {
    of: portal.of,
    /** The desktop switches to `value`; resolves once the signal is sent. */
    async setScheme(value) {
      await portal.send(`scheme ${value}`)
    },
    stop: portal.stop,
  }
}
