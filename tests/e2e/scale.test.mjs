// Years of cards in the real window: with 5,000 stored cards the todo page
// draws only what is in and near the view, yet every group can be reached
// and a card far down the list can still be edited and deleted.
import assert from 'node:assert/strict'
import { after, before, describe, it } from 'node:test'
import { launchApp, waitFor } from './lib/app.mjs'
import { cardCss, seed, stopApp, storedTodos } from './lib/todo.mjs'

const CARD_COUNT = 5000
const CARDS_A_DAY = 5

// ASCII only, so 5,000 cards stay well inside the engine's storage quota.
function makeCards() {
  const start = Date.UTC(2024, 0, 1)
  return Array.from({ length: CARD_COUNT }, (_, i) => {
    const day = new Date(start + Math.floor(i / CARDS_A_DAY) * 86400000)
    const date = day.toISOString().slice(0, 10)
    const hour = String(8 + (i % CARDS_A_DAY)).padStart(2, '0')
    return {
      id: String(1700000000000 + i),
      title: `Card ${i}`,
      datetime: `${date} ${hour}:00:00`,
      type: 'normal',
      tasks: [
        { id: `t${i}a`, content: `first ${i}`, completed: false },
        { id: `t${i}b`, content: `second ${i}`, completed: i % 2 === 0 },
      ],
      icon: '⭐',
      bgColor: '#FFD6E7',
    }
  })
}

const cards = makeCards()
const firstDate = cards[0].datetime.slice(0, 10)
const lastDate = cards.at(-1).datetime.slice(0, 10)
const farCard = cards.at(-2)

describe('todo page with 5,000 cards', { timeout: 600000 }, () => {
  let app

  before(async () => {
    app = await launchApp()
    await seed(app, { todoList: JSON.stringify(cards) }, undefined, '.todo-list__group')
  })

  after(() => stopApp(app))

  const drawnDates = () =>
    app.session.execute(() =>
      [...document.querySelectorAll('.todo-list__group')].map((g) => g.dataset.date),
    )

  it('shows the first group at once and draws only a few cards', async () => {
    const dates = await waitFor(
      async () => {
        const shown = await drawnDates()
        return shown.includes(firstDate) && shown
      },
      { timeout: 60000, message: 'the first group' },
    )
    assert.ok(dates.length < 20, `${dates.length} groups drawn`)
    const drawnCards = await app.session.execute(
      () => document.querySelectorAll('.todo-list .todo-card').length,
    )
    assert.ok(drawnCards > 0 && drawnCards < 150, `${drawnCards} cards drawn`)
    // Task texts are text, not fields, until one is edited.
    assert.equal(
      await app.session.execute(() => document.querySelectorAll('.todo-card__task-input').length),
      0,
    )
  })

  it('shows the last group after scrolling to the end', async () => {
    await app.session.execute(() => {
      const body = document.querySelector('.todo-list__body')
      body.scrollTop = body.scrollHeight
    })
    await waitFor(async () => (await drawnDates()).includes(lastDate), {
      timeout: 60000,
      message: 'the last group',
    })
    assert.ok(!(await drawnDates()).includes(firstDate), 'the first group is no longer drawn')
  })

  it('edits a task of a card far down and deletes the card', async () => {
    const { session } = app
    const card = cardCss(farCard.id)
    const field = await waitFor(() => session.find(`${card} .todo-card__task-field`), {
      timeout: 60000,
      message: 'the far card',
    })
    await field.click()
    const input = await waitFor(() => session.find(`${card} .todo-card__task-input`), {
      timeout: 60000,
      message: 'the task field',
    })
    await input.type(' done')
    await waitFor(
      async () =>
        (await storedTodos(app)).find((c) => c.id === farCard.id)?.tasks[0].content ===
        `first ${CARD_COUNT - 2} done`,
      { timeout: 60000, message: 'the edited task stored' },
    )

    await (await session.find(`${card} .todo-card__delete`)).click()
    await (await session.find(`${card} .confirm-dialog__confirm`)).click()
    const stored = await waitFor(
      async () => {
        const list = await storedTodos(app)
        return list.length === CARD_COUNT - 1 && list
      },
      { timeout: 60000, message: 'the card deleted' },
    )
    assert.ok(!stored.some((c) => c.id === farCard.id))
    await waitFor(() => session.execute((css) => document.querySelector(css) === null, card), {
      timeout: 60000,
      message: 'the card gone from the page',
    })
  })
})
