import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import type { Plan } from './plans'

const NOW = new Date(2025, 5, 15, 10, 0).getTime()

const STORED: Plan[] = [
  {
    id: 200,
    createTime: 200,
    name: '第二个',
    items: [
      { id: 201, name: '甲', completed: 0, createTime: 200 },
      { id: 202, name: '乙', completed: 1, createTime: 200 },
    ],
    completed: 0,
    plannedCompletionTime: Date.UTC(2025, 6, 1),
  },
  { id: 100, createTime: 100, name: '第一个', items: [], completed: 0 },
]

let wrapper: VueWrapper | undefined

// The first import transforms the page and everything under it; on a busy
// machine that alone can take longer than a test's time limit.
beforeAll(async () => {
  await import('./PlansPage.vue')
}, 60_000)

/** Mounts a fresh page over a fresh storage layer, as when the page is opened. */
async function openPage() {
  vi.resetModules()
  const { default: PlansPage } = await import('./PlansPage.vue')
  wrapper = mount(PlansPage, { attachTo: document.body })
  return wrapper
}

function stored(): unknown {
  const text = localStorage.getItem('plans')
  return text === null ? null : JSON.parse(text)
}

function statNumbers(w: VueWrapper) {
  return w.findAll('.plans-page__stat-number').map((n) => n.text())
}

async function createThroughDialog(w: VueWrapper, name: string, itemNames: string[]) {
  await w.find('.plans-page__new').trigger('click')
  await w.find('.plan-dialog__name-input').setValue(name)
  for (const item of itemNames) {
    await w.find('.plan-dialog__add-input').setValue(item)
    await w.find('.plan-dialog__add-button').trigger('click')
  }
}

beforeEach(() => {
  localStorage.clear()
  vi.useFakeTimers({ toFake: ['Date'] })
  vi.setSystemTime(NOW)
})

afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  vi.useRealTimers()
  vi.restoreAllMocks()
  vi.unstubAllGlobals()
})

describe('PlansPage with nothing stored', () => {
  it('shows the empty states and writes nothing on opening', async () => {
    const w = await openPage()
    expect(w.find('.plan-list__empty-text').text()).toBe('没有计划，请添加一个新计划')
    expect(w.find('.plans-page__no-selection').text()).toContain('请选择一个计划或创建新计划')
    expect(statNumbers(w)).toEqual(['0', '0', '0'])
    expect(localStorage.getItem('plans')).toBeNull()
  })

  it('creates a plan with every item ticked as done, stored in key order and selected', async () => {
    const w = await openPage()
    await createThroughDialog(w, ' 周末 ', ['买菜', '打扫'])
    for (const check of w.findAll('.plan-dialog .plan-checklist-row__check'))
      await check.trigger('click')
    await w.find('.plan-dialog__date-input').setValue('2025-06-20')
    await w.find('.plan-dialog__submit').trigger('click')

    expect(w.find('.plan-dialog__panel').exists()).toBe(false)
    const [plan] = stored() as Plan[]
    expect(Object.keys(plan)).toEqual([
      'id',
      'createTime',
      'name',
      'items',
      'completed',
      'plannedCompletionTime',
    ])
    expect(plan).toMatchObject({
      id: NOW,
      createTime: NOW,
      name: '周末',
      completed: 1,
      plannedCompletionTime: Date.UTC(2025, 5, 20),
    })
    expect(new Set(plan.items.map((item) => item.id)).size).toBe(2)
    expect(w.find('.plan-detail__name').text()).toBe('周末')
    expect(w.find('.plan-list__status').text()).toBe('已完成')
    expect(statNumbers(w)).toEqual(['1', '1', '0'])
    expect(w.findAll('.plan-detail__stat-number').map((n) => n.text())).toEqual([
      '2',
      '2',
      '0',
      '2',
    ])
  })

  it('a blank name keeps the dialog open and saves nothing', async () => {
    const alert = vi.fn()
    vi.stubGlobal('alert', alert)
    const w = await openPage()
    await createThroughDialog(w, '  ', ['x'])
    await w.find('.plan-dialog__submit').trigger('click')
    expect(alert).toHaveBeenCalledWith('请输入计划名称')
    expect(w.find('.plan-dialog__panel').exists()).toBe(true)
    expect(localStorage.getItem('plans')).toBeNull()
  })
})

