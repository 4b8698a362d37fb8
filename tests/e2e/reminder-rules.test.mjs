// The rules of reminders in the real window: a card made inside its lead
// window reminds at once, with the time really left; one occurrence reminds
// once across page changes, edits, reloads and a restart; "稍后提醒" raises
// it again (its stored instant is moved into the past to skip the ten
// minutes); a card whose tasks are all ticked off stays quiet; the reminder
// at the due moment comes at that moment, not before.
import { test, describe } from 'node:test'
import { execFileSync } from 'node:child_process'
import assert from 'node:assert/strict'
import { launchApp, makeHome, waitFor, x11, isAlive, writeDocuments } from './lib/app.mjs'
import {
  KEY,
  afterTicks,
  cardCss,
  clickText,
  countTicks,
  createCard,
  doubleClick,
  dueAhead,
  open,
  popupShown,
  pressPopupButton,
  textOf,
  seed,
  stopApp,
  storedTodos,
  watchReminders,
  reminderState,
} from './lib/todo.mjs'

const SELECT_ALL = `${KEY.control}a${KEY.control}`
const LEAD_S = 300
// Far enough ahead that the whole road, a restart included, ends before it.
const DUE_IN_MS = 180_000

const secondsIn = (desc) => {
  const match = /^还有(?:(\d+)分钟)?(\d+)秒到期$/.exec(desc ?? '')
  assert.ok(match, `a remaining time: ${desc}`)
  return Number(match[1] ?? 0) * 60 + Number(match[2])
}

const storedJson = async (app, key) => JSON.parse((await app.storage(key)) ?? 'null')

/** The app's main window: the largest of its visible windows (a tooltip may be up too). */
function mainWindowOf(pid) {
  const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(pid)], {
    encoding: 'utf8',
  })
    .split('\n')
    .filter(Boolean)
  const area = (id) => {
    const geometry = execFileSync('xdotool', ['getwindowgeometry', id], { encoding: 'utf8' })
    const [, w, h] = /Geometry: (\d+)x(\d+)/.exec(geometry) ?? [0, 0, 0]
    return Number(w) * Number(h)
  }
  return ids.sort((a, b) => area(b) - area(a))[0]
}

/** Closes the window the way a user does and waits for the process to end. */
async function closeApp(app) {
  await app.window()
  x11('close', mainWindowOf(app.pid))
  await waitFor(() => !isAlive(app.pid), { timeout: 60000, message: 'the app to exit' })
  await app.stop()
}

describe('never missed, never twice, snooze', () => {
  test('a card made inside its lead window reminds at once and once only; 稍后提醒 raises it again', async () => {
    const home = makeHome()
    let app
    try {
      app = await launchApp({ home, ownsHome: false })
      const { session } = app
      await seed(app, {
        systemSettings: JSON.stringify({ reminderTimes: [{ time: LEAD_S, enabled: true }] }),
      })
      await watchReminders(session)
      await countTicks(session)

      // Made 3 minutes ahead with a 5-minute lead: its moment has passed.
      const due = await dueAhead(session, DUE_IN_MS)
      const createdAt = await session.execute(() => Date.now())
      await createCard(app, { title: '交方案', when: { datetime: due.field } })
      const first = await waitFor(async () => (await reminderState(session)).popups[0], {
        message: 'the reminder at the first tick',
      })
      assert.equal(first.title, '交方案')
      const left = secondsIn(first.desc)
      assert.ok(left <= (due.ms - createdAt) / 1000 && left > 60, first.desc)
      // Right after the card was made, not at its due moment 3 minutes on; a
      // loaded machine may take many seconds to go through the dialog.
      assert.ok(first.at - createdAt < 60000, 'raised right after the card was made')
      const [card] = await storedTodos(app)

      // 稍后提醒 closes it and keeps a snooze ten minutes ahead.
      assert.equal(await textOf(session, '.reminder-modal__snooze'), '稍后提醒')
      const pressedFrom = await session.execute(() => Date.now())
      await pressPopupButton(session, '.reminder-modal__snooze')
      const [snooze] = await waitFor(() => storedJson(app, 'reminderSnoozes'), {
        message: 'the snooze stored',
      })
      const pressedBy = await session.execute(() => Date.now())
      assert.equal(snooze.id, `${card.id}@${due.stored}-${LEAD_S}`)
      // Ten minutes from the press, whenever between these two readings it landed.
      assert.ok(
        snooze.until >= pressedFrom + 600_000 && snooze.until <= pressedBy + 600_000,
        `until ${snooze.until - pressedFrom} ms after the first reading`,
      )

      // Other pages and back, and a title
      // edit: the same occurrence, so no second reminder.
      await clickText(session, '.top-navbar__link', '首页')
      await waitFor(() => session.execute(() => location.pathname === '/'), { message: 'home' })
      await clickText(session, '.top-navbar__link', '待办')
      await waitFor(() => session.execute(() => location.pathname === '/todo'), { message: 'todo' })
      await doubleClick(session, await session.find(`${cardCss(card.id)} .todo-card__title`))
      const titleInput = await waitFor(
        () => session.find(`${cardCss(card.id)} .todo-card__title-input`),
        { message: 'the title editor' },
      )
      await titleInput.type(`${SELECT_ALL}${KEY.backspace}交终稿${KEY.enter}`)
      await waitFor(async () => (await storedTodos(app))[0].title === '交终稿', {
        message: 'the new title',
      })
      await afterTicks(session, 3)
      assert.equal((await reminderState(session)).popups.length, 1, 'no second reminder')

      // The snooze survives a reload and raises the reminder again when its
      // time comes, with the time really left and the card's new title.
      const snoozes = JSON.parse(await app.storage('reminderSnoozes'))
      snoozes[0].until = Date.now() - 1000
      writeDocuments(app.home, { reminderSnoozes: JSON.stringify(snoozes) })
      await open(app)
      const again = await waitFor(() => popupShown(session), { message: 'the snoozed reminder' })
      assert.equal(again.title, '交终稿')
      assert.ok(secondsIn(again.desc) < left, again.desc)
      await waitFor(async () => (await storedJson(app, 'reminderSnoozes'))?.length === 0, {
        message: 'the raised snooze removed',
      })
      await pressPopupButton(session, '.reminder-modal__ok')

      // A restart inside the lead window: nothing is raised again.
      await closeApp(app)
      app = await launchApp({ home, ownsHome: false })
      await countTicks(app.session)
      await afterTicks(app.session, 3)
      assert.equal(await popupShown(app.session), null, 'no reminder after the restart')
      const log = await storedJson(app, 'reminderLog')
      assert.deepEqual(
        log.map((entry) => entry.id),
        [snooze.id],
      )
      assert.ok((await app.session.execute(() => Date.now())) < due.ms, 'still before the due time')
    } finally {
      await stopApp(app)
      await home.dispose()
    }
  })
})

