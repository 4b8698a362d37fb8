// Keyrings for the sync tests: a gnome-keyring daemon on the test's session
// bus, unlocked with a known password, whose files live in a temporary home;
// and a bus of its own with no keyring at all.
import { spawn, execFileSync } from 'node:child_process'
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { waitFor } from './app.mjs'

const unlockPassword = 'e2e-keyring'

function ownerOf(name, env = process.env) {
  try {
    execFileSync(
      'dbus-send',
      [
        '--session',
        '--print-reply',
        '--dest=org.freedesktop.DBus',
        '/org/freedesktop/DBus',
        'org.freedesktop.DBus.GetNameOwner',
        `string:${name}`,
      ],
      { env, stdio: 'pipe' },
    )
    return true
  } catch {
    return false
  }
}

/** Starts the keyring daemon on the session bus; `lookup(attributes)` asks it as `secret-tool` does. */
export async function startKeyring() {
  const home = mkdtempSync(join(tmpdir(), 'vesk-keyring-'))
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_RUNTIME_DIR: home,
  }
  const child = spawn(
    'gnome-keyring-daemon',
    ['--foreground', '--replace', '--components=secrets', '--unlock'],
    { env, stdio: ['pipe', 'pipe', 'pipe'] },
  )
  let log = ''
  child.stdout.on('data', (d) => (log += d))
  child.stderr.on('data', (d) => (log += d))
  child.stdin.end(unlockPassword)
  await waitFor(
    () => {
      if (child.exitCode !== null) throw new Error(`gnome-keyring-daemon ended: ${log}`)
      return ownerOf('org.freedesktop.secrets')
    },
    { message: 'the keyring daemon' },
  )
  return {
    log: () => log,
    /** The secret stored under these attributes, or null. */
    lookup(attributes) {
      try {
        return execFileSync('secret-tool', ['lookup', ...Object.entries(attributes).flat()], {
          encoding: 'utf8',
          stdio: 'pipe',
        })
      } catch {
        return null
      }
    },
    async stop() {
      if (child.exitCode === null) {
        const exited = new Promise((res) => child.once('exit', res))
        child.kill('SIGTERM')
        await exited
      }
      rmSync(home, { recursive: true, force: true })
    },
  }
}

/**
 * A session bus of its own that can start no service (so no keyring): its
 * address for an app's DBUS_SESSION_BUS_ADDRESS, and `stop()`.
 */
export async function startBareBus() {
  const dir = mkdtempSync(join(tmpdir(), 'vesk-bus-'))
  const config = join(dir, 'bus.conf')
  writeFileSync(
    config,
    `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=${dir}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`,
  )
  const child = spawn('dbus-daemon', ['--config-file', config, '--nofork', '--print-address'], {
    stdio: ['ignore', 'pipe', 'pipe'],
  })
  let out = ''
  child.stdout.on('data', (d) => (out += d))
  const address = await waitFor(() => out.includes('\n') && out.trim(), {
    message: 'the bare session bus',
  })
  return {
    address,
    async stop() {
      if (child.exitCode === null) {
        const exited = new Promise((res) => child.once('exit', res))
        child.kill('SIGTERM')
        await exited
      }
      rmSync(dir, { recursive: true, force: true })
    },
  }
}
