// The documents on disk, seen as a user sees them in the real window: a note
// the host has acknowledged survives every app process being killed; a full
// disk refuses a save visibly and loses nothing saved before; a 20 MB notes
// document survives a restart; an older version's web store moves in once.
import { test, describe } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { closeSync, mkdirSync, openSync, readdirSync, rmSync, writeSync } from 'node:fs'
import { join } from 'node:path'
import {
  documentsFolder,
  isAlive,
  killEveryProcessOf,
  launchApp,
  makeHome,
  readDocument,
  waitFor,
  writeDocuments,
  x11,
} from './lib/app.mjs'
import { backupFiles, documentsOf, readBackupFile } from './lib/backups.mjs'
import { loadDocuments } from './lib/bridge.mjs'
import { goToNotesPage, typeInto } from './lib/notes.mjs'

const WAIT = { timeout: 60000 }

function note(id, title, content = '') {
  const at = Date.UTC(2026, 11, 1, 8, 0, 0)
  return { id, createdAt: at, updatedAt: at, title, content, tags: [] }
}

const titlesIn = (text) => JSON.parse(text ?? '[]').map((entry) => entry.title)

const shown = (app, css) =>
  waitFor(() => app.session.execute((s) => !!document.querySelector(s), css), {
    ...WAIT,
    message: css,
  })

/** Titles of the notes the notes page shows, in its order. */
const shownTitles = (app) =>
  app.session.execute(() =>
    [...document.querySelectorAll('.note-item__title')].map((el) => el.textContent.trim()),
  )

/** Titles of the notes the page marks "未保存". */
const unsavedTitles = (app) =>
  app.session.execute(() =>
    [...document.querySelectorAll('.note-item')]
      .filter((item) => item.querySelector('.unsaved-mark')?.textContent.trim() === '未保存')
      .map((item) => item.querySelector('.note-item__title').textContent.trim()),
  )

/** Makes a note on the notes page as a user does: 新建, a title, 保存. */
async function createNote(app, title) {
  await (await app.session.find('.notes-page__new')).click()
  await shown(app, '.note-form .cm-content')
  await typeInto(app, '.note-form__title-input', title)
  await (await app.session.find('.note-form__save')).click()
  await waitFor(() => app.session.execute(() => !document.querySelector('.note-form')), {
    ...WAIT,
    message: 'the note form to close',
  })
}

/** Launches the app on `home` with the notes page open. */
async function launchOnNotes(home) {
  const app = await launchApp({ home, ownsHome: false })
  await goToNotesPage(app)
  return app
}

