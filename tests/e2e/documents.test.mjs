// The host-written documents, seen from the page through the command bridge:
// an acknowledged write survives every app process being killed at once, and
// a big backup runs off the main loop, so other calls are answered first.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import {
  isAlive,
  killEveryProcessOf,
  launchApp,
  makeHome,
  readDocument,
  waitFor,
  x11,
} from './lib/app.mjs'
import { answerOrder, invoke, notesOfSize, upload } from './lib/bridge.mjs'

function notesText(round) {
  const now = Date.UTC(2026, 11, 14, 12, 0, round)
  return JSON.stringify([
    {
      id: `n${round}`,
      createdAt: now,
      updatedAt: now,
      title: `笔记 ${round}`,
      content: `第 ${round} 次`,
      tags: [],
    },
  ])
}

test(
  'an acknowledged document write survives SIGKILL of every app process',
  { timeout: 900000 },
  async () => {
    const home = makeHome()
    try {
      for (let round = 1; round <= 4; round += 1) {
        const app = await launchApp({ home, ownsHome: false })
        if (round > 1) {
          const loaded = await invoke(app, 'documents_load', {})
          assert.ok(loaded.ok, loaded.error)
          assert.equal(
            loaded.value.documents.notes,
            notesText(round - 1),
            `round ${round - 1} kept`,
          )
        }
        const text = notesText(round)
        const written = await invoke(app, 'document_write', {
          name: 'notes',
          text,
        })
        assert.deepEqual(written, {
          ok: true,
          value: { ok: true, bytes: Buffer.byteLength(text) },
        })
        await killEveryProcessOf(home.path)
        // What the next start will read is on the disk already.
        assert.equal(readFileSync(join(home.dataFolder, 'documents', 'notes.json'), 'utf8'), text)
      }
    } finally {
      await home.dispose()
    }
  },
)

test(
  'during a 4 MiB backup another bridge call is answered first',
  { timeout: 300000 },
  async () => {
    const app = await launchApp()
    try {
      // 4 MiB of notes, sent in 1 MiB pieces as the page does.
      await upload(app, 'document_upload', 'big', notesOfSize(4 << 20))
      const written = await invoke(app, 'document_write', {
        name: 'notes',
        upload: 'big',
      })
      assert.equal(written.ok && written.value.ok, true, JSON.stringify(written))
      assert.ok(written.value.bytes >= 4 << 20)

      const order = await answerOrder(app, ['backup_create', {}], ['get_autostart', {}])
      assert.equal(order.value.written, true)
      assert.deepEqual(order.answered, ['get_autostart', 'backup_create'])
    } finally {
      await app.stop()
    }
  },
)

// Closing unloads the page onto a blank one first: the page's last saves,
// sent from `pagehide`, must still reach the host and the disk.
test(
  'a write the page sends as the window closes reaches the disk',
  { timeout: 300000 },
  async () => {
    const home = makeHome()
    try {
      const app = await launchApp({ home, ownsHome: false })
      await app.session.execute((text) => {
        window.addEventListener('pagehide', () => {
          void window.veskBridge.invoke('document_write', { name: 'plans', text })
        })
      }, '[{"id":1,"createTime":1,"name":"关窗时","items":[],"completed":0}]')
      x11('close', await app.window())
      await waitFor(() => !isAlive(app.pid), { timeout: 60000, message: 'the app to exit' })
      await app.stop()
      assert.equal(
        readDocument(home, 'plans'),
        '[{"id":1,"createTime":1,"name":"关窗时","items":[],"completed":0}]',
      )
      assert.doesNotMatch(app.log(), /refused/)
    } finally {
      await home.dispose()
    }
  },
)
