// Plans in the real window: create, edit, tick, delete items and plans through
// the UI, and what the `plans` document holds afterwards.
import { test, describe, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { readFileSync, readdirSync } from 'node:fs'
import { join } from 'node:path'
import { documentsFolder, launchApp, waitFor, writeDocuments } from './lib/app.mjs'

const storedPlans = async (app) => JSON.parse((await app.storage('plans')) ?? 'null')

async function setInput(session, css, value) {
  await session.execute(
    (selector, v) => {
      const input = document.querySelector(selector)
      input.value = v
      input.dispatchEvent(new Event('input', { bubbles: true }))
      input.dispatchEvent(new Event('change', { bubbles: true }))
    },
    css,
    value,
  )
}

async function clickText(session, css, text) {
  for (const el of await session.findAll(css)) {
    if ((await el.text()).trim() === text) return el.click()
  }
  throw new Error(`no ${css} with text ${text}`)
}

describe('plans page', () => {
  let app
  before(async () => {
    app = await launchApp()
    await app.session.navigate('vesk://localhost/plans')
    await app.ready()
  })
  after(() => app?.stop())

  // The blank-name message is checked by the page's unit test.
  test('opening the page writes nothing', async () => {
    assert.equal(await app.storage('plans'), null)
  })

  test('create a plan with a date and items, then tick and delete items in the detail', async () => {
    await (await app.session.find('.plans-page__new')).click()
    const name = await app.session.find('.plan-dialog__name-input')
    await name.type('学习计划')
    await setInput(app.session, '.plan-dialog__date-input', '2030-05-20')
    const add = await app.session.find('.plan-dialog__add-input')
    for (const item of ['读书', '写作']) {
      await add.type(item)
      await (await app.session.find('.plan-dialog__add-button')).click()
    }
    await (await app.session.find('.plan-dialog__submit')).click()

    let plans = await waitFor(
      async () => (await storedPlans(app))?.length === 1 && storedPlans(app),
    )
    assert.deepEqual(Object.keys(plans[0]).slice(0, 3), ['id', 'createTime', 'name'])
    assert.equal(plans[0].name, '学习计划')
    assert.equal(plans[0].plannedCompletionTime, Date.UTC(2030, 4, 20))
    assert.deepEqual(
      plans[0].items.map((i) => [i.name, i.completed]),
      [
        ['读书', 0],
        ['写作', 0],
      ],
    )
    assert.equal(plans[0].completed, 0)
    assert.match(await (await app.session.find('.plan-detail__planned')).text(), /2030-05-20/)

    // Add a third item in the detail, tick two, delete one.
    await (await app.session.find('.plan-detail__add-input')).type('复习')
    await (await app.session.find('.plan-detail__add-button')).click()
    await waitFor(async () => (await storedPlans(app))[0].items.length === 3)
    const checks = await app.session.findAll('.plan-detail .plan-checklist-row__check')
    await checks[0].click()
    await checks[1].click()
    plans = await waitFor(async () => {
      const p = await storedPlans(app)
      return p[0].items.filter((i) => i.completed === 1).length === 2 && p
    })
    assert.equal(plans[0].completed, 0)
    assert.equal(
      (
        await (await app.session.find('.plan-detail__stat--today .plan-detail__stat-number')).text()
      ).trim(),
      '2',
    )
    const ids = plans[0].items.map((i) => i.id)
    assert.equal(new Set(ids).size, 3, 'item ids are distinct')

    // Deleting the open item completes the plan.
    const rows = await app.session.findAll('.plan-detail .plan-checklist-row')
    for (const row of rows) {
      // Rows fade in, so read their text content rather than the rendered text.
      if ((await row.property('textContent')).includes('复习'))
        await (await row.find('.plan-checklist-row__delete')).click()
    }
    plans = await waitFor(async () => {
      const p = await storedPlans(app)
      return p[0].items.length === 2 && p
    })
    assert.equal(plans[0].completed, 1)
    assert.match(
      await (await app.session.find('.plan-list__row .plan-list__status')).text(),
      /已完成/,
    )
  })

  test('editing keeps kept items; clearing the date removes the key', async () => {
    const before = (await storedPlans(app))[0]
    await (await app.session.find('.plan-detail__edit')).click()
    const name = await app.session.find('.plan-dialog__name-input')
    await name.clear()
    await name.type('新计划名')
    await setInput(app.session, '.plan-dialog__date-input', '')
    await (await app.session.find('.plan-dialog__submit')).click()
    const after = await waitFor(async () => {
      const p = (await storedPlans(app))[0]
      return p.name === '新计划名' && p
    })
    assert.equal('plannedCompletionTime' in after, false)
    assert.deepEqual(
      after.items.map((i) => [i.id, i.createTime]),
      before.items.map((i) => [i.id, i.createTime]),
    )
  })

  test('delete from the list asks first; cancel keeps, confirm removes', async () => {
    await (await app.session.find('.plan-list__row-delete')).click()
    await clickText(app.session, 'button', '取消')
    assert.equal((await storedPlans(app)).length, 1)
    await (await app.session.find('.plan-list__row-delete')).click()
    await clickText(app.session, 'button', '确认')
    await waitFor(async () => (await app.storage('plans')) === '[]', { message: 'plan deleted' })
  })

  test('unreadable stored plans: notice, no plans, the text is kept before any write', async () => {
    writeDocuments(app.home, { plans: '{broken' })
    await app.session.refresh()
    await app.ready()
    await app.session.find('.plans-page__notice')
    assert.equal(await app.storage('plans'), '{broken')
    // Creating a plan now keeps the old text aside first.
    await (await app.session.find('.plans-page__new')).click()
    await (await app.session.find('.plan-dialog__name-input')).type('重新开始')
    await (await app.session.find('.plan-dialog__submit')).click()
    await waitFor(async () => (await storedPlans(app))?.length === 1, { message: 'new plan saved' })
    const kept = readdirSync(documentsFolder(app.home)).filter((name) =>
      /^plans\.unreadable-.+\.json$/.test(name),
    )
    assert.equal(kept.length, 1, String(kept))
    assert.equal(readFileSync(join(documentsFolder(app.home), kept[0]), 'utf8'), '{broken')
  })
})
