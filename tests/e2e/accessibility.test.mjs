// An automated accessibility audit (axe-core) of every page in the light and
// the dark theme, in the real window. Serious and critical findings fail.
import { test, describe, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { QUIET_REMINDERS, launchApp, makeHome, waitFor, writeDocuments } from './lib/app.mjs'

const require = createRequire(new URL('../../ui/package.json', import.meta.url))
const AXE = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8')

const PAGES = ['/', '/todo', '/notes', '/plans', '/system-settings', '/trash']

// The dialogs, editors and lists a page opens: where, what opens it (a
// button's selector or a script), what shows once it is open, and what is
// judged on its own (when not that).
const DIALOGS = [
  // The notes grouped by tag: one list of notes per tag.
  ['/notes', '.notes-page__group', '[role="list"][aria-label="工作的笔记"]', '.notes-page__grid'],
  // A note in the viewer.
  ['/notes', '.note-item', '[role="dialog"]'],
  // Ctrl+K's search with its lists of hits.
  [
    '/plans',
    async () => {
      const init = { key: 'k', code: 'KeyK', ctrlKey: true, bubbles: true }
      window.dispatchEvent(new KeyboardEvent('keydown', init))
      await new Promise((resolve) => requestAnimationFrame(resolve))
      // Typed as a user would, so the search runs (scripts run in the page: no helpers).
      const field = document.querySelector('.global-search__input')
      field.value = '检查'
      field.dispatchEvent(new Event('input', { bubbles: true }))
    },
    '.global-search__hit',
    '.global-search__panel',
  ],
  // The dashboard's search field with its lists of hits.
  [
    '/',
    () => {
      const field = document.querySelector('.note-search__input')
      field.focus()
      field.value = '检查'
      field.dispatchEvent(new Event('input', { bubbles: true }))
    },
    '.note-search__dropdown',
  ],
  ['/todo', '.todo-list__add', '[role="dialog"]'],
  ['/notes', '.notes-page__new', '[role="dialog"]'],
  ['/plans', '.plans-page__new', '[role="dialog"]'],
  // The confirmation dialog, as "重置为默认值" asks it.
  ['/system-settings', '.settings-page__reset', '[role="dialog"]'],
  // The card's date editor.
  ['/todo', '.todo-card__date', '.todo-card__date-editor'],
  // The reminder popup, raised as the reminder checker raises it.
  [
    '/',
    () =>
      window.dispatchEvent(
        new CustomEvent('show-reminder', {
          detail: { id: 'a11y', title: '待办事项提醒', desc: '检查可访问性' },
        }),
      ),
    '[role="alertdialog"]',
  ],
]

const pad = (n) => String(n).padStart(2, '0')
const today = new Date()
// One card today, so the todo page has a card whose date can be edited.
const CARD = {
  id: 'a11y-card',
  title: '检查可访问性',
  datetime: `${today.getFullYear()}-${pad(today.getMonth() + 1)}-${pad(today.getDate())} 23:59:00`,
  type: 'normal',
  tasks: [{ id: 't1', content: '第一项', completed: false }],
  icon: '📝',
  bgColor: '#6bc0f5',
}
// A daily card, so the recurring row has a card too.
const DAILY = {
  ...CARD,
  id: 'a11y-daily',
  title: '每天检查',
  type: 'day',
  occurrenceDate: CARD.datetime.slice(0, 10),
}
const NOTE = {
  id: 'note-a11y',
  createdAt: Date.now(),
  updatedAt: Date.now(),
  title: '检查笔记',
  content: '# 检查\n\n正文',
  tags: ['工作'],
}
const PLAN = { id: 1, createTime: Date.now(), name: '检查计划', items: [], completed: 0 }
// One deleted note, so the trash has a list.
const TRASH = {
  items: [
    {
      trashId: 'trash-a11y',
      document: 'notes',
      record: { ...NOTE, id: 'note-gone', title: '删掉的笔记' },
      deletedAt: Date.now(),
      index: 1,
      afterId: NOTE.id,
    },
  ],
  deletions: [{ document: 'notes', id: 'note-gone', deletedAt: Date.now() }],
}

/**
 * Serious and critical findings on the page as it is (or in `context`, a
 * selector: a modal dialog is judged on its own, not on the page dimmed
 * behind it), one line each.
 */
async function audit(app, context = null) {
  // Sent as the script itself: the page's policy refuses eval.
  if (!(await app.session.execute(() => !!window.axe))) await app.session.execute(AXE)
  const result = await app.session.executeAsync(async (context) => {
    // A dialog still fading in would be judged on its half-drawn colours.
    await Promise.all(document.getAnimations().map((animation) => animation.finished))
    const result = await window.axe.run(context ?? document, {
      resultTypes: ['violations'],
    })
    return result.violations
      .filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`)
  }, context)
  if (!result.ok) throw new Error(result.error)
  return result.value
}

/**
 * Reloads the page at `path` and waits for the new document: the old one
 * stays ready until the reload replaces it, and an event sent to it is lost.
 */
async function reloadAt(app, path) {
  await app.session.execute((p) => {
    window.__replacedByReload = true
    history.replaceState(null, '', p)
    location.reload()
  }, path)
  await waitFor(() => app.session.execute(() => window.__replacedByReload !== true), {
    message: `the page reloaded at ${path}`,
  })
  await app.ready()
}

describe('accessibility audit', () => {
  let app
  before(async () => {
    const home = makeHome()
    writeDocuments(home, {
      // The cards are due today at 23:59: no popup may cover the pages audited.
      systemSettings: JSON.stringify(QUIET_REMINDERS),
      todoList: JSON.stringify([CARD, DAILY]),
      notes: JSON.stringify([NOTE]),
      plans: JSON.stringify([PLAN]),
      trash: JSON.stringify(TRASH),
    })
    app = await launchApp({ home })
    await app.ready()
  })
  after(() => app?.stop())

  for (const theme of ['light', 'dark']) {
    test(`every page in the ${theme} theme`, async () => {
      const findings = []
      for (const path of PAGES) {
        // The host keeps the documents; the page reads them again on reload.
        const settings = JSON.parse((await app.storage('systemSettings')) ?? '{}')
        writeDocuments(app.home, {
          systemSettings: JSON.stringify({ ...settings, appearance: theme }),
        })
        await reloadAt(app, path)
        await waitFor(
          () => app.session.execute((t) => document.documentElement.dataset.theme === t, theme),
          {
            timeout: 60000,
            message: `the ${theme} theme on ${path}`,
          },
        )
        for (const line of await audit(app)) findings.push(`${path}: ${line}`)
      }
      for (const [path, opener, shown, dialog = shown] of DIALOGS) {
        await reloadAt(app, path)
        if (typeof opener === 'function') await app.session.execute(opener)
        else await (await waitFor(() => app.session.find(opener), { message: opener })).click()
        await waitFor(() => app.session.execute((d) => !!document.querySelector(d), shown), {
          timeout: 60000,
          message: `${shown} on ${path}`,
        })
        for (const line of await audit(app, dialog)) findings.push(`${path} ${dialog}: ${line}`)
      }
      assert.deepEqual(findings, [])
    })
  }
})
