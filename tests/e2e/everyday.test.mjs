// Everyday keyboard use in the real window: the caret lands in the first
// field of a dialog and of a card title being edited, a press outside ends
// that edit, and every shortcut reaches its page or field, but none while a
// dialog is open.
import { test, describe, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { launchApp, waitFor } from './lib/app.mjs'
import { KEY, doubleClick, seed, stopApp } from './lib/todo.mjs'

const SETTINGS = {
  // No reminder popup may cover the page while the test runs.
  reminderTimes: [{ time: 3600, enabled: false }],
  remindAtDue: false,
}

const CARD = {
  id: '1700000000000',
  title: '周报',
  datetime: '08:00:00',
  type: 'day',
  tasks: [{ id: 't1', content: '写周报', completed: false }],
  icon: '⭐',
  bgColor: '#FFD6E7',
}

const NOTE = {
  id: 'note-1',
  createdAt: 1,
  updatedAt: 1,
  title: '笔记',
  content: '',
  tags: [],
}

/** What the page shows now: its path, whether a dialog is open and where the caret is. */
const pageState = (session) =>
  session.execute(() => {
    const active = document.activeElement
    return {
      path: location.pathname,
      dialog: document.querySelector('[aria-modal="true"]')?.className ?? null,
      focus: active && active !== document.body ? `${active.tagName}.${active.className}` : null,
      value: active && 'value' in active ? active.value : null,
    }
  })

async function waitForState(session, expected, message) {
  return waitFor(
    async () => {
      const state = await pageState(session)
      return Object.entries(expected).every(([key, want]) =>
        want instanceof RegExp ? want.test(String(state[key])) : state[key] === want,
      )
        ? state
        : false
    },
    { message },
  )
}

async function closeDialog(session, cancelCss) {
  await (await session.find(cancelCss)).click()
  await waitForState(session, { dialog: null }, 'the dialog to close')
}

describe('everyday keyboard use', () => {
  let app
  before(async () => {
    app = await launchApp()
    await seed(app, {
      systemSettings: JSON.stringify(SETTINGS),
      todoList: JSON.stringify([CARD]),
      notes: JSON.stringify([NOTE]),
    })
  })
  after(() => stopApp(app))

  test('the todo dialog opens with the caret in its title field', async () => {
    const { session } = app
    await (await session.find('.todo-list__add')).click()
    const state = await waitForState(
      session,
      { dialog: /todo-dialog__panel/, focus: /todo-dialog__title-input/ },
      'the caret in the title field',
    )
    assert.equal(state.path, '/todo')
    await session.pressKeys('x')
    assert.equal(await (await session.find('#todo-dialog-title')).property('value'), 'x')
    await closeDialog(session, '.todo-dialog__cancel')
  })

  test('a double click puts the caret in the card title; a press outside commits it', async () => {
    const { session } = app
    await doubleClick(session, await session.find('.todo-card__title'))
    await waitForState(session, { focus: /todo-card__title-input/ }, 'the caret in the card title')
    await session.pressKeys('x')
    await (await session.find('.todo-page__timeline')).click()
    await waitFor(async () => JSON.parse(await app.storage('todoList'))[0].title === '周报x', {
      message: 'the edited title stored',
    })
    assert.equal((await session.findAll('.todo-card__title-input')).length, 0)
  })

  test('Ctrl+1 … Ctrl+5 open the pages in navbar order', async () => {
    const { session } = app
    for (const [digit, path] of [
      ['3', '/plans'],
      ['4', '/notes'],
      ['5', '/system-settings'],
      ['1', '/'],
      ['2', '/todo'],
    ]) {
      await session.pressKeys(KEY.control, digit)
      await waitForState(session, { path }, `Ctrl+${digit} to open ${path}`)
    }
    const listed = await session.execute(() =>
      [...document.querySelectorAll('.top-navbar__link')].map((link) => link.getAttribute('href')),
    )
    assert.deepEqual(listed, ['/', '/todo', '/plans', '/notes', '/system-settings'])
  })

  test('Ctrl+N puts the caret in the quick-add line of the todo page', async () => {
    const { session } = app
    await session.pressKeys(KEY.control, '2')
    await waitForState(session, { dialog: null, path: '/todo' }, 'the todo page')
    await session.pressKeys(KEY.control, 'n')
    await waitForState(session, { dialog: null, focus: /todo-quick-add__input/ }, 'Ctrl+N on /todo')
  })

  test('Ctrl+N opens the new-item dialog of the plans and notes pages, caret in its first field', async () => {
    const { session } = app
    for (const [digit, path, panel, field, cancel] of [
      ['3', '/plans', /plan-dialog__panel/, /plan-dialog__name-input/, '.plan-dialog__cancel'],
      ['4', '/notes', /note-form__panel/, /note-form__title-input/, '.note-form__cancel'],
    ]) {
      await session.pressKeys(KEY.control, digit)
      await waitForState(session, { dialog: null, path }, `the page ${path}`)
      await session.pressKeys(KEY.control, 'n')
      await waitForState(session, { dialog: panel, focus: field }, `Ctrl+N on ${path}`)
      // The keys belong to the dialog while it is open.
      await session.pressKeys(KEY.control, '1')
      await session.pressKeys(KEY.control, 'n')
      const state = await pageState(session)
      assert.equal(state.path, path)
      assert.equal((await session.findAll('[aria-modal="true"]')).length, 1)
      await closeDialog(session, cancel)
    }
  })

  test('Ctrl+F goes to the note search on the notes page and the dashboard; Escape clears it', async () => {
    const { session } = app
    for (const [digit, path, field] of [
      ['4', '/notes', /notes-page__search/],
      ['1', '/', /note-search__input/],
    ]) {
      await session.pressKeys(KEY.control, digit)
      await waitForState(session, { dialog: null, path }, `the page ${path}`)
      await session.pressKeys(KEY.control, 'f')
      await waitForState(session, { focus: field }, `Ctrl+F to ${field}`)
      await session.pressKeys('a', 'b')
      await waitForState(session, { focus: field, value: 'ab' }, 'the typed search')
      await session.pressKeys(KEY.escape)
      await waitForState(session, { focus: field, value: '' }, 'Escape to clear the search')
    }
  })
})
