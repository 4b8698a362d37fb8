// The app used with the keyboard alone, in the real window: Tab and Enter
// reach every page; a card is made, its task ticked, a dialog opened over
// it and closed again, and a note written, without a pointer. Wherever Tab
// lands, the focus can be seen.
import { test, describe, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { launchApp, waitFor } from './lib/app.mjs'
import { KEY, seed, stopApp } from './lib/todo.mjs'

const TAB = '\uE004'
const SHIFT = '\uE008'
const SPACE = '\uE00D'

const SETTINGS = {
  // No reminder popup may cover the page while the test runs.
  reminderTimes: [{ time: 3600, enabled: false }],
  remindAtDue: false,
}

/** The focused element as `tag.class`, whether it shows its focus, and the page's path. */
const focusState = (session) =>
  session.execute(() => {
    const active = document.activeElement
    if (!active || active === document.body) return { path: location.pathname, focus: null }
    const style = getComputedStyle(active)
    const outline = style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0
    // The same control unfocused, beside it for a moment: a field that marks
    // its focus by its border or its fill shows it too.
    const twin = active.cloneNode(false)
    twin.removeAttribute('id')
    active.after(twin)
    const rest = getComputedStyle(twin)
    const changed =
      rest.borderTopColor !== style.borderTopColor || rest.backgroundColor !== style.backgroundColor
    twin.remove()
    // In a date or time field the engine marks the focused part (day, hour…)
    // with the selection colour, inside the field.
    const dateField = /^(date|time|datetime-local)$/.test(active.type ?? '')
    return {
      path: location.pathname,
      focus: `${active.tagName.toLowerCase()}.${active.className}`,
      href: active.getAttribute('href'),
      label: active.getAttribute('aria-label') ?? active.textContent.trim().slice(0, 20),
      // A ring, a shadow, a changed border or fill: something the eye can follow.
      visible:
        dateField ||
        (active.matches(':focus-visible') && (outline || style.boxShadow !== 'none' || changed)),
      inDialog: active.closest('[aria-modal="true"]')?.className ?? null,
    }
  })

/**
 * Presses Tab (or Shift+Tab) until the focus is on what `wanted` accepts,
 * and checks that every control passed on the way shows its focus.
 */
async function tabTo(session, wanted, description, { backwards = false, limit = 400 } = {}) {
  const unseen = []
  for (let presses = 0; presses < limit; presses += 1) {
    if (backwards) await session.pressKeys(SHIFT, TAB)
    else await session.pressKeys(TAB)
    const state = await focusState(session)
    if (state.focus && !state.visible) unseen.push(state.focus)
    if (state.focus && wanted(state)) {
      assert.deepEqual(unseen, [], `focus not visible on the way to ${description}`)
      return state
    }
  }
  throw new Error(`Tab never reached ${description}`)
}

/** Types `text` key by key into whatever has the focus. */
async function typeText(session, text) {
  for (const character of text) await session.pressKeys(character)
}

function waitForPath(session, path) {
  return waitFor(() => session.execute((p) => location.pathname === p, path), {
    timeout: 60_000,
    message: `the page ${path}`,
  })
}

async function stored(app, key) {
  return JSON.parse((await app.storage(key)) ?? '[]')
}

describe('the keyboard alone', () => {
  let app
  before(async () => {
    app = await launchApp()
    await seed(app, { systemSettings: JSON.stringify(SETTINGS) }, 'vesk://localhost/', '.dashboard')
  })
  after(() => stopApp(app))

  test('Tab and Enter reach every page from the navigation bar, and the trash from the settings', async () => {
    const { session } = app
    for (const path of ['/todo', '/plans', '/notes', '/system-settings', '/']) {
      await tabTo(
        session,
        (state) => state.href === path && /top-navbar__link/.test(state.focus),
        `the navigation link to ${path}`,
      )
      await session.pressKeys(KEY.enter)
      await waitForPath(session, path)
    }
    await tabTo(session, (state) => state.href === '/system-settings', 'the link to the settings')
    await session.pressKeys(KEY.enter)
    await waitForPath(session, '/system-settings')
    await tabTo(session, (state) => state.label === '打开回收站', 'the trash button')
    await session.pressKeys(KEY.enter)
    await waitForPath(session, '/trash')
  })

  test('a card with a task is made, ticked, and a dialog over it opens and closes', async () => {
    const { session } = app
    await tabTo(session, (state) => state.href === '/todo', 'the link to the todo page', {
      backwards: true,
    })
    await session.pressKeys(KEY.enter)
    await waitForPath(session, '/todo')

    await tabTo(session, (state) => /todo-list__add/.test(state.focus), '新增待办')
    await session.pressKeys(KEY.enter)
    await waitFor(
      async () => /todo-dialog__title-input/.test((await focusState(session)).focus ?? ''),
      { timeout: 60_000, message: 'the caret in the new card’s title' },
    )
    await typeText(session, 'keyboard')
    // The first task takes the title as it is typed; it gets a text of its own.
    const task = await tabTo(
      session,
      (state) => /todo-dialog__task-input/.test(state.focus),
      'the task field',
    )
    assert.match(task.inDialog, /todo-dialog__panel/)
    await session.pressKeys(KEY.control, 'a')
    await typeText(session, 'first step')
    await tabTo(session, (state) => /todo-dialog__confirm/.test(state.focus), '确认')
    await session.pressKeys(KEY.enter)
    const card = await waitFor(
      async () => (await stored(app, 'todoList')).find((c) => c.title === 'keyboard'),
      { timeout: 60_000, message: 'the new card stored' },
    )
    assert.deepEqual(
      card.tasks.map((t) => [t.content, t.completed]),
      [['first step', false]],
    )

    // Tick its task with Space.
    await tabTo(
      session,
      (state) => /todo-card__task-check/.test(state.focus) && state.label === 'first step',
      'the task’s box',
    )
    await session.pressKeys(SPACE)
    await waitFor(
      async () =>
        (await stored(app, 'todoList')).find((c) => c.id === card.id)?.tasks[0].completed === true,
      { timeout: 60_000, message: 'the task ticked and stored' },
    )

    // The delete question opens over the page, holds the keyboard, and Escape
    // closes it and gives the focus back to the button that asked.
    const asker = await tabTo(
      session,
      (state) => /todo-card__delete/.test(state.focus),
      'the card’s delete button',
      { backwards: true },
    )
    await session.pressKeys(KEY.enter)
    await waitFor(
      async () => /confirm-dialog__panel/.test((await focusState(session)).inDialog ?? ''),
      {
        timeout: 60_000,
        message: 'the question to hold the focus',
      },
    )
    for (let i = 0; i < 4; i += 1) {
      await session.pressKeys(TAB)
      assert.match((await focusState(session)).inDialog ?? '', /confirm-dialog__panel/)
    }
    await session.pressKeys(KEY.escape)
    await waitFor(async () => (await focusState(session)).focus === asker.focus, {
      timeout: 60_000,
      message: 'the focus back on the delete button',
    })
    assert.equal((await session.findAll('[aria-modal="true"]')).length, 0)
    assert.ok((await stored(app, 'todoList')).some((c) => c.id === card.id))
  })

  test('a note is written and saved', async () => {
    const { session } = app
    await tabTo(session, (state) => state.href === '/notes', 'the link to the notes page', {
      backwards: true,
    })
    await session.pressKeys(KEY.enter)
    await waitForPath(session, '/notes')
    await tabTo(session, (state) => /notes-page__new/.test(state.focus), '新建笔记')
    await session.pressKeys(KEY.enter)
    await waitFor(
      async () => /note-form__title-input/.test((await focusState(session)).focus ?? ''),
      { timeout: 60_000, message: 'the caret in the note’s title' },
    )
    await typeText(session, 'keyboard note')
    await session.pressKeys(KEY.control, 's')
    await waitFor(
      async () => (await stored(app, 'notes')).some((n) => n.title === 'keyboard note'),
      { timeout: 60_000, message: 'the note stored' },
    )
    await waitFor(async () => (await session.findAll('[aria-modal="true"]')).length === 0, {
      timeout: 60_000,
      message: 'the form to close',
    })
  })
})