describe('finished cards stay quiet', () => {
  test('a card with every task ticked raises nothing while an open one reminds; the switch turns it back on', async () => {
    const app = await launchApp()
    try {
      const { session } = app
      const due = await dueAhead(session, DUE_IN_MS)
      const task = (id, completed) => ({ id, content: `任务${id}`, completed })
      const cardOf = (id, title, tasks) => ({
        id,
        title,
        datetime: due.stored,
        type: 'normal',
        tasks,
        icon: '⭐',
        bgColor: '#FFD6E7',
      })
      await seed(
        app,
        {
          systemSettings: JSON.stringify({ reminderTimes: [{ time: LEAD_S, enabled: true }] }),
          todoList: JSON.stringify([
            cardOf('1700000000001', '已完成', [task('a', true), task('b', true)]),
            cardOf('1700000000002', '未完成', [task('c', true), task('d', false)]),
          ]),
        },
        'vesk://localhost/system-settings',
        '.settings-page',
      )
      await watchReminders(session)
      await countTicks(session)
      const shown = await waitFor(() => popupShown(session), { message: 'the open card' })
      assert.equal(shown.title, '未完成')
      await pressPopupButton(session, '.reminder-modal__ok')
      await afterTicks(session, 3)
      assert.equal(await popupShown(session), null, 'the finished card stays quiet')

      // Switched off on the settings page, the finished card reminds too.
      const box = await session.find('[data-field="muteFinishedTodos"]')
      assert.equal(await box.property('checked'), true)
      await box.click()
      const late = await waitFor(() => popupShown(session), { message: 'the finished card' })
      assert.equal(late.title, '已完成')
      await waitFor(
        async () => (await storedJson(app, 'systemSettings')).muteFinishedTodos === false,
        { message: 'the switch stored' },
      )
    } finally {
      await stopApp(app)
    }
  })
})

describe('the due moment', () => {
  test('a card reminds at its due moment, not before, saying 已到期, once', async () => {
    const app = await launchApp()
    try {
      const { session } = app
      // Far enough ahead that seeding ends before it on a busy machine.
      const due = await dueAhead(session, 60_000)
      const id = '1700000000009'
      await seed(app, {
        // The lead time switched off: only the due moment (到期时提醒 is on by default).
        systemSettings: JSON.stringify({ reminderTimes: [{ time: 3600, enabled: false }] }),
        todoList: JSON.stringify([
          {
            id,
            title: '打电话',
            datetime: due.stored,
            type: 'normal',
            tasks: [],
            icon: '⭐',
            bgColor: '#FFD6E7',
          },
        ]),
      })
      await watchReminders(session)
      const watchedAt = await session.execute(() => Date.now())
      assert.ok(watchedAt < due.ms, 'watching before the due moment')
      const popup = await waitFor(async () => (await reminderState(session)).popups[0], {
        timeout: 180_000,
        message: 'the reminder at the due moment',
      })
      assert.equal(popup.title, '打电话')
      assert.equal(popup.desc, '已到期')
      assert.ok(popup.at >= due.ms, `popup ${popup.at - due.ms} ms after the due moment`)
      await pressPopupButton(session, '.reminder-modal__ok')
      await countTicks(session)
      await afterTicks(session, 3)
      assert.equal((await reminderState(session)).popups.length, 1, 'raised once')
      assert.deepEqual(
        (await storedJson(app, 'reminderLog')).map((entry) => entry.id),
        [`${id}@${due.stored}-0`],
      )
    } finally {
      await stopApp(app)
    }
  })
})
