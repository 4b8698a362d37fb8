// The desktop's tray, played on the test session bus by
// tests/e2e/tools/tray_watcher.py: a StatusNotifierWatcher, with or without a
// registered host, that can also look at and click the app's item.
import { startStandIn } from './standIn.mjs'

/** Starts the watcher, a host registered or not; resolves once it owns its name. */
export async function startTrayWatcher({ host }) {
  const watcher = await startStandIn('tray_watcher.py', [host ? '1' : '0'], 'the tray watcher')
  const { of } = watcher
  /** Runs one command; resolves with its answer, rejects with its error. */
  async function send(line) {
    const { event: _event, error, ...answer } = await watcher.send(line)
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
    stop: watcher.stop,
  }
}
