// The dashboard in the real window: the clock on its configured background,
// the note search handing over to the notes page, ticking today's tasks, and
// an unreadable stored todo list that is left as it is.
import { test, describe, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { readdirSync, writeFileSync } from 'node:fs'
import { documentsFolder, launchApp, waitFor, writeDocuments } from './lib/app.mjs'
import { recordToasts, recordedToasts, waitForToast } from './lib/toasts.mjs'

const HOME = 'vesk://localhost/'

const SETTINGS = {
  clockBackground: 'rgb(10, 20, 30)',
  // No reminder popup may cover the page while the test runs.
  reminderTimes: [{ time: 3600, enabled: false }],
  remindAtDue: false,
}

const note = (id, title, content, createdAt) => ({
  id,
  createdAt,
  updatedAt: createdAt,
  title,
  content,
  tags: [],
})

const NOTES = [
  note('note-1', '项目计划', '甲'.repeat(51), 1000),
  note('note-2', '周报', '本周项目进度', 2000),
  note('note-3', '杂记', 'nothing here', 3000),
  ...[4, 5, 6, 7].map((n) => note(`note-${n}`, `项目 ${n}`, '', n * 1000)),
]

const DAILY = {
  id: '1700000000000',
  title: '每日任务',
  datetime: '08:00:00',
  type: 'day',
  tasks: [
    { id: 't1', content: '晨跑', completed: true },
    { id: 't2', content: '读书', completed: false },
  ],
  icon: '⭐',
  bgColor: '#FFD6E7',
}

const EVENING = {
  id: '1700000000001',
  title: '晚间',
  datetime: '21:00:00',
  type: 'day',
  tasks: [
    { id: 'e1', content: '复盘', completed: false },
    { id: 'e2', content: '写日记', completed: false },
  ],
  icon: '📝',
  bgColor: '#B5EAD7',
}

/** A weekly card due tomorrow: stored, but not on today's agenda. */
const tomorrowCard = (weekday) => ({
  id: '1700000000002',
  title: '明天',
  datetime: '09:00:00',
  type: 'week',
  dayOfWeek: (weekday + 1) % 7,
  tasks: [{ id: 'w1', content: '不应出现', completed: false }],
  icon: '📌',
  bgColor: '#C7CEEA',
})

/** Replaces the stored data and reloads, so the store loads it at start-up. */
async function seed(app, entries) {
  writeDocuments(app.home, entries, { replace: true })
  await app.session.navigate(HOME)
  await app.ready()
}

/** Opens the dashboard from the navigation bar, as a user does. */
async function goHome(app) {
  await (await app.session.find('.top-navbar a[href="/"]')).click()
  await waitFor(
    () =>
      app.session.execute(
        () => location.pathname === '/' && document.querySelector('.dashboard') !== null,
      ),
    { message: 'the dashboard' },
  )
}

const text = async (session, css) => (await (await session.find(css)).text()).trim()

const clockState = (session) =>
  session.execute(() => ({
    time: document.querySelector('.dashboard-clock__time')?.textContent,
    date: document.querySelector('.dashboard-clock__date')?.textContent,
    background: getComputedStyle(document.querySelector('.dashboard-clock')).backgroundColor,
  }))

/** The local date and weekday the page sees now, as the clock should show them. */
const pageToday = (session) =>
  session.execute(() => {
    const d = new Date()
    const pad = (n) => String(n).padStart(2, '0')
    const names = ['星期日', '星期一', '星期二', '星期三', '星期四', '星期五', '星期六']
    return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())} ${names[d.getDay()]}`
  })

/** With VESK_E2E_SCREENSHOTS set, saves /tmp/<name>.png to look at by hand. */
async function saveScreenshot(app, name) {
  if (!process.env.VESK_E2E_SCREENSHOTS) return
  // Wait for the page to paint its latest state first.
  await app.session.executeAsync(
    () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))),
  )
  writeFileSync(`/tmp/${name}.png`, Buffer.from(await app.session.screenshot(), 'base64'))
}

describe('dashboard', () => {
  let app
  before(async () => {
    app = await launchApp()
    const weekday = await app.session.execute(() => new Date().getDay())
    await seed(app, {
      systemSettings: JSON.stringify(SETTINGS),
      notes: JSON.stringify(NOTES),
      todoList: JSON.stringify([EVENING, tomorrowCard(weekday), DAILY]),
    })
  })
  after(() => app?.stop())

  test('the clock ticks on the stored background', async () => {
    const first = await clockState(app.session)
    assert.match(first.time, /^\d{2}:\d{2}:\d{2}$/)
    assert.equal(first.background, 'rgb(10, 20, 30)')
    const next = await waitFor(
      async () => {
        const state = await clockState(app.session)
        return state.time !== first.time && state
      },
      { timeout: 60000, message: 'the clock to tick' },
    )
    assert.match(next.time, /^\d{2}:\d{2}:\d{2}$/)
    const today = await pageToday(app.session)
    // A tick across midnight between the two readings would change both.
    assert.ok([first.date, next.date].includes(today), `${next.date} vs ${today}`)
    // The box has a fixed height and the time a fixed width (their sizes are
    // contained): both lines fit in it, inside its padding, and nothing is
    // clipped either way.
    const fit = await app.session.execute(() => {
      const box = document.querySelector('.dashboard-clock').getBoundingClientRect()
      return ['.dashboard-clock__time', '.dashboard-clock__date'].map((css) => {
        const line = document.querySelector(css)
        const rect = line.getBoundingClientRect()
        return {
          inside: rect.top >= box.top + 19 && rect.bottom <= box.bottom - 19,
          unclipped:
            line.scrollHeight <= line.clientHeight + 1 && line.scrollWidth <= line.clientWidth + 1,
        }
      })
    })
    assert.deepEqual(fit, [
      { inside: true, unclipped: true },
      { inside: true, unclipped: true },
    ])
    await saveScreenshot(app, 'dashboard-home')
  })

  test('search drops down, opens the note over the notes page and the note is highlighted there', async () => {
    const input = await app.session.find('.note-search__input')
    await input.type('项目')
    await waitFor(async () => (await input.property('value')) === '项目', {
      message: 'the typed text',
    })
    const rows = await waitFor(
      async () => {
        const found = await app.session.findAll('.note-search__result')
        return found.length === 5 && found
      },
      { message: 'five results' },
    )
    const ids = await app.session.execute(() =>
      [...document.querySelectorAll('.note-search__result')].map((r) => r.dataset.noteId),
    )
    // Titles starting with the text first (the one search's order).
    assert.deepEqual(ids, ['note-1', 'note-4', 'note-5', 'note-6', 'note-7'])
    const excerpt = await (await app.session.find('.note-search__excerpt')).property('textContent')
    assert.equal(excerpt.trim(), `${'甲'.repeat(50)}...`)
    assert.equal(await text(app.session, '.note-search__all'), '查看更多结果...')
    await saveScreenshot(app, 'dashboard-search')

    await rows[1].click()
    // The highlight lasts 3 s: watch for it in the page, frame by frame,
    // rather than through round trips that a busy machine makes slow. The
    // innermost highlighted element must be the chosen note's card alone.
    const highlighted = await app.session.executeAsync(async () => {
      const deadline = Date.now() + 60000
      while (Date.now() < deadline) {
        const marked = [...document.querySelectorAll('body *')].filter((el) => {
          const style = getComputedStyle(el)
          return style.borderTopColor === 'rgb(91, 127, 255)' && style.borderTopWidth === '2px'
        })
        const text = marked
          .filter((el) => !marked.some((other) => other !== el && el.contains(other)))
          .map((el) => el.textContent)
          .join('|')
        if (text && document.querySelector('.notes-page')) return text
        await new Promise((res) => requestAnimationFrame(res))
      }
      return null
    })
    assert.match(highlighted.value ?? 'nothing highlighted', /项目 4/)
    assert.doesNotMatch(highlighted.value, /项目计划|周报/)
    await waitFor(
      async () =>
        (await app.session.url()) ===
        `${HOME}notes?q=${encodeURIComponent('项目')}&noteId=note-4&view=1`,
      { message: 'the notes page with q and noteId' },
    )
    // The viewer is loaded on its first use.
    const viewed = await waitFor(() => app.session.find('.note-detail__title'), {
      message: 'the note viewer',
    })
    assert.equal((await viewed.property('textContent')).trim(), '项目 4')

    // The notes page takes over the text and highlights the chosen note.
    const handedOver = await waitFor(
      () =>
        app.session.execute(
          () => document.querySelector('input[placeholder="搜索笔记..."]')?.value,
        ),
      { message: 'the notes page search box' },
    )
    assert.equal(handedOver, '项目')
    await saveScreenshot(app, 'dashboard-notes-handover')
    await app.session.pressKeys('\uE00C')
    await waitFor(async () => (await app.session.findAll('.note-detail__title')).length === 0, {
      message: 'the viewer to close',
    })

    // Back home the search starts empty; " 更多 " with a blank text opens the page without a query.
    await goHome(app)
    assert.equal(await (await app.session.find('.note-search__input')).property('value'), '')
    await (await app.session.find('.note-search__input')).type('  ')
    assert.equal((await app.session.findAll('.note-search__dropdown')).length, 0)
    await (await app.session.find('.note-search__more')).click()
    await waitFor(async () => (await app.session.url()) === `${HOME}notes`, {
      message: 'the notes page without a query',
    })
  })

  test('ticking a task saves the whole list, says so, and the todo page shows it done', async () => {
    await goHome(app)
    const cardIds = await app.session.execute(() =>
      [...document.querySelectorAll('.today .todo-card')].map((c) => c.dataset.id),
    )
    assert.deepEqual(cardIds, [DAILY.id, EVENING.id], 'agenda order, tomorrow’s card left out')
    assert.equal(await text(app.session, '.today__summary'), '今日任务完成情况：1/4 (25%)')
    const storedBefore = JSON.parse(await app.storage('todoList'))

    // The message hides itself after a few seconds: recorded as it appears.
    await recordToasts(app, '.dashboard__feedback')
    const task = await app.session.find(`[data-task-id="e2"] .todo-card__task-text`)
    await task.click()
    const stored = await waitFor(
      async () => {
        const list = JSON.parse(await app.storage('todoList'))
        return list[0].tasks[1].completed === true && list
      },
      { message: 'the tick to be stored' },
    )
    // The whole list in its stored order, only that one task changed.
    storedBefore[0].tasks[1].completed = true
    assert.deepEqual(stored, storedBefore)

    const message = await waitForToast(app, /已完成/, 'the completion message')
    assert.equal(message.replace(/\s+/g, ' ').trim(), '✓ 任务"写日记"已完成！')
    assert.equal(await text(app.session, '.today__summary'), '今日任务完成情况：2/4 (50%)')
    await saveScreenshot(app, 'dashboard-ticked')
    await waitFor(async () => (await app.session.findAll('.dashboard__feedback')).length === 0, {
      timeout: 60000,
      message: 'the message to hide itself',
    })

    // Unticking is stored too, and says nothing.
    await recordToasts(app, '.dashboard__feedback')
    await (await app.session.find(`[data-task-id="t1"] .todo-card__task-check`)).click()
    await waitFor(
      async () => {
        const list = JSON.parse(await app.storage('todoList'))
        return list[2].tasks[0].completed === false
      },
      { message: 'the untick to be stored' },
    )
    assert.deepEqual(await recordedToasts(app), [])

    // " 查看全部 " leads to the todo page, where the ticked task is done.
    await (await app.session.find('.today__all')).click()
    await waitFor(async () => (await app.session.url()) === `${HOME}todo`, {
      message: '/todo',
    })
    const checked = await waitFor(
      () =>
        app.session.execute(
          (id) =>
            document.querySelector(
              `.todo-card[data-id="${id}"] [data-task-id="e2"] input[type="checkbox"]`,
            )?.checked,
          EVENING.id,
        ),
      { message: 'the task on the todo page' },
    )
    assert.equal(checked, true)
  })

  test('an unreadable todo list: empty agenda, clock and search work, the text stays', async () => {
    const broken = '[{"id":"1","title":'
    writeDocuments(app.home, { todoList: broken })
    await app.session.navigate(HOME)
    await app.ready()
    await goHome(app)
    assert.equal(await text(app.session, '.today__empty-text'), '今天暂无待办事项')
    assert.equal(await text(app.session, '.today__add'), '前往添加')
    await saveScreenshot(app, 'dashboard-empty')
    const first = await clockState(app.session)
    await waitFor(async () => (await clockState(app.session)).time !== first.time, {
      timeout: 60000,
      message: 'the clock to tick',
    })
    await (await app.session.find('.note-search__input')).type('周报')
    await waitFor(async () => (await app.session.findAll('.note-search__result')).length === 1, {
      message: 'one result',
    })
    // No copy aside either: nothing tried to write over the text.
    assert.deepEqual(
      readdirSync(documentsFolder(app.home)).filter((name) => name.startsWith('todoList')),
      ['todoList.json'],
    )
    assert.equal(await app.storage('todoList'), broken)
  })
})
