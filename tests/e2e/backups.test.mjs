// Automatic backups in the real app: the files the host writes, restore from
// the settings page, the offer after a wiped store, the undo of a wrong
// import, and backups that survive the host being killed mid-write.
import { test, describe } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { documentsFolder, isAlive, waitFor, x11 } from './lib/app.mjs'
import {
  allFiles,
  backupFiles,
  backupFolder,
  backupRows,
  documentsOf,
  homeForRuns,
  newestBackup,
  readBackupFile,
  storedDocuments,
  waitForBackupAfter,
} from './lib/backups.mjs'
import { buttonByText, chooseFile, openSettings, seed, settle } from './lib/settings.mjs'
import { recordToasts, waitForToast } from './lib/toasts.mjs'

const SETTINGS = {
  siteName: '备份测试 💾',
  logo: '/vesk-logo.svg',
  todoTasksWhiteBackground: false,
  navbarBackgroundColor: '#aa80c6',
  timelineHeaderBackgroundColor: '#6bc0f5',
  todoListHeaderBackgroundColor: '#6bc0f5',
  // Off: no reminder popup may cover the page, whatever the real time of day.
  reminderTimes: [{ time: 3600, enabled: false }],
  clockBackground: 'linear-gradient(135deg, #ff6b6b, #a866ee, #5b7fff, #33d9b2)',
  syncFirstTaskWithTitle: true,
  muteFinishedTodos: true,
  backgroundMode: false,
  // Off too, for the same reason.
  remindAtDue: false,
  appearance: 'system',
}

/** One state of all four documents, told apart by `tag`. */
function documents(tag) {
  return {
    systemSettings: JSON.stringify({ ...SETTINGS, siteName: `${tag} 💾` }),
    todoList: JSON.stringify([
      {
        id: '1718000000000',
        title: `${tag}待办`,
        datetime: '09:00:00',
        type: 'day',
        tasks: [{ id: '1718000000000a', content: '任务', completed: false }],
        // Stamped already: the page stamps a recurring card without one, a change of its own.
        occurrenceDate: '2024-06-10',
      },
    ]),
    notes: JSON.stringify([
      {
        id: 'note-1718000000000-abc',
        createdAt: 1718000000000,
        updatedAt: 1718000000000,
        title: `${tag}笔记`,
        content: '内容',
        tags: [tag],
      },
    ]),
    plans: JSON.stringify([
      { id: 1718000000000, createTime: 1718000000000, name: `${tag}计划`, items: [], completed: 0 },
    ]),
  }
}

const KEYS = ['systemSettings', 'todoList', 'notes', 'plans']
/** The same stored texts, key by key (the driver does not keep the order of members). */
const same = (a, b) => KEYS.every((key) => a[key] === b[key])

/** Confirms the open ConfirmDialog. */
async function confirmDialog(app) {
  await waitFor(() => app.session.execute(() => !!document.querySelector('.confirm-dialog')), {
    message: 'the confirmation',
  })
  await (await buttonByText(app, '确认', '.confirm-dialog')).click()
}

async function restoreFromList(app, name) {
  await waitFor(async () => (await backupRows(app)).some((row) => row.name === name), {
    message: `${name} in the list`,
  })
  await (await app.session.find(`.backup-group__item[data-name="${name}"] button`)).click()
  await confirmDialog(app)
}

