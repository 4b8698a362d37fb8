// The one search in the real window: Ctrl+K and the dashboard's field find a
// card, a plan and a note by one word and open each where it lives, also
// from the page it lives on and for a card far along a collapsed recurring
// row. And a note's deletion asks through the app's own dialog.
import { test, describe, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { launchApp, waitFor } from './lib/app.mjs'
import { APP_DIALOGS_ENV, appDialog, pressAppDialogButton } from './lib/appDialogs.mjs'
import { KEY, seed, stopApp } from './lib/todo.mjs'

const SETTINGS = {
  // No reminder popup may cover the page while the test runs.
  reminderTimes: [{ time: 3600, enabled: false }],
  remindAtDue: false,
}

const pad = (n) => String(n).padStart(2, '0')
const dateKey = (date) => `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`
const today = new Date()
const inDays = (days) => new Date(today.getFullYear(), today.getMonth(), today.getDate() + days)

const card = (id, fields) => ({
  id,
  tasks: [{ id: `${id}-t`, content: '准备', completed: false }],
  icon: '⭐',
  bgColor: '#FFD6E7',
  reminder: 'none',
  ...fields,
})

// Forty days of cards, the one to find on the 35th; thirty weekly cards,
// the one to find last in its row: neither is drawn until brought into view.
const DATED_ID = '1700000000035'
const WEEKLY_ID = '1700000001029'
const CARDS = [
  ...Array.from({ length: 40 }, (_, i) =>
    card(String(1700000000000 + i), {
      title: i === 35 ? '报销单据' : `日程 ${i}`,
      datetime: `${dateKey(inDays(i + 1))} 10:00:00`,
      type: 'normal',
    }),
  ),
  ...Array.from({ length: 30 }, (_, i) =>
    card(String(1700000001000 + i), {
      title: i === 29 ? '每周报销汇总' : `例会 ${i}`,
      datetime: `${pad(6 + Math.floor(i / 6))}:${pad((i % 6) * 10)}:00`,
      type: 'week',
      dayOfWeek: today.getDay(),
      occurrenceDate: dateKey(today),
    }),
  ),
]
const PLAN = {
  id: 7,
  createTime: 1700000000000,
  name: '差旅报销',
  items: [{ id: 1, name: '贴票', completed: 0 }],
  completed: 0,
}
const NOTE = {
  id: 'note-1',
  createdAt: 1,
  updatedAt: 1,
  title: '流程',
  content: '# 说明\n\n先填**报销**单，再找[财务](https://example.com/finance)。',
  tags: [],
}

/** Whether the card's tile is drawn and wholly inside its row and the list's view. */
const tileInView = (session, id) =>
  session.execute((cardId) => {
    const tile = document.querySelector(`.todo-card[data-id="${cardId}"]`)
    if (!tile) return false
    const box = tile.getBoundingClientRect()
    const inside = (outer) => {
      const view = outer?.getBoundingClientRect()
      return (
        !!view &&
        box.left >= view.left - 1 &&
        box.right <= view.right + 1 &&
        box.top >= view.top - 1 &&
        box.bottom <= view.bottom + 1
      )
    }
    return (
      inside(tile.closest('.todo-card-row')) && inside(document.querySelector('.todo-list__body'))
    )
  }, id)

/** The hits the open search shows, by kind. */
const hitsOf = (session, css) =>
  session.execute(
    (groupCss) =>
      Object.fromEntries(
        [...document.querySelectorAll(groupCss)].map((group) => [
          group.dataset.kind,
          [...group.querySelectorAll('[data-id]')].map((hit) => hit.dataset.id),
        ]),
      ),
    css,
  )

async function waitForPath(session, path, css) {
  await waitFor(
    () =>
      session.execute(
        (p, selector) =>
          `${location.pathname}${location.search}` === p && !!document.querySelector(selector),
        path,
        css,
      ),
    { message: `${path} showing ${css}` },
  )
}

describe('one search', () => {
  let app
  before(async () => {
    app = await launchApp()
    await seed(
      app,
      {
        systemSettings: JSON.stringify(SETTINGS),
        todoList: JSON.stringify(CARDS),
        plans: JSON.stringify([PLAN]),
        notes: JSON.stringify([NOTE]),
      },
      'vesk://localhost/',
      '.note-search__input',
    )
  })
  after(() => stopApp(app))

  /** Ctrl+K, the word typed; resolves once every kind has its hit. */
  async function searchEverything(word) {
    const { session } = app
    await session.pressKeys(KEY.control, 'k')
    const input = await waitFor(() => session.find('.global-search__input'), {
      message: 'the search to open',
    })
    await input.type(word)
    return waitFor(
      async () => {
        const hits = await hitsOf(session, '.global-search__group')
        return hits.card?.length === 2 && hits.plan?.length === 1 && hits.note?.length === 1
          ? hits
          : false
      },
      { message: `hits of every kind for ${word}` },
    )
  }

  test('Ctrl+K: Enter opens the first card on its day, brought into view', async () => {
    const hits = await searchEverything('报销')
    assert.deepEqual(hits, {
      card: [DATED_ID, WEEKLY_ID],
      plan: ['7'],
      note: ['note-1'],
    })
    const marks = await app.session.execute(() =>
      [...document.querySelectorAll('.global-search mark')].map((mark) => mark.textContent),
    )
    assert.ok(marks.length >= 4 && marks.every((mark) => mark === '报销'), String(marks))
    // The note's line is its text, not its Markdown.
    const noteLine = await (
      await app.session.find('[data-kind="note"] .global-search__text')
    ).text()
    assert.match(noteLine, /先填报销单，再找财务/)
    assert.doesNotMatch(noteLine, /\*|\]\(|#/)

    await app.session.pressKeys(KEY.enter)
    await waitForPath(app.session, `/todo?card=${DATED_ID}`, '.todo-page')
    await waitFor(() => tileInView(app.session, DATED_ID), {
      message: 'the found card in view',
    })
  })

  test('Ctrl+K opens the plan in its detail and the note in its viewer, from any page', async () => {
    const { session } = app
    await searchEverything('报销')
    await (await session.find('.global-search__hit[data-id="7"]')).click()
    await waitForPath(session, '/plans?plan=7', '.plan-detail__name')
    assert.equal(await (await session.find('.plan-detail__name')).text(), '差旅报销')

    await searchEverything('报销')
    await (await session.find('.global-search__hit[data-id="note-1"]')).click()
    await waitForPath(session, '/notes?noteId=note-1&view=1', '.note-detail__title')
    assert.equal(await (await session.find('.note-detail__title')).property('textContent'), '流程')
    await session.pressKeys(KEY.escape)
    await waitFor(async () => (await session.findAll('.note-detail__title')).length === 0, {
      message: 'the viewer to close',
    })
  })

  test('a card far along a collapsed recurring row of another type is opened and brought into view', async () => {
    const { session } = app
    await session.pressKeys(KEY.control, '2')
    await waitForPath(session, '/todo', '.todo-list__collapse')
    await (await session.find('.todo-list__collapse')).click()
    await waitFor(
      () =>
        session.execute(
          () =>
            document.querySelector('.todo-list__collapse').getAttribute('aria-expanded') ===
            'false',
        ),
      { message: 'the row to collapse' },
    )
    await searchEverything('报销')
    await (await session.find(`.global-search__hit[data-id="${WEEKLY_ID}"]`)).click()
    await waitFor(() => tileInView(session, WEEKLY_ID), {
      message: 'the weekly card in view',
    })
    const row = await session.execute(() => ({
      expanded: document.querySelector('.todo-list__collapse').getAttribute('aria-expanded'),
      type: document.querySelector('.todo-list__type--active').dataset.type,
    }))
    assert.deepEqual(row, { expanded: 'true', type: 'week' })
  })

  test('the dashboard field finds every kind; Enter opens the first hit', async () => {
    const { session } = app
    await session.pressKeys(KEY.control, '1')
    await waitForPath(session, '/', '.note-search__input')
    await (await session.find('.note-search__input')).type('报销')
    const hits = await waitFor(
      async () => {
        const found = await hitsOf(session, '.note-search__group')
        return found.note?.length === 1 && found
      },
      { message: 'the dashboard hits' },
    )
    assert.deepEqual(hits, {
      card: [DATED_ID, WEEKLY_ID],
      plan: ['7'],
      note: ['note-1'],
    })
    const noteLine = await (await session.find('[data-kind="note"] .note-search__excerpt')).text()
    assert.doesNotMatch(noteLine, /\*|\]\(|#/)
    await session.pressKeys(KEY.enter)
    await waitForPath(session, `/todo?card=${DATED_ID}`, '.todo-page')
    await waitFor(() => tileInView(session, DATED_ID), {
      message: 'the found card in view',
    })
  })
})

describe("the page's questions as the app's own dialogs", () => {
  let app
  before(async () => {
    app = await launchApp({ env: APP_DIALOGS_ENV })
    await seed(
      app,
      {
        systemSettings: JSON.stringify(SETTINGS),
        notes: JSON.stringify([NOTE]),
      },
      'vesk://localhost/notes',
      '[data-note-id="note-1"]',
    )
  })
  after(() => stopApp(app))

  /** Presses the note's delete button; the question it raises blocks the page, so not awaited there. */
  const askToDelete = () =>
    app.session.execute(() => {
      setTimeout(() => document.querySelector('[data-note-id="note-1"] .note-item__delete').click())
    })

  const storedIds = async () => JSON.parse((await app.storage('notes')) ?? '[]').map((n) => n.id)

  test('deleting a note asks in a modal app dialog with Chinese buttons; 取消 keeps it, 确定 deletes it', async () => {
    await askToDelete()
    const dialog = await waitFor(appDialog, { message: 'the app dialog' })
    assert.equal(dialog.title, 'Vesk备忘录')
    assert.deepEqual(dialog.buttons, [' 取消 ', ' 确定 '])
    assert.equal(dialog.modal, true)
    assert.notEqual(dialog.transientFor, '')
    assert.equal(dialog.focus, ' 取消 ')
    assert.notEqual(dialog.text, '')

    assert.equal(await pressAppDialogButton(' 取消 '), true)
    await waitFor(async () => (await appDialog()) === null, {
      message: 'the dialog to close',
    })
    assert.equal((await app.session.findAll('[data-note-id="note-1"]')).length, 1)
    assert.deepEqual(await storedIds(), ['note-1'])

    await askToDelete()
    await waitFor(appDialog, { message: 'the app dialog again' })
    assert.equal(await pressAppDialogButton(' 确定 '), true)
    await waitFor(async () => (await storedIds()).length === 0, {
      message: 'the note deleted',
    })
  })
})