describe('the documents on disk', () => {
  test(
    'a note saved on the page survives SIGKILL of every app process right after the host wrote it',
    { timeout: 900000 },
    async () => {
      const home = makeHome()
      const saved = []
      try {
        for (let round = 1; round <= 3; round += 1) {
          const app = await launchOnNotes(home)
          assert.deepEqual((await shownTitles(app)).sort(), [...saved].sort(), `round ${round}`)
          const title = `第${round}条 ${Date.now()}`
          await createNote(app, title)
          // The host answers the page once the file is on disk: kill at that moment.
          await waitFor(() => titlesIn(readDocument(home, 'notes')).includes(title), {
            ...WAIT,
            interval: 1,
            message: `${title} on disk`,
          })
          await killEveryProcessOf(home.path)
          saved.push(title)
        }
        const app = await launchOnNotes(home)
        assert.deepEqual((await shownTitles(app)).sort(), [...saved].sort())
        await app.stop()
      } finally {
        await home.dispose()
      }
    },
  )

  test(
    'on a full disk a new note shows the refused-save notice and 未保存; saved data survives; once space is back the next save goes through',
    { timeout: 900000 },
    async (t) => {
      const home = makeHome()
      mkdirSync(home.dataFolder, { recursive: true })
      if (!mountTmpfs(home.dataFolder, '24m')) {
        await home.dispose()
        t.skip('mounting a tmpfs for the data folder is not permitted here')
        return
      }
      let app
      try {
        // Every write of the notes is large, so nothing the web engine frees
        // on the full disk makes room for one.
        const big = note('note-big', '大笔记', '内容'.repeat(100_000))
        writeDocuments(home, {
          systemSettings: JSON.stringify({ siteName: '满盘测试' }),
          notes: JSON.stringify([big]),
        })
        app = await launchOnNotes(home)
        await createNote(app, '满之前')
        await waitFor(() => titlesIn(readDocument(home, 'notes')).includes('满之前'), {
          ...WAIT,
          message: 'the note saved before the disk is full',
        })
        const savedNotes = readDocument(home, 'notes')
        const files = readdirSync(documentsFolder(home)).sort()

        const filler = fill(home.dataFolder)
        await createNote(app, '满了')
        const notice = await waitFor(
          () =>
            app.session.execute(
              () => document.querySelector('.save-failure__message')?.textContent.trim() ?? '',
            ),
          { ...WAIT, message: 'the refused-save notice' },
        )
        assert.match(notice, /^保存失败：存储空间不足，请导出数据后删除部分内容/)
        assert.deepEqual(await unsavedTitles(app), ['满了'])
        // The old file is as it was, with no temporary file beside it.
        assert.equal(readDocument(home, 'notes'), savedNotes)
        assert.deepEqual(readdirSync(documentsFolder(home)).sort(), files)

        // A restart on the full disk shows everything saved before.
        await app.stop()
        app = await launchOnNotes(home)
        assert.deepEqual((await shownTitles(app)).sort(), ['大笔记', '满之前'].sort())
        assert.equal(
          await app.session.execute(() => document.querySelector('.top-navbar__title').textContent),
          '满盘测试',
        )
        assert.equal(readDocument(home, 'notes'), savedNotes)

        await createNote(app, '又满了')
        await waitFor(async () => (await unsavedTitles(app)).includes('又满了'), {
          ...WAIT,
          message: 'the refused note marked',
        })
        // Space back: the next save takes the refused note along and the mark goes.
        rmSync(filler)
        await createNote(app, '有空间了')
        await waitFor(() => titlesIn(readDocument(home, 'notes')).includes('有空间了'), {
          ...WAIT,
          message: 'the save after space came back',
        })
        assert.deepEqual(
          titlesIn(readDocument(home, 'notes')).sort(),
          ['大笔记', '满之前', '又满了', '有空间了'].sort(),
        )
        await waitFor(async () => (await unsavedTitles(app)).length === 0, {
          ...WAIT,
          message: 'the 未保存 marks to go',
        })
      } finally {
        await app?.stop()
        await killEveryProcessOf(home.path)
        // Lazily: on a loaded machine a killed process can still hold the folder a moment.
        execFileSync('umount', ['--lazy', home.dataFolder])
        await home.dispose()
      }
    },
  )

  test('a 20 MB notes document survives a restart', { timeout: 900000 }, async () => {
    const home = makeHome()
    try {
      // 400 notes of 50 KB: ASCII, CJK, emoji and JSON escapes.
      const notes = Array.from({ length: 400 }, (_, i) =>
        note(`note-${i}`, `长笔记 ${i}`, `第${i}条 ` + 'a記😀"\\'.repeat(4300)),
      )
      const seeded = JSON.stringify(notes)
      assert.ok(Buffer.byteLength(seeded) > 20_000_000)
      writeDocuments(home, { notes: seeded })
      let app = await launchOnNotes(home)
      // A change writes the whole document, in pieces.
      await createNote(app, '二十兆之后')
      const written = await waitFor(
        () => {
          const text = readDocument(home, 'notes')
          return text.length > seeded.length && text.includes('二十兆之后') && text
        },
        { ...WAIT, interval: 500, message: 'the 20 MB document written' },
      )
      const stored = JSON.parse(written)
      assert.equal(stored.length, 401)
      assert.deepEqual(
        stored.filter((entry) => entry.title !== '二十兆之后'),
        notes,
      )
      await app.stop()

      app = await launchOnNotes(home)
      // Read back as the page does: a text this long comes in pieces.
      const loaded = await loadDocuments(app)
      assert.equal(loaded.documents.notes, written)
      await typeInto(app, '.notes-page__search', '二十兆之后')
      await waitFor(
        async () => JSON.stringify(await shownTitles(app)) === JSON.stringify(['二十兆之后']),
        { ...WAIT, message: 'the new note found after the restart' },
      )
      await app.stop()
    } finally {
      await home.dispose()
    }
  })

  test(
    "an older version's web store moves in at the first start, once",
    { timeout: 900000 },
    async () => {
      const home = makeHome()
      try {
        const old = {
          systemSettings: JSON.stringify({ siteName: '旧版本 🗂️' }),
          todoList: JSON.stringify([
            {
              id: '1718000000000',
              title: '旧待办',
              datetime: '09:00:00',
              type: 'day',
              tasks: [{ id: '1718000000000a', content: '任务', completed: false }],
              // Stamped already: the page stamps a recurring card without one, a change of its own.
              occurrenceDate: '2024-06-10',
            },
          ]),
          // Above a piece's size, so it is handed over in pieces.
          notes: JSON.stringify([note('note-old', '旧笔记', '旧'.repeat(300_000))]),
          plans: JSON.stringify([
            {
              id: 1718000000000,
              createTime: 1718000000000,
              name: '旧计划',
              items: [],
              completed: 0,
            },
          ]),
        }
        // A first start makes the web view's profile; the store is then filled
        // as an older version left it, and this version's files are taken away.
        let app = await launchApp({ home, ownsHome: false })
        await app.session.execute((docs) => {
          for (const [key, text] of Object.entries(docs)) localStorage.setItem(key, text)
        }, old)
        // Closed as a user closes it: the web view writes its store out first.
        x11('close', await app.window())
        await waitFor(() => !isAlive(app.pid), { ...WAIT, message: 'the app to exit' })
        await app.stop()
        rmSync(documentsFolder(home), { recursive: true, force: true })
        rmSync(join(home.dataFolder, 'backups'), { recursive: true, force: true })

        app = await launchOnNotes(home)
        assert.deepEqual(await shownTitles(app), ['旧笔记'])
        assert.equal(
          await app.session.execute(() => document.querySelector('.top-navbar__title').textContent),
          '旧版本 🗂️',
        )
        for (const [key, text] of Object.entries(old))
          assert.equal(readDocument(home, key), text, key)
        assert.ok(readdirSync(documentsFolder(home)).includes('.moved-in'))
        // A backup of what was handed over was taken first.
        assert.ok(
          backupFiles(home).some(
            (name) =>
              JSON.stringify(documentsOf(readBackupFile(home, name))) === JSON.stringify(old),
          ),
          'a backup of the moved-in data',
        )

        // From now on the web store is left alone, and is not moved in again.
        await createNote(app, '新笔记')
        await waitFor(() => titlesIn(readDocument(home, 'notes')).includes('新笔记'), {
          ...WAIT,
          message: 'the new note saved',
        })
        assert.equal(await app.session.execute(() => localStorage.getItem('notes')), old.notes)
        await app.stop()
        app = await launchOnNotes(home)
        assert.deepEqual((await shownTitles(app)).sort(), ['新笔记', '旧笔记'].sort())
        await app.stop()
      } finally {
        await home.dispose()
      }
    },
  )
})

/** Mounts a tmpfs of `size` on `dir`; false when this machine does not allow it. */
function mountTmpfs(dir, size) {
  try {
    execFileSync('mount', ['-t', 'tmpfs', '-o', `size=${size},mode=0700`, 'tmpfs', dir], {
      stdio: 'ignore',
    })
    return true
  } catch {
    return false
  }
}

/** Fills the file system holding `dir` to the last byte; returns the filler file. */
function fill(dir) {
  const file = join(dir, 'filler')
  const fd = openSync(file, 'a')
  try {
    for (const size of [1 << 20, 4096, 1]) {
      const chunk = Buffer.alloc(size, 120)
      for (;;) {
        try {
          writeSync(fd, chunk)
        } catch (error) {
          if (error.code === 'ENOSPC') break
          throw error
        }
      }
    }
  } finally {
    closeSync(fd)
  }
  return file
}
