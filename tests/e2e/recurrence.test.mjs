// Recurring rules made and changed through the todo dialog in the real
// window, and the days they fall on as the dashboard's agenda shows them.
// The page's clock is moved to fixed dates; nothing waits for a day to pass.
import { test, describe } from 'node:test'
import assert from 'node:assert/strict'
import { launchApp, waitFor } from './lib/app.mjs'
import {
  agendaTitles,
  cardCss,
  clickText,
  createCard,
  pickWeekdays,
  reopenDashboard,
  seed,
  setField,
  setPageDate,
  stopApp,
  storedTodos,
  textOf,
} from './lib/todo.mjs'

// Pages cross-fade: until the pages left have gone, their cards are still
// in the document. The agenda is read once only the new dashboard is there.
async function expectAgenda(session, date, expected) {
  await setPageDate(session, date)
  await reopenDashboard(session)
  await waitFor(
    () =>
      session.execute(
        () =>
          document.querySelectorAll('.dashboard').length === 1 &&
          document.querySelector('.todo-page') === null,
      ),
    { message: 'only the new dashboard shown' },
  )
  let shown = null
  try {
    await waitFor(
      async () => {
        shown = await agendaTitles(session)
        return JSON.stringify(shown) === JSON.stringify(expected)
      },
      { message: `the agenda of ${date.join('-')}` },
    )
  } catch (error) {
    assert.deepEqual(shown, expected, `the agenda of ${date.join('-')}`)
    throw error
  }
}

async function storedCard(app, title) {
  return waitFor(
    async () => (await storedTodos(app)).find((card) => card.title === title) ?? null,
    { message: `the card ${title} stored` },
  )
}

// No reminder popup may cover the page: with the real clock in the hour before a
// card's time, one would come up before the page's clock is moved.
const SETTINGS = JSON.stringify({
  reminderTimes: [{ time: 3600, enabled: false }],
  remindAtDue: false,
})

describe('recurring rules from the dialog', () => {
  test('an every-2-days card and a last-day-of-month card are on the agenda on their days', async () => {
    const app = await launchApp()
    try {
      const { session } = app
      await seed(app, { systemSettings: SETTINGS, todoList: '[]' })
      // Thursday 30 January 2025: the every-2-days card counts from here.
      await setPageDate(session, [2025, 1, 30])
      await createCard(app, {
        title: '浇花',
        type: 'day',
        when: { time: '08:00:00', interval: 2 },
      })
      await createCard(app, {
        title: '交房租',
        type: 'month',
        when: { lastDay: true, time: '09:00:00' },
      })
      const water = await storedCard(app, '浇花')
      assert.equal(water.interval, 2)
      assert.equal(water.startDate, '2025-01-30')
      assert.equal((await storedCard(app, '交房租')).dayOfMonth, -1)
      assert.equal(await textOf(session, `${cardCss(water.id)} .todo-card__date`), '每2天 08:00:00')

      await expectAgenda(session, [2025, 1, 30], ['浇花'])
      await expectAgenda(session, [2025, 1, 31], ['交房租'])
      await expectAgenda(session, [2025, 2, 1], ['浇花'])
      await expectAgenda(session, [2025, 2, 27], ['浇花'])
      // 28 February 2025 is the month's last day, and an off day of the other.
      await expectAgenda(session, [2025, 2, 28], ['交房租'])
      await expectAgenda(session, [2025, 3, 1], ['浇花'])
      // 90 days after the start: both are due, in time order.
      await expectAgenda(session, [2025, 4, 30], ['浇花', '交房租'])
    } finally {
      await stopApp(app)
    }
  })

  test("an existing card's repeat, end date and reminder choice are changed in the dialog", async () => {
    const app = await launchApp()
    try {
      const { session } = app
      // Twelve hours from the real time: no due-time popup can cover the card meanwhile.
      const at = `${String((new Date().getHours() + 12) % 24).padStart(2, '0')}:00:00`
      const daily = {
        id: '1700000000010',
        title: '晨跑',
        datetime: at,
        type: 'day',
        tasks: [{ id: 't1', content: '跑3公里', completed: false }],
        icon: '⭐',
        bgColor: '#FFD6E7',
        occurrenceDate: '2025-04-28',
      }
      await seed(app, { systemSettings: SETTINGS, todoList: JSON.stringify([daily]) })
      // Monday 28 April 2025.
      await setPageDate(session, [2025, 4, 28])
      await (await session.find(`${cardCss(daily.id)} .todo-card__edit`)).click()
      await waitFor(
        () =>
          session.execute(
            () => document.querySelector('.todo-dialog__heading')?.textContent === '编辑待办事项',
          ),
        {
          message: 'the edit dialog',
        },
      )
      await (await session.find('#todo-dialog-type option[value="week"]')).click()
      await pickWeekdays(session, [1, 3, 5])
      await setField(session, '#todo-dialog-end', '2025-05-31')
      await setField(session, '#todo-dialog-reminder', 'none')
      await clickText(session, '.todo-dialog__confirm', '确认')
      await waitFor(async () => (await session.findAll('.todo-dialog__panel')).length === 0, {
        message: 'the dialog to close',
      })

      const changed = await waitFor(
        async () => {
          const card = (await storedTodos(app)).find((entry) => entry.id === daily.id)
          return card?.type === 'week' ? card : null
        },
        { message: 'the changed card stored' },
      )
      assert.deepEqual(
        {
          title: changed.title,
          datetime: changed.datetime,
          dayOfWeek: changed.dayOfWeek,
          weekdays: changed.weekdays,
          endDate: changed.endDate,
          reminder: changed.reminder,
          tasks: changed.tasks,
        },
        {
          title: '晨跑',
          datetime: at,
          dayOfWeek: 1,
          weekdays: [1, 3, 5],
          endDate: '2025-05-31',
          reminder: 'none',
          tasks: daily.tasks,
        },
      )
      // The card now sits in the weekly row and reads its new rule.
      await (await session.find('.todo-list__type[data-type="week"]')).click()
      await waitFor(
        async () =>
          (await textOf(session, `${cardCss(daily.id)} .todo-card__date`)) ===
          `周一、三、五 ${at} 至2025-05-31`,
        { message: 'the new rule on the card' },
      )

      await expectAgenda(session, [2025, 4, 30], ['晨跑'])
      await expectAgenda(session, [2025, 5, 1], [])
      await expectAgenda(session, [2025, 5, 30], ['晨跑'])
      // Past its end date.
      await expectAgenda(session, [2025, 6, 2], [])
    } finally {
      await stopApp(app)
    }
  })
})
