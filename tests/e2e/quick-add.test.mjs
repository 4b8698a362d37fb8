// Everyday use, second round, in the real window: a quick-add line becomes
// the right card, Escape closes every dialog and viewer, and an import asks
// before it replaces anything.
import { test, describe, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { launchApp, waitFor } from './lib/app.mjs'
import { chooseFile, openSettings } from './lib/settings.mjs'
import { KEY, open, seed, stopApp } from './lib/todo.mjs'

const WAIT = { timeout: 60_000 }

const SETTINGS = { reminderTimes: [{ time: 3600, enabled: false }], remindAtDue: false }
const NOTE = {
  id: 'note-1',
  createdAt: 1,
  updatedAt: 1,
  title: '周报',
  content: '# 本周',
  tags: [],
}
const PLAN = { id: 1, createTime: 1, name: '旅行', items: [], completed: 0 }

const modalOpen = (session) =>
  session.execute(() => document.querySelector('[aria-modal="true"]')?.className ?? null)

async function escapeCloses(session, openIt, what) {
  await openIt()
  await waitFor(async () => (await modalOpen(session)) !== null, {
    ...WAIT,
    message: `${what} open`,
  })
  await session.pressKeys(KEY.escape)
  await waitFor(async () => (await modalOpen(session)) === null, {
    ...WAIT,
    message: `Escape to close ${what}`,
  })
}

describe('everyday use', () => {
  let app
  before(async () => {
    app = await launchApp()
    await seed(app, {
      systemSettings: JSON.stringify(SETTINGS),
      todoList: '[]',
      notes: JSON.stringify([NOTE]),
      plans: JSON.stringify([PLAN]),
    })
  })
  after(() => stopApp(app))

  test('a quick-add line becomes the right card', async () => {
    const { session } = app
    const field = await session.find('.todo-quick-add__input')
    await field.type('明天下午3点 开会')
    await waitFor(async () => (await session.findAll('.todo-quick-add__chip')).length === 2, {
      ...WAIT,
      message: 'the date and time chips',
    })
    await session.pressKeys(KEY.enter)
    const tomorrow = await session.execute(() => {
      const day = new Date()
      day.setDate(day.getDate() + 1)
      const pad = (n) => String(n).padStart(2, '0')
      return `${day.getFullYear()}-${pad(day.getMonth() + 1)}-${pad(day.getDate())}`
    })
    const [card] = await waitFor(
      async () => {
        const cards = JSON.parse((await app.storage('todoList')) ?? '[]')
        return cards.length === 1 ? cards : null
      },
      { ...WAIT, message: 'the card stored' },
    )
    assert.equal(card.title, '开会')
    assert.equal(card.type, 'normal')
    assert.equal(card.datetime, `${tomorrow} 15:00:00`)
    assert.deepEqual(
      card.tasks.map((task) => task.content),
      ['开会'],
    )
    await waitFor(
      async () => (await session.findAll(`.todo-card[data-id="${card.id}"]`)).length === 1,
      { ...WAIT, message: 'the card on the page' },
    )
  })

  test('Escape closes each dialog and viewer', async () => {
    const { session } = app
    await escapeCloses(
      session,
      async () => (await session.find('.todo-list__add')).click(),
      'the todo dialog',
    )
    await open(app, 'vesk://localhost/plans', '.plans-page')
    await escapeCloses(session, async () => session.pressKeys(KEY.control, 'n'), 'the plan dialog')
    await open(app, 'vesk://localhost/notes', '.notes-page')
    await escapeCloses(
      session,
      async () => session.pressKeys(KEY.control, 'n'),
      'the untouched note editor',
    )
    await escapeCloses(
      session,
      async () => (await session.find('.note-item')).click(),
      'the note viewer',
    )
  })

  test('an import asks first, and "取消" changes nothing', async () => {
    const scratch = mkdtempSync(join(tmpdir(), 'vesk-import-'))
    try {
      const file = join(scratch, 'notes.json')
      writeFileSync(file, JSON.stringify({ notes: [] }))
      await openSettings(app)
      const before = await app.storage('notes')
      assert.equal(await chooseFile(app, file, 'none'), 'question')
      const question = await app.session.execute(
        () =>
          document.querySelector('.data-transfer__question .confirm-dialog__message')?.textContent,
      )
      assert.match(question, /^文件中：笔记 0；将替换当前的：笔记 1。/)
      await (await app.session.find('.data-transfer__question .confirm-dialog__cancel')).click()
      await waitFor(
        async () =>
          (await app.session.execute(() => document.querySelector('.data-transfer__question'))) ===
          null,
        { ...WAIT, message: 'the question to close' },
      )
      assert.equal(await app.storage('notes'), before)
    } finally {
      rmSync(scratch, { recursive: true, force: true })
    }
  })
})
