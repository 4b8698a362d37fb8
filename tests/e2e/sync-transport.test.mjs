// The host's sync transport through the real window's bridge: a folder and a
// real WebDAV server (Apache httpd with mod_dav_fs) as targets, round trips
// of every command, the error codes the page turns into messages, and where
// the WebDAV password is kept: the keyring on the test bus, never a file of
// the app, and this run's memory when no keyring answers.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import {
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  statSync,
  utimesSync,
  writeFileSync,
} from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { launchApp } from './lib/app.mjs'
import { invoke, upload } from './lib/bridge.mjs'
import { startWebdav } from './lib/webdav.mjs'
import { startBareBus, startKeyring } from './lib/keyring.mjs'

/** The command's value; fails the test with its error otherwise. */
async function ok(app, cmd, args) {
  const answer = await invoke(app, cmd, args)
  assert.ok(answer.ok, `${cmd}: ${answer.error}`)
  return answer.value
}

/** The code a failing command rejects with ("exists", "auth", …). */
async function failure(app, cmd, args) {
  const answer = await invoke(app, cmd, args)
  assert.ok(!answer.ok, `${cmd} ${JSON.stringify(args)} succeeded`)
  return answer.error.slice(0, answer.error.indexOf(':'))
}

async function names(app, dir) {
  const { entries } = await ok(app, 'sync_list', { dir })
  return entries.map((e) => e.name + (e.dir ? '/' : '')).sort()
}

/** A long text of notes, well above one piece of 256 KiB. */
function bigText() {
  const notes = []
  for (let i = 0; Buffer.byteLength(JSON.stringify(notes)) < 700 * 1024; i += 1)
    notes.push({
      id: `note-${i}`,
      title: `笔记 ${i}`,
      content: '同步的内容，'.repeat(40),
    })
  return JSON.stringify({ format: 1, notes })
}

/** sync_read of a long text: its pieces through document_download, as the page takes them. */
async function readWhole(app, name) {
  const read = await ok(app, 'sync_read', { name })
  if (typeof read.text === 'string') return { ...read, pieces: 0 }
  let text = ''
  let pieces = 0
  // One call per piece: each is a short step for the page and the host.
  for (let last = false; !last; pieces += 1) {
    const piece = await ok(app, 'document_download', { download: read.download })
    text += piece.text
    last = piece.last
  }
  return { text, etag: read.etag, bytes: read.bytes, pieces }
}

/**
 * Every command against the target set before; `files` is where the
 * target's files are on disk (the folder, or the server's own folder).
 */
async function roundTrip(app, files) {
  assert.deepEqual(await names(app, ''), [])
  const identity = JSON.stringify({ format: 1, syncId: 'sync-1', created: 1 })
  const made = await ok(app, 'sync_write', {
    name: 'vesk-sync.json',
    text: identity,
    create: true,
  })
  assert.ok(made.etag)
  assert.equal(
    await failure(app, 'sync_write', {
      name: 'vesk-sync.json',
      text: '{}',
      create: true,
    }),
    'exists',
  )
  assert.equal(readFileSync(join(files, 'vesk-sync.json'), 'utf8'), identity)

  // Parents are made; a write naming another version is refused.
  const device = 'devices/d1/device.json'
  const first = await ok(app, 'sync_write', { name: device, text: '{"n":1}' })
  assert.equal(
    await failure(app, 'sync_write', {
      name: device,
      text: '{"n":2}',
      ifMatch: made.etag,
    }),
    'changed',
  )
  assert.equal(readFileSync(join(files, device), 'utf8'), '{"n":1}')
  // A write naming the version there replaces it. (The file is made a
  // minute old first: a server may tag a file changed within the last
  // second weakly, and no conditional write matches a weak tag.)
  const old = new Date(Date.now() - 60000)
  utimesSync(join(files, device), old, old)
  const listed = (await ok(app, 'sync_list', { dir: 'devices/d1' })).entries
  assert.deepEqual(
    listed.map((e) => [e.name, e.dir, e.size]),
    [['device.json', false, 7]],
  )
  assert.notEqual(listed[0].etag, first.etag)
  const second = await ok(app, 'sync_write', {
    name: device,
    text: '{"n":2}',
    ifMatch: listed[0].etag,
  })
  assert.equal(readFileSync(join(files, device), 'utf8'), '{"n":2}')
  assert.deepEqual(await ok(app, 'sync_read', { name: device }), {
    text: '{"n":2}',
    etag: second.etag,
  })

  // Leftovers of file-sync tools are never listed.
  for (const junk of [
    '.syncthing.log.tmp',
    'log-1.json.part',
    'device.sync-conflict-20261214-120000-ABC.json',
    '~x.json',
  ])
    writeFileSync(join(files, junk), 'junk')
  assert.deepEqual(await names(app, ''), ['devices/', 'vesk-sync.json'])
  assert.deepEqual(await names(app, 'devices'), ['d1/'])
  assert.equal(await failure(app, 'sync_list', { dir: 'devices/d2' }), 'not-found')
  assert.equal(await failure(app, 'sync_read', { name: '../x.json' }), 'bad-name')

  // A long text goes up and comes back in pieces.
  const big = bigText()
  await upload(app, 'sync_upload', 'snap', big)
  const snapshot = 'devices/d1/snapshot-0000000001.json'
  const written = await ok(app, 'sync_write', {
    name: snapshot,
    upload: 'snap',
    create: true,
  })
  assert.equal(readFileSync(join(files, snapshot), 'utf8'), big)
  const back = await readWhole(app, snapshot)
  assert.ok(back.pieces > 1, `${back.pieces} pieces`)
  assert.equal(back.text, big)
  assert.equal(back.bytes, Buffer.byteLength(big))
  assert.equal(back.etag, written.etag)

  // Delete: only the version named, and a missing file is fine.
  assert.equal(await failure(app, 'sync_delete', { name: snapshot, ifMatch: '"other"' }), 'changed')
  utimesSync(join(files, snapshot), old, old)
  const [settled] = (await ok(app, 'sync_list', { dir: 'devices/d1' })).entries.filter(
    (e) => e.name === 'snapshot-0000000001.json',
  )
  await ok(app, 'sync_delete', { name: snapshot, ifMatch: settled.etag })
  await ok(app, 'sync_delete', { name: snapshot })
  assert.equal(await failure(app, 'sync_read', { name: snapshot }), 'not-found')
  assert.deepEqual(await names(app, 'devices/d1'), ['device.json'])
}