describe('PlansPage with stored plans', () => {
  beforeEach(() => {
    localStorage.setItem('plans', JSON.stringify(STORED))
  })

  it('selects the first plan and counts the plans, leaving the stored text as it is', async () => {
    const text = JSON.stringify(STORED, null, 2)
    localStorage.setItem('plans', text)
    const w = await openPage()
    expect(localStorage.getItem('plans')).toBe(text)
    expect(w.find('.plan-detail__name').text()).toBe('第二个')
    expect(statNumbers(w)).toEqual(['2', '0', '2'])
  })

  it('puts a new plan at the front', async () => {
    const w = await openPage()
    await createThroughDialog(w, '新的', [])
    await w.find('.plan-dialog__submit').trigger('click')
    expect((stored() as Plan[]).map((p) => p.name)).toEqual(['新的', '第二个', '第一个'])
    expect(w.find('.plan-list__row--selected .plan-list__row-name').text()).toBe('新的')
  })

  it('deleting a plan that is not selected still selects the first plan', async () => {
    const w = await openPage()
    await w.findAll('.plan-list__row')[1].trigger('click')
    await w.findAll('.plan-list__row')[0].find('.plan-list__row-delete').trigger('click')
    await w.find('.confirm-dialog__confirm').trigger('click')
    expect((stored() as Plan[]).map((p) => p.id)).toEqual([100])
    expect(w.find('.plan-detail__name').text()).toBe('第一个')
  })

  it('deleting the last plan from the detail leaves no selection', async () => {
    vi.stubGlobal('confirm', () => true)
    localStorage.setItem('plans', JSON.stringify([STORED[1]]))
    const w = await openPage()
    await w.find('.plan-detail__delete').trigger('click')
    expect(stored()).toEqual([])
    expect(w.find('.plans-page__no-selection').exists()).toBe(true)
  })

  it('adds, ticks and deletes items in the detail and writes each change', async () => {
    const w = await openPage()
    await w.find('.plan-detail__add-input').setValue('丙')
    await w.find('.plan-detail__add-button').trigger('click')
    let [plan] = stored() as Plan[]
    expect(plan.items.at(-1)).toEqual({ id: NOW, name: '丙', completed: 0, createTime: NOW })

    await w.findAll('.plan-detail .plan-checklist-row')[0].trigger('click')
    ;[plan] = stored() as Plan[]
    expect(plan.items[0]).toEqual({
      id: 201,
      name: '甲',
      completed: 1,
      createTime: 200,
      completedAt: NOW,
    })
    expect(w.findAll('.plan-detail__stat-number').at(-1)?.text()).toBe('1')

    await w
      .findAll('.plan-detail .plan-checklist-row')[2]
      .find('.plan-checklist-row__delete')
      .trigger('click')
    ;[plan] = stored() as Plan[]
    expect(plan.items.map((item) => item.id)).toEqual([201, 202])
    expect(plan.completed).toBe(1)
    expect(w.find('.plan-list__status').text()).toBe('已完成')

    // The toast's undo puts the item back, with the plan's state.
    const { undoLast, undoOffer } = await import('../trash/undo')
    expect(undoOffer.value?.message).toBe('已删除「丙」')
    undoLast()
    ;[plan] = stored() as Plan[]
    expect(plan.items.map((item) => item.id)).toEqual([201, 202, NOW])
    expect(plan.completed).toBe(0)
  })

  it('a deleted plan goes to the trash, and the undo brings it back at its place', async () => {
    const w = await openPage()
    await w.findAll('.plan-list__row')[0].find('.plan-list__row-delete').trigger('click')
    await w.find('.confirm-dialog__confirm').trigger('click')
    expect(stored()).toEqual([STORED[1]])
    const trash = JSON.parse(localStorage.getItem('trash')!) as { items: { record: Plan }[] }
    expect(trash.items.map((item) => item.record)).toEqual([STORED[0]])
    const { undoLast } = await import('../trash/undo')
    undoLast()
    await flushPromises()
    expect(stored()).toEqual(STORED)
    expect(JSON.parse(localStorage.getItem('trash')!)).toEqual({ items: [], deletions: [] })
  })

  it('editing renames, clears the date and keeps the items, which still toggle one by one', async () => {
    const w = await openPage()
    await w.find('.plan-detail__edit').trigger('click')
    expect(w.find('.plan-dialog__heading').text()).toBe('编辑计划')
    await w.find('.plan-dialog__name-input').setValue('改过的')
    await w.find('.plan-dialog__date-input').setValue('')
    await w.find('.plan-dialog__submit').trigger('click')

    let [plan] = stored() as Plan[]
    expect(plan).toEqual({ ...STORED[0], name: '改过的', plannedCompletionTime: undefined })
    expect('plannedCompletionTime' in plan).toBe(false)
    expect(w.find('.plan-detail__planned').text()).toBe('未设置')

    await w.findAll('.plan-detail .plan-checklist-row')[1].trigger('click')
    ;[plan] = stored() as Plan[]
    expect(plan.items.map((item) => item.completed)).toEqual([0, 0])
  })

  it('cancelling the dialog changes nothing', async () => {
    const w = await openPage()
    await w.findAll('.plan-list__row-edit')[0].trigger('click')
    await w.findAll('.plan-dialog .plan-checklist-row__delete')[0].trigger('click')
    await w.find('.plan-dialog__cancel').trigger('click')
    expect(w.find('.plan-dialog__panel').exists()).toBe(false)
    expect(w.findAll('.plan-detail .plan-checklist-row')).toHaveLength(2)
    expect(stored()).toEqual(STORED)
  })

  it('keeps the selected plan shown while a search hides its row', async () => {
    const w = await openPage()
    await w.find('.plan-list__search-input').setValue('第一')
    expect(w.findAll('.plan-list__row')).toHaveLength(1)
    expect(w.find('.plan-detail__name').text()).toBe('第二个')
  })
})

