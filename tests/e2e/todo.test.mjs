// The todo page in the real window: cards created, edited, ticked and deleted
// through the UI, and what the `todoList` key holds afterwards; the stored
// order, the recurring bar, the dated groups, the timeline and an unreadable
// stored list.
import { test, describe, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { readdirSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import {
  QUIET_REMINDERS,
  documentsFolder,
  launchApp,
  makeHome,
  waitFor,
  writeDocuments,
} from './lib/app.mjs'
import {
  COLOR_PALETTE,
  ICON_PALETTE,
  KEY,
  cardCss,
  clickText,
  createCard,
  doubleClick,
  open,
  screenshot,
  seed,
  setField,
  stopApp,
  storedTodos,
  textOf,
  textsOf,
} from './lib/todo.mjs'

// The cards made here sit at fixed times of day; no popup may cover them.
const QUIET = JSON.stringify(QUIET_REMINDERS)

const DATED_EMPTY = '暂无待办事项，点击右上角"新增待办"添加'

// Control is pressed again to release it: the driver ignores the null key.
const SELECT_ALL = `${KEY.control}a${KEY.control}`

const titles = (cards) => cards.map((card) => card.title)

const storedCard = async (app, title) => (await storedTodos(app)).find((c) => c.title === title)

/** Waits until the stored card `title` passes `check`, and returns it. */
const waitForCard = (app, title, check, message) =>
  waitFor(
    async () => {
      const card = await storedCard(app, title)
      return card && check(card) ? card : false
    },
    { message },
  )

describe('todo cards through the UI', () => {
  let app
  before(async () => {
    const home = makeHome()
    writeDocuments(home, { systemSettings: QUIET })
    app = await launchApp({ home })
    await open(app)
  })
  after(() => stopApp(app))

  test('no stored cards: both empty states and nothing written', async () => {
    assert.equal(
      await textOf(app.session, '.todo-list__recurring-row .todo-list__empty'),
      '暂无待办',
    )
    assert.equal(await textOf(app.session, '.todo-list__empty--dated'), DATED_EMPTY)
    assert.equal(await app.storage('todoList'), null)
  })

  // The dialog's refusals (a blank title, a blank task) are its unit tests'.
  test('the dialog stores a "normal" card with the title mirrored into its first task', async () => {
    const { session } = app
    await clickText(session, '.todo-list__add', '新增待办')
    const title = await session.find('#todo-dialog-title')

    // The title is mirrored into the first task as it is typed.
    await title.type('写周报')
    const first = await session.find('.todo-dialog__task-input')
    await waitFor(async () => (await first.property('value')) === '写周报', {
      message: 'the title mirrored into the first task',
    })

    await clickText(session, '.todo-dialog__add-task', '添加任务')
    const rows = await session.findAll('.todo-dialog__task-input')
    await rows[1].type('整理数据')
    await setField(session, '.todo-dialog__datetime-input', '2030-05-20T09:30:00')
    const before = await session.execute(() => Date.now())
    await clickText(session, '.todo-dialog__confirm', '确认')
    await waitFor(async () => (await session.findAll('.todo-dialog__panel')).length === 0, {
      message: 'the dialog to close',
    })
    const after = await session.execute(() => Date.now())

    const cards = await storedTodos(app)
    assert.equal(cards.length, 1)
    const [card] = cards
    assert.deepEqual(Object.keys(card), [
      'id',
      'title',
      'datetime',
      'type',
      'tasks',
      'icon',
      'bgColor',
    ])
    assert.match(card.id, /^\d{13}$/)
    assert.ok(Number(card.id) >= before && Number(card.id) <= after, `id ${card.id}`)
    assert.equal(card.title, '写周报')
    assert.equal(card.datetime, '2030-05-20 09:30:00')
    assert.equal(card.type, 'normal')
    assert.deepEqual(
      card.tasks.map((task) => [Object.keys(task), task.content, task.completed]),
      [
        [['id', 'content', 'completed'], '写周报', false],
        [['id', 'content', 'completed'], '整理数据', false],
      ],
    )
    for (const task of card.tasks) assert.match(task.id, /^\d{13}[0-9a-z]{0,9}$/)
    assert.notEqual(card.tasks[0].id, card.tasks[1].id)
    assert.ok(ICON_PALETTE.includes(card.icon), card.icon)
    assert.ok(COLOR_PALETTE.includes(card.bgColor), card.bgColor)

    // Shown in its day's group and on the timeline.
    assert.deepEqual(await textsOf(session, '.todo-list__date'), ['2030-05-20'])
    assert.deepEqual(await textsOf(session, '.todo-timeline__item'), ['1. 写周报'])
    assert.equal(
      await textOf(session, `${cardCss(card.id)} .todo-card__date`),
      '2030-05-20 09:30:00',
    )
    await screenshot(session, '/tmp/todo-e2e-created.png')
  })

  test('recurring cards go to the front with their extra member; the bar shows them by type', async () => {
    const { session } = app
    await createCard(app, { title: '晨读', type: 'day', when: { time: '08:00:00' } })
    await createCard(app, {
      title: '周六复盘',
      type: 'week',
      when: { weekday: 6, time: '19:00:00' },
    })
    await createCard(app, {
      title: '周日采购',
      type: 'week',
      when: { weekday: 0, time: '10:00:00' },
    })
    await createCard(app, { title: '月底对账', type: 'month', when: { day: 31, time: '06:00:00' } })

    const cards = await storedTodos(app)
    assert.deepEqual(titles(cards), ['月底对账', '周日采购', '周六复盘', '晨读', '写周报'])
    const base = ['id', 'title', 'datetime', 'type', 'tasks', 'icon', 'bgColor']
    // The reminder checker adds the date of the current occurrence once, whenever its tick comes.
    const members = (card) => Object.keys(card).filter((key) => key !== 'occurrenceDate')
    assert.deepEqual(
      cards.slice(0, 4).map((card) => [members(card), card.type, card.datetime]),
      [
        [[...base, 'dayOfMonth'], 'month', '06:00:00'],
        [[...base, 'dayOfWeek'], 'week', '10:00:00'],
        [[...base, 'dayOfWeek'], 'week', '19:00:00'],
        [base, 'day', '08:00:00'],
      ],
    )
    assert.deepEqual([cards[0].dayOfMonth, cards[1].dayOfWeek, cards[2].dayOfWeek], [31, 0, 6])
    // With the default setting each first task mirrors its title.
    assert.deepEqual(
      cards.map((card) => card.tasks.map((task) => task.content)),
      [['月底对账'], ['周日采购'], ['周六复盘'], ['晨读'], ['写周报', '整理数据']],
    )

    const row = '.todo-list__recurring-row .todo-card'
    assert.deepEqual(await textsOf(session, `${row} .todo-card__date`), ['每日 08:00:00'])
    await clickText(session, '.todo-list__type', '每周待办')
    // Monday first: the Sunday card comes after the Saturday card.
    await waitFor(
      async () =>
        (await textsOf(session, `${row} .todo-card__title`)).join() === '周六复盘,周日采购',
      { message: 'the weekly row' },
    )
    assert.deepEqual(await textsOf(session, `${row} .todo-card__date`), [
      '周六 19:00:00',
      '周日 10:00:00',
    ])
    await clickText(session, '.todo-list__type', '每月待办')
    await waitFor(
      async () =>
        (await textsOf(session, `${row} .todo-card__date`)).join() === '每月31号 06:00:00',
      { message: 'the monthly row' },
    )

    // Collapsing hides the row; the button names the way back.
    await clickText(session, '.todo-list__collapse', '收起')
    await waitFor(
      async () => !(await (await session.find('.todo-list__recurring-row')).displayed()),
      {
        message: 'the row to hide',
      },
    )
    assert.equal(await textOf(session, '.todo-list__collapse'), '展开')
    await clickText(session, '.todo-list__collapse', '展开')
    await waitFor(async () => await (await session.find('.todo-list__recurring-row')).displayed(), {
      message: 'the row to show',
    })
    await clickText(session, '.todo-list__type', '每日待办')
  })

  test('editing a card: title, a task per keystroke, tick, add, empty task removed, date', async () => {
    const { session } = app
    const id = (await storedCard(app, '写周报')).id
    const card = cardCss(id)

    // Title: double click, type, Enter. The card keeps its place.
    await doubleClick(session, await session.find(`${card} .todo-card__title`))
    const titleInput = await waitFor(() => session.find(`${card} .todo-card__title-input`), {
      message: 'the title editor',
    })
    assert.equal(await titleInput.property('value'), '写周报')
    await titleInput.type(`${SELECT_ALL}${KEY.backspace}写月报${KEY.enter}`)
    await waitForCard(app, '写月报', () => true, 'the new title')
    assert.deepEqual(titles(await storedTodos(app)), [
      '月底对账',
      '周日采购',
      '周六复盘',
      '晨读',
      '写月报',
    ])
    assert.equal(await textOf(session, `${card} .todo-card__title`), '写月报')

    // Each keystroke in a task saves the whole list; writes still waiting are
    // merged into the newest, so the file ends with the last keystroke.
    // A task's text turns into a field when clicked.
    await (await session.findAll(`${card} .todo-card__task-field`))[1].click()
    await (await session.find(`${card} .todo-card__task-input`)).type('ABC')
    await waitForCard(app, '写月报', (c) => c.tasks[1].content === '整理数据ABC', 'the typed task')

    // Tick the first task.
    await (await session.findAll(`${card} .todo-card__task-check`))[0].click()
    await waitForCard(app, '写月报', (c) => c.tasks[0].completed === true, 'the tick')
    assert.equal((await storedCard(app, '写月报')).tasks[1].completed, false)

    // Add a task: the new row takes the focus, so typing goes into it.
    await clickText(session, `${card} .todo-card__add-task`, '+ 添加任务')
    let stored = await waitForCard(app, '写月报', (c) => c.tasks.length === 3, 'the new task')
    assert.equal(stored.tasks[2].content, '')
    assert.equal(stored.tasks[2].completed, false)
    assert.match(stored.tasks[2].id, /^\d{13}[0-9a-z]{0,9}$/)
    await waitFor(
      () =>
        session.execute(
          (selector) => document.activeElement === [...document.querySelectorAll(selector)].at(-1),
          `${card} .todo-card__task-input`,
        ),
      { message: 'the focus in the new task' },
    )
    await (
      await session.find(`${card} .todo-card__task:last-child .todo-card__task-input`)
    ).type('发邮件')
    await waitForCard(app, '写月报', (c) => c.tasks[2].content === '发邮件', 'the typed task')

    // Emptying a task and leaving the field removes it.
    await (await session.findAll(`${card} .todo-card__task-field`))[1].click()
    await (await session.find(`${card} .todo-card__task-input`)).type(
      `${SELECT_ALL}${KEY.backspace}`,
    )
    await waitForCard(app, '写月报', (c) => c.tasks[1].content === '', 'the emptied task')
    await (await session.find('.todo-list__heading')).click()
    stored = await waitForCard(app, '写月报', (c) => c.tasks.length === 2, 'the task removed')
    assert.deepEqual(
      stored.tasks.map((task) => [task.content, task.completed]),
      [
        ['写周报', true],
        ['发邮件', false],
      ],
    )
    assert.equal(stored.datetime, '2030-05-20 09:30:00', 'title and task edits keep the date')

    // A press outside the date editor cancels it.
    await (await session.find(`${card} .todo-card__date`)).click()
    await setField(session, `${card} .todo-card__date-input`, '2031-01-01T00:00:00')
    await (await session.find('.todo-list__heading')).click()
    await waitFor(
      async () => (await session.findAll(`${card} .todo-card__date-editor`)).length === 0,
      {
        message: 'the editor to close',
      },
    )
    assert.equal((await storedCard(app, '写月报')).datetime, '2030-05-20 09:30:00')

    // ✓ stores the new date and re-sorts the list latest first, cards
    // without an instant after the dated ones.
    await (await session.find(`${card} .todo-card__date`)).click()
    await setField(session, `${card} .todo-card__date-input`, '2031-02-03T04:05:06')
    await (await session.find(`${card} .todo-card__date-confirm`)).click()
    await waitForCard(app, '写月报', (c) => c.datetime === '2031-02-03 04:05:06', 'the new date')
    assert.deepEqual(titles(await storedTodos(app)), [
      '写月报',
      '月底对账',
      '周日采购',
      '周六复盘',
      '晨读',
    ])
    assert.deepEqual(await textsOf(session, '.todo-list__date'), ['2031-02-03'])
  })

  test('deleting asks "确认删除" first: 取消 keeps the card, 确认 removes it', async () => {
    const { session } = app
    const id = (await storedCard(app, '晨读')).id
    const card = cardCss(id)
    await (await session.find(`${card} .todo-card__delete`)).click()
    assert.equal(await textOf(session, `${card} .confirm-dialog__title`), '确认删除')
    assert.equal(
      await textOf(session, `${card} .confirm-dialog__message`),
      '确定要删除这个待办事项吗？删除后可在回收站中恢复（保留30天）。',
    )
    await screenshot(session, '/tmp/todo-e2e-confirm.png')
    await (await session.find(`${card} .confirm-dialog__cancel`)).click()
    await waitFor(async () => (await session.findAll(`${card} .confirm-dialog`)).length === 0, {
      message: 'the question to close',
    })
    assert.ok(await storedCard(app, '晨读'), 'cancel keeps the card')

    await (await session.find(`${card} .todo-card__delete`)).click()
    await (await session.find(`${card} .confirm-dialog__confirm`)).click()
    await waitFor(async () => !(await storedCard(app, '晨读')), { message: 'the card deleted' })
    assert.deepEqual(titles(await storedTodos(app)), ['写月报', '月底对账', '周日采购', '周六复盘'])
    assert.equal(await textOf(session, '.todo-list__recurring-row .todo-list__empty'), '暂无待办')
  })
})

const card = (id, title, type, datetime, tasks, extra = {}) => ({
  id,
  title,
  datetime,
  type,
  tasks: tasks.map(([content, completed], n) => ({ id: `${id}t${n}`, content, completed })),
  icon: '⭐',
  bgColor: '#FFD6E7',
  ...extra,
})

describe('stored cards: load order, dated groups, timeline, unreadable text', () => {
  let app
  before(async () => {
    app = await launchApp()
  })
  after(() => stopApp(app))

  test('opening the page shows the cards earliest first and writes nothing; groups in both views', async () => {
    const { session } = app
    // Recurring cards carry their occurrence, so the reminder checker has nothing to stamp.
    const stored = [
      card('1', '三月上午', 'normal', '2025-03-01 10:00:00', [['a', false]]),
      card('2', '每日', 'day', '09:00:00', [['b', false]], { occurrenceDate: '2025-03-01' }),
      card('3', '二月底', 'normal', '2025-02-28 18:00:00', [['c', true]]),
      card('4', '三月清早', 'normal', '2025-03-01 08:00:00', [['d', false]]),
      card('5', '每周三', 'week', '09:30:00', [], { dayOfWeek: 3, occurrenceDate: '2025-02-26' }),
    ]
    await seed(app, { systemSettings: QUIET, todoList: JSON.stringify(stored) })
    await waitFor(async () => (await textsOf(session, '.todo-list__date')).length === 2, {
      message: 'the dated groups',
    })
    assert.equal(await app.storage('todoList'), JSON.stringify(stored), 'opening writes nothing')

    // The list shows every dated card by day; the timeline hides the day
    // whose only card is finished until asked to show it.
    assert.deepEqual(await textsOf(session, '.todo-list__date'), ['2025-02-28', '2025-03-01'])
    assert.deepEqual(
      await textsOf(session, '.todo-list__group[data-date="2025-03-01"] .todo-card__title'),
      ['三月清早', '三月上午'],
    )
    assert.deepEqual(await textsOf(session, '.todo-timeline__date'), ['2025-03-01'])
    assert.deepEqual(await textsOf(session, '.todo-timeline__item'), ['1. 三月清早', '2. 三月上午'])
    await clickText(session, '.todo-timeline__toggle', '已隐藏已完成')
    await waitFor(async () => (await textsOf(session, '.todo-timeline__date')).length === 2, {
      message: 'finished cards shown',
    })
    assert.deepEqual(await textsOf(session, '.todo-timeline__date'), ['2025-02-28', '2025-03-01'])
    assert.equal(await textOf(session, '.todo-timeline__toggle'), '不隐藏已完成')
    await clickText(session, '.todo-timeline__toggle', '不隐藏已完成')
    await waitFor(async () => (await textsOf(session, '.todo-timeline__date')).length === 1, {
      message: 'finished cards hidden again',
    })

    // Selecting a day names it in the list's title and scrolls its group
    // to 20 px below the top of the list (as far as the list can scroll).
    await (await session.find('.todo-timeline__group[data-date="2025-03-01"]')).click()
    assert.equal(await textOf(session, '.todo-list__heading'), '待办事项详情 - 2025-03-01')
    const group = '.todo-list__group[data-date="2025-03-01"]'
    assert.ok(
      await session.execute(
        (g) => document.querySelector(g).matches('.todo-list__group--selected'),
        group,
      ),
    )
    await waitFor(
      () =>
        session.execute((g) => {
          const area = document.querySelector('.todo-list__body')
          const top =
            document.querySelector(g).getBoundingClientRect().top - area.getBoundingClientRect().top
          const atBottom = area.scrollTop >= area.scrollHeight - area.clientHeight - 1
          return area.scrollTop > 0 && (Math.abs(top - 20) <= 2 || atBottom)
        }, group),
      { message: 'the list scrolled to 2025-03-01' },
    )
    await screenshot(session, '/tmp/todo-e2e-selected.png')
  })

  for (const [name, text] of [
    ['text that is no JSON', '[{"id":"1","title":"半截'],
    ['JSON that is no list', '{"id":"1","title":"不是列表"}'],
  ]) {
    test(`unreadable todoList (${name}): no cards; the text is kept before the first write`, async () => {
      const { session } = app
      await seed(app, { systemSettings: QUIET, todoList: text })
      assert.equal((await session.findAll('.todo-card')).length, 0)
      assert.equal(await textOf(session, '.todo-list__empty--dated'), DATED_EMPTY)
      assert.equal(await textOf(session, '.todo-list__recurring-row .todo-list__empty'), '暂无待办')
      assert.equal(await app.storage('todoList'), text, 'opening the page writes nothing')
      const keptAside = () =>
        readdirSync(documentsFolder(app.home)).filter((name) =>
          /^todoList\.unreadable-.+\.json$/.test(name),
        )
      const before = keptAside()

      await createCard(app, { title: '新卡片', when: { datetime: '2030-01-01T08:00:00' } })
      // The copy is made before the write; both reach the disk a moment after the click.
      await waitFor(
        async () => {
          const cards = await storedTodos(app)
          return Array.isArray(cards) && titles(cards).join() === '新卡片'
        },
        { message: 'the new card stored' },
      )
      const kept = keptAside().filter((name) => !before.includes(name))
      assert.equal(kept.length, 1, String(kept))
      assert.equal(readFileSync(join(documentsFolder(app.home), kept[0]), 'utf8'), text)
    })
  }
})
