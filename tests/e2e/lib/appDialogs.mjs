// The app's own dialogs (the page's confirm and alert boxes shown by the
// host), read and answered over the session bus through the test build's
// dialog probe. The app must be started with `APP_DIALOGS_ENV`. WebDriver
// knows nothing of these dialogs: send it no command while one is open.
import { execFile } from 'node:child_process'
import { promisify } from 'node:util'

/** Added to the app's environment: the page's boxes become the app's own dialogs. */
export const APP_DIALOGS_ENV = { VESK_TEST_APP_DIALOGS: '1' }

const run = promisify(execFile)

const CALL = `
import json, sys
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
method = sys.argv[1]
args = GLib.Variant('(s)', (sys.argv[2],)) if len(sys.argv) > 2 else None
reply = bus.call_sync('com.tarnel.vesk', '/com/tarnel/vesk/TestDialogs',
                      'com.tarnel.vesk.TestDialogs', method, args, None,
                      Gio.DBusCallFlags.NONE, 60000, None)
print(json.dumps(reply.unpack()[0]))
`

// Debian's Python, which python3-gi serves (the tools' stand-ins use it too).
// `bus`: the session bus of an app started on one of its own.
async function call(method, arg, bus = null) {
  const args = arg === undefined ? [method] : [method, arg]
  const env = bus ? { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus } : process.env
  const { stdout } = await run('/usr/bin/python3', ['-c', CALL, ...args], {
    timeout: 120000,
    env,
  })
  return JSON.parse(stdout)
}

/**
 * The dialog on screen, or null: `{ title, text, modal, transientFor,
 * buttons, focus }` (button labels as shown, `focus` the focused button's).
 */
export async function appDialog() {
  const described = await call('Current')
  return described === '' ? null : JSON.parse(described)
}

/** Clicks the open dialog's button with this label; false when there is none. */
export function pressAppDialogButton(label) {
  return call('Press', label)
}

/**
 * Answers the open folder chooser (the system's) with `path`, as if the user
 * had picked that folder; false while none is open.
 */
export function answerFolderChooser(path, bus = null) {
  return call('ChooseFolder', path, bus)
}