/** Every file under `dir` whose bytes contain `needle`. */
function filesHolding(dir, needle) {
  const found = []
  const bytes = Buffer.from(needle)
  const walk = (at) => {
    for (const entry of readdirSync(at, { withFileTypes: true })) {
      const path = join(at, entry.name)
      if (entry.isDirectory()) walk(path)
      else if (
        entry.isFile() &&
        statSync(path).size < 512 << 20 &&
        readFileSync(path).includes(bytes)
      )
        found.push(path)
    }
  }
  walk(dir)
  return found
}

test(
  'folder and WebDAV targets: round trips, errors, and the password in the keyring only',
  { timeout: 900000 },
  async () => {
    const keyring = await startKeyring()
    const server = await startWebdav({ password: 'vesk-e2e-不要泄露-7f3a' })
    const folder = mkdtempSync(join(tmpdir(), 'vesk-sync-folder-'))
    let app
    try {
      app = await launchApp()
      assert.equal(await failure(app, 'sync_list', { dir: '' }), 'no-target')

      // --- a folder ---
      const target = join(folder, '同步')
      assert.equal(
        await failure(app, 'sync_target_set', { kind: 'folder', path: target }),
        'format',
      )
      mkdirSync(target)
      await ok(app, 'sync_target_set', { kind: 'folder', path: target })
      await roundTrip(app, target)
      // No temporary file stays behind.
      assert.deepEqual(readdirSync(join(target, 'devices/d1')), ['device.json'])
      rmSync(target, { recursive: true })
      assert.equal(await failure(app, 'sync_list', { dir: '' }), 'format')

      // --- a WebDAV server ---
      const account = { url: server.url, user: server.user }
      assert.deepEqual(await ok(app, 'sync_password_state', account), {
        known: false,
        where: null,
        keyringAvailable: true,
      })
      await ok(app, 'sync_target_set', { kind: 'webdav', ...account })
      assert.equal(await failure(app, 'sync_list', { dir: '' }), 'auth')
      assert.deepEqual(await ok(app, 'sync_password_set', { ...account, password: 'wrong' }), {
        where: 'keyring',
      })
      assert.equal(await failure(app, 'sync_list', { dir: '' }), 'auth')
      assert.deepEqual(
        await ok(app, 'sync_password_set', {
          ...account,
          password: server.password,
        }),
        {
          where: 'keyring',
        },
      )
      assert.deepEqual(await ok(app, 'sync_password_state', account), {
        known: true,
        where: 'keyring',
        keyringAvailable: true,
      })
      assert.equal(keyring.lookup({ url: server.url, user: server.user }), server.password)
      await roundTrip(app, server.files)

      // A stopped server is offline, and comes back.
      await server.stop()
      assert.equal(await failure(app, 'sync_list', { dir: '' }), 'offline')
      await server.start()
      assert.deepEqual(await names(app, ''), ['devices/', 'vesk-sync.json'])

      // The password is in no file of the app and in no answer.
      assert.deepEqual(filesHolding(app.home.path, server.password), [])
      assert.ok(!app.log().includes(server.password))
      await ok(app, 'sync_password_forget', account)
      assert.equal(keyring.lookup({ url: server.url, user: server.user }), null)
      assert.equal(await failure(app, 'sync_list', { dir: '' }), 'auth')
    } finally {
      await app?.stop()
      await server.dispose()
      await keyring.stop()
      rmSync(folder, { recursive: true, force: true })
    }
  },
)

test('without a keyring the password is kept for this run only', { timeout: 600000 }, async () => {
  const bus = await startBareBus()
  const server = await startWebdav()
  let app
  try {
    app = await launchApp({ env: { DBUS_SESSION_BUS_ADDRESS: bus.address } })
    const account = { url: server.url, user: server.user }
    assert.deepEqual(
      await ok(app, 'sync_password_set', {
        ...account,
        password: server.password,
      }),
      {
        where: 'session',
      },
    )
    assert.deepEqual(await ok(app, 'sync_password_state', account), {
      known: true,
      where: 'session',
      keyringAvailable: false,
    })
    await ok(app, 'sync_target_set', { kind: 'webdav', ...account })
    await ok(app, 'sync_write', {
      name: 'vesk-sync.json',
      text: '{"format":1}',
      create: true,
    })
    assert.deepEqual(await names(app, ''), ['vesk-sync.json'])
    assert.deepEqual(filesHolding(app.home.path, server.password), [])
  } finally {
    await app?.stop()
    await server.dispose()
    await bus.stop()
  }
})
