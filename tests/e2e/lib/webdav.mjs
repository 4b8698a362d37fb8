// A real WebDAV server for the sync tests: Debian's Apache httpd with
// mod_dav_fs and basic authentication, run as the test user with its own
// configuration in a temporary folder, on a free port of 127.0.0.1.
import { spawn, execFileSync } from 'node:child_process'
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { createServer } from 'node:net'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { waitFor } from './app.mjs'

const httpd = '/usr/sbin/apache2'
const modules = '/usr/lib/apache2/modules'

function freePort() {
  return new Promise((res, rej) => {
    const server = createServer()
    server.unref()
    server.on('error', rej)
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address()
      server.close(() => res(port))
    })
  })
}

function config({ root, port, runAsRoot }) {
  const load = (name, file) => `LoadModule ${name} ${modules}/${file}`
  return [
    `ServerRoot "${root}"`,
    'ServerName 127.0.0.1',
    `Listen 127.0.0.1:${port}`,
    `PidFile "${root}/httpd.pid"`,
    `ErrorLog "${root}/error.log"`,
    'LogLevel warn',
    // Apache serves nothing as root: under a root test run its children
    // take the unprivileged user; otherwise they stay the test user.
    ...(runAsRoot ? ['User nobody', 'Group nogroup'] : []),
    load('mpm_event_module', 'mod_mpm_event.so'),
    load('authn_core_module', 'mod_authn_core.so'),
    load('authn_file_module', 'mod_authn_file.so'),
    load('authz_core_module', 'mod_authz_core.so'),
    load('authz_user_module', 'mod_authz_user.so'),
    load('auth_basic_module', 'mod_auth_basic.so'),
    load('dav_module', 'mod_dav.so'),
    load('dav_fs_module', 'mod_dav_fs.so'),
    `DavLockDB "${root}/lock/DavLock"`,
    `DocumentRoot "${root}/www"`,
    `<Directory "${root}/www">`,
    '  Dav On',
    '  AuthType Basic',
    '  AuthName "vesk-test"',
    `  AuthUserFile "${root}/htpasswd"`,
    '  Require valid-user',
    '</Directory>',
    '',
  ].join('\n')
}

/**
 * Starts the server with one user; resolves once it answers. `url` is the
 * collection `dav/` (it exists, empty); `files` is where its files land on
 * disk; `stop()` ends it, `dispose()` also removes everything.
 */
export async function startWebdav({ user = 'vesk', password = 'webdav-test-密码' } = {}) {
  const root = mkdtempSync(join(tmpdir(), 'vesk-webdav-'))
  const runAsRoot = process.getuid?.() === 0
  for (const dir of ['www/dav', 'lock']) mkdirSync(join(root, dir), { recursive: true })
  if (runAsRoot) {
    for (const dir of ['', 'www', 'www/dav', 'lock']) chmodSync(join(root, dir), 0o777)
  }
  execFileSync('htpasswd', ['-ciB', join(root, 'htpasswd'), user], {
    input: password,
  })
  chmodSync(join(root, 'htpasswd'), 0o644)
  const port = await freePort()
  writeFileSync(join(root, 'httpd.conf'), config({ root, port, runAsRoot }))
  let child = null
  let log = ''
  const url = `http://127.0.0.1:${port}/dav/`
  const auth = `Basic ${Buffer.from(`${user}:${password}`).toString('base64')}`

  const server = {
    url,
    user,
    password,
    files: join(root, 'www/dav'),
    log: () => {
      try {
        return log + readFileSync(join(root, 'error.log'), 'utf8')
      } catch {
        return log
      }
    },
    async start() {
      child = spawn(httpd, ['-f', join(root, 'httpd.conf'), '-DFOREGROUND'], {
        stdio: ['ignore', 'pipe', 'pipe'],
        env: { ...process.env, LANG: 'C' },
      })
      child.stdout.on('data', (d) => (log += d))
      child.stderr.on('data', (d) => (log += d))
      await waitFor(
        async () => {
          if (child.exitCode !== null) throw new Error(`httpd ended: ${server.log()}`)
          const answer = await fetch(url, {
            method: 'PROPFIND',
            headers: { Depth: '0', authorization: auth },
          })
          return answer.status === 207
        },
        { message: 'the WebDAV server' },
      )
    },
    async stop() {
      if (!child || child.exitCode !== null) return
      const exited = new Promise((res) => child.once('exit', res))
      // Apache's graceful stop for a foreground server.
      child.kill('SIGTERM')
      await exited
      // Its children are gone once the port is free again.
      await waitFor(
        async () => {
          try {
            await fetch(url, { method: 'OPTIONS' })
            return false
          } catch {
            return true
          }
        },
        { message: 'the WebDAV server to stop' },
      )
    },
    async dispose() {
      await server.stop()
      rmSync(root, { recursive: true, force: true })
    },
  }
  await server.start()
  return server
}