describe('automatic backups', () => {
  test('start-up and changes make backups equal to the stored keys; so does closing after a change', async () => {
    const runs = homeForRuns()
    try {
      const app = await runs.launch()
      // An empty store is not backed up.
      await settle(app)
      assert.deepEqual(backupFiles(runs.home), [])

      // A start (here a reload) backs up what is stored.
      await seed(app, documents('甲'))
      const atStart = await waitForBackupAfter(runs.home, null, 'the start-up backup')
      assert.deepEqual(documentsOf(atStart.data), documents('甲'))
      // The header also carries the time the backup was written.
      const { written, ...header } = atStart.data.backup
      assert.deepEqual(header, { format: 1, cards: 1, notes: 1, plans: 1 })
      assert.equal(typeof written, 'number')

      // A change in the page is backed up once it has settled.
      await openSettings(app)
      const field = await app.session.find('#settings-site-name')
      await field.type('!')
      const afterChange = await waitForBackupAfter(runs.home, atStart.name, 'the change backup')
      assert.deepEqual(documentsOf(afterChange.data), await storedDocuments(app))
      assert.equal(JSON.parse((await storedDocuments(app)).systemSettings).siteName, '甲 💾!')

      // A second change within five minutes waits, but closing takes it along.
      await field.type('?')
      await waitFor(
        async () => JSON.parse(await app.storage('systemSettings')).siteName === '甲 💾!?',
        { message: 'the second change saved' },
      )
      const stored = await storedDocuments(app)
      x11('close', await app.window())
      await waitFor(() => !isAlive(app.pid), { timeout: 60000, message: 'the app to exit' })
      const atQuit = newestBackup(runs.home)
      assert.notEqual(atQuit.name, afterChange.name)
      assert.deepEqual(documentsOf(atQuit.data), stored)
    } finally {
      await runs.end()
    }
  })

  test('a document of several MiB reaches the backup whole, sent in pieces, and is restored whole', async () => {
    const runs = homeForRuns()
    try {
      const app = await runs.launch()
      const big = documents('大')
      const note = JSON.parse(big.notes)[0]
      // Past a piece boundary with text of every width, emoji halves included.
      note.content = 'a記😀"\\'.repeat(300_000)
      big.notes = JSON.stringify([note])
      await seed(app, big)
      const backup = await waitForBackupAfter(runs.home, null, 'the start-up backup')
      assert.deepEqual(documentsOf(backup.data), await storedDocuments(app))
      assert.equal(documentsOf(backup.data).notes, big.notes)

      // And it comes back whole from the list, read in pieces too.
      await openSettings(app)
      const field = await app.session.find('#settings-site-name')
      await field.type('!')
      await waitFor(
        async () => JSON.parse(await app.storage('systemSettings')).siteName.endsWith('!'),
        { message: 'the change saved' },
      )
      await waitFor(async () => (await backupRows(app)).some((row) => row.name === backup.name), {
        message: 'the list',
      })
      await restoreFromList(app, backup.name)
      await waitFor(async () => same(await storedDocuments(app), big), {
        message: 'the large backup restored',
      })
    } finally {
      await runs.end()
    }
  })

  test('restore brings back all four documents after changes, backing up the current data first', async () => {
    const runs = homeForRuns()
    try {
      const app = await runs.launch()
      await seed(app, documents('旧'))
      const old = await waitForBackupAfter(runs.home, null, 'the start-up backup')
      // Changes on the page: the first is backed up once it has settled; the
      // second waits five minutes for its own, so only the restore keeps it.
      await openSettings(app)
      const field = await app.session.find('#settings-site-name')
      await field.type('!')
      await waitForBackupAfter(runs.home, old.name, 'the change backup')
      await field.type('?')
      await waitFor(
        async () => JSON.parse(await app.storage('systemSettings')).siteName === '旧 💾!?',
        { message: 'the second change saved' },
      )
      const changed = await storedDocuments(app)
      await waitFor(async () => (await backupRows(app)).some((row) => row.name === old.name), {
        message: 'the list',
      })
      const row = (await backupRows(app)).find((entry) => entry.name === old.name)
      assert.match(row.time, /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/)
      assert.equal(row.counts, '待办 1 · 笔记 1 · 计划 1')

      await recordToasts(app)
      await restoreFromList(app, old.name)
      await waitFor(async () => same(await storedDocuments(app), documents('旧')), {
        message: 'the old data restored',
      })
      await waitForToast(app, /已恢复/, 'the restore notice')
      // The page shows the restored data at once.
      assert.equal(await (await app.session.find('.top-navbar__title')).text(), '旧 💾')
      // The data from before the restore went to a backup first.
      const kept = backupFiles(runs.home).map((name) =>
        documentsOf(readBackupFile(runs.home, name)),
      )
      assert.ok(
        kept.some((docs) => same(docs, changed)),
        'a backup of the data before',
      )
    } finally {
      await runs.end()
    }
  })

  test('after the store is wiped, the next start offers the newest backup and restores it on yes', async () => {
    const runs = homeForRuns()
    try {
      let app = await runs.launch()
      await seed(app, documents('留'))
      await waitForBackupAfter(runs.home, null, 'the start-up backup')
      x11('close', await app.window())
      await waitFor(() => !isAlive(app.pid), { timeout: 60000, message: 'the app to exit' })
      await runs.stop()
      // The documents folder lost, marker and all.
      rmSync(documentsFolder(runs.home), { recursive: true })

      app = await runs.launch()
      const offer = await waitFor(
        () => app.session.execute(() => document.querySelector('.confirm-dialog')?.textContent),
        { message: 'the offer' },
      )
      assert.match(offer, /没有找到已保存的数据/)
      assert.match(offer, /待办 1、笔记 1、计划 1/)
      // Nothing comes back before the yes.
      assert.deepEqual(await storedDocuments(app), {
        systemSettings: null,
        todoList: null,
        notes: null,
        plans: null,
      })
      await confirmDialog(app)
      await waitFor(async () => same(await storedDocuments(app), documents('留')), {
        message: 'the backup restored',
      })
      assert.equal(await (await app.session.find('.top-navbar__title')).text(), '留 💾')
    } finally {
      await runs.end()
    }
  })

  test('an import of a wrong file is undone by restoring the backup it made', async () => {
    const runs = homeForRuns()
    const scratch = mkdtempSync(join(tmpdir(), 'vesk-backups-'))
    try {
      const app = await runs.launch()
      await seed(app, documents('对'))
      await waitForBackupAfter(runs.home, null, 'the start-up backup')
      // Changed in the page just before the import.
      await openSettings(app)
      await (await app.session.find('#settings-site-name')).type('!')
      const right = { ...documents('对') }
      right.systemSettings = JSON.stringify({ ...SETTINGS, siteName: '对 💾!' })
      await waitFor(async () => same(await storedDocuments(app), right), { message: 'the edit' })

      const wrong = join(scratch, 'notes.json')
      writeFileSync(wrong, JSON.stringify({ notes: [], plans: [] }))
      await chooseFile(app, wrong)
      await waitFor(async () => (await app.storage('notes')) === '[]', { message: 'the import' })
      // The toast follows the save of the import's last document.
      await waitForToast(
        app,
        '✅数据导入成功！导入前的数据已自动备份，可在“备份与恢复”中恢复。',
        'the import toast',
      )
      const undo = backupFiles(runs.home)
        .filter((name) => same(documentsOf(readBackupFile(runs.home, name)), right))
        .at(-1)
      assert.ok(undo, 'a backup of the data before the import')
      await restoreFromList(app, undo)
      await waitFor(async () => same(await storedDocuments(app), right), {
        message: 'the data before the import back',
      })
    } finally {
      rmSync(scratch, { recursive: true, force: true })
      await runs.end()
    }
  })
})