describe('PlansPage with unreadable plans', () => {
  it.each([
    ['text that is not JSON', '[{"id":1,"name":"半截'],
    ['JSON of another shape', '{"plans":[]}'],
  ])('%s: notice, no plans, and the text is kept before the next write', async (_, text) => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined)
    localStorage.setItem('plans', text)
    const w = await openPage()
    expect(w.find('.plans-page__notice').exists()).toBe(true)
    expect(w.findAll('.plan-list__row')).toHaveLength(0)
    expect(error).toHaveBeenCalledWith('Failed to parse plans:', expect.anything())
    expect(localStorage.getItem('plans')).toBe(text)

    await createThroughDialog(w, '重新开始', [])
    await w.find('.plan-dialog__submit').trigger('click')
    await flushPromises()
    expect(localStorage.getItem('plans.unreadable')).toBe(text)
    expect((stored() as Plan[]).map((p) => p.name)).toEqual(['重新开始'])
  })
})

describe('PlansPage opened by the search (?plan=<id>)', () => {
  it('shows the queried plan, and another one queried while the page is shown', async () => {
    localStorage.setItem('plans', JSON.stringify(STORED))
    vi.resetModules()
    const { reactive } = await import('vue')
    const { routeLocationKey } = await import('vue-router')
    const route = reactive({ query: { plan: '100' } as Record<string, string> })
    const { default: PlansPage } = await import('./PlansPage.vue')
    wrapper = mount(PlansPage, {
      attachTo: document.body,
      global: { provide: { [routeLocationKey as symbol]: route } },
    })
    expect(wrapper.find('.plan-detail__name').text()).toBe('第一个')
    route.query = { plan: '200' }
    await flushPromises()
    expect(wrapper.find('.plan-detail__name').text()).toBe('第二个')
    // An unknown id leaves the shown plan as it is.
    route.query = { plan: '999' }
    await flushPromises()
    expect(wrapper.find('.plan-detail__name').text()).toBe('第二个')
  })
})