describe('backups that survive a crash', () => {
  test('a kill -9 while backups are being written never leaves an unreadable newest backup', async () => {
    const runs = homeForRuns()
    const ROUNDS = 6
    let tornWrites = 0
    try {
      for (let round = 0; round < ROUNDS; round += 1) {
        const app = await runs.launch()
        const before = backupFiles(runs.home).length
        // A stream of backups of ~2 MiB, each different from the last, so
        // the host is writing one nearly all the time.
        await app.session.execute((r) => {
          const filler = '备'.repeat(700_000)
          let i = 0
          const next = () => {
            i += 1
            const notes = JSON.stringify([
              { id: `${r}-${i}`, title: `${i}`, tags: [], content: filler },
            ])
            window.veskBridge
              .invoke('backup_create', {
                documents: {
                  systemSettings: null,
                  todoList: '[]',
                  notes,
                  plans: '[]',
                },
              })
              .then(next, next)
          }
          next()
        }, round)
        await waitFor(() => backupFiles(runs.home).length > Math.min(before, 29), {
          timeout: 60000,
          message: 'backups to land',
        })
        // Kill while a write is under way (its temporary file is there).
        await waitFor(() => allFiles(runs.home).some((name) => name.endsWith('.tmp')), {
          timeout: 60000,
          interval: 1,
          message: 'a backup being written',
        })
        await runs.kill()

        if (allFiles(runs.home).some((name) => name.endsWith('.tmp'))) tornWrites += 1
        const names = backupFiles(runs.home)
        assert.ok(names.length > 0)
        const newest = names.at(-1)
        const text = readFileSync(join(backupFolder(runs.home), newest), 'utf8')
        const data = JSON.parse(text)
        assert.equal(data.notes.length, 1, `round ${round}: ${newest}`)
        assert.equal(data.backup.notes, 1)
      }
      // How often the kill landed inside a write (not a condition of the test).
      console.log(`kill -9 rounds that cut a write short: ${tornWrites} of ${ROUNDS}`)
    } finally {
      await runs.end()
    }
  })
})
