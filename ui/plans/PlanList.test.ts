import { mount, type VueWrapper } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import PlanList from './PlanList.vue'
import { TEST_ZONES, inZone } from './inZone'
import type { Plan, PlanItem } from './plans'

function items(done: number, total: number): PlanItem[] {
  return Array.from({ length: total }, (_, i) => ({
    id: i + 1,
    name: `项${i + 1}`,
    completed: i < done ? 1 : 0,
    createTime: 1,
  }))
}

function plan(id: number, name: string, fields: Partial<Plan> = {}): Plan {
  return { id, createTime: id, name, items: [], completed: 0, ...fields }
}

const PLANS = [
  plan(3, 'Learn Vue', { items: items(1, 2) }),
  plan(2, '读书计划', { items: items(2, 2), completed: 1 }),
  plan(1, '旅行', { items: items(51, 100) }),
]

function rowNames(w: VueWrapper) {
  return w.findAll('.plan-list__row-name').map((node) => node.text())
}

function hexOf(color: string): string {
  const match = /^rgb\((\d+), (\d+), (\d+)\)$/.exec(color)
  if (!match) return color
  return `#${match
    .slice(1)
    .map((n) => Number(n).toString(16).padStart(2, '0'))
    .join('')}`
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] })
})

afterEach(() => {
  vi.useRealTimers()
})

describe('PlanList search', () => {
  it.each([
    ['', ['Learn Vue', '读书计划', '旅行'], '3 个计划'],
    ['   ', ['Learn Vue', '读书计划', '旅行'], '3 个计划'],
    ['  VUE ', ['Learn Vue'], '1 个计划'],
    ['读书', ['读书计划'], '1 个计划'],
  ])('%j shows %j', async (query, names, count) => {
    const w = mount(PlanList, { props: { plans: PLANS } })
    await w.find('.plan-list__search-input').setValue(query)
    expect(rowNames(w)).toEqual(names)
    expect(w.find('.plan-list__count').text()).toBe(count)
    expect(w.find('.plan-list__search-clear').exists()).toBe(query !== '')
  })

  it('a search without matches says so; × clears it', async () => {
    const w = mount(PlanList, { props: { plans: PLANS, selectedPlan: PLANS[0] } })
    await w.find('.plan-list__search-input').setValue('nothing')
    expect(w.find('.plan-list__empty-text').text()).toBe('没有找到匹配的计划')
    await w.find('.plan-list__search-clear').trigger('click')
    expect(rowNames(w)).toHaveLength(3)
    expect(w.find('.plan-list__search-clear').exists()).toBe(false)
  })

  it('without plans invites the user to add one', async () => {
    const w = mount(PlanList, { props: { plans: [] } })
    expect(w.find('.plan-list__empty-text').text()).toBe('没有计划，请添加一个新计划')
    expect(w.find('.plan-list__count').text()).toBe('0 个计划')
    await w.find('.plan-list__create').trigger('click')
    expect(w.emitted('add-plan')).toHaveLength(1)
  })
})

describe('PlanList rows', () => {
  it.each([
    // plan index, percent text, fill width, colour
    [0, '50%', '50%', '#ff9800'],
    [1, '100%', '100%', '#4caf50'],
    [2, '51%', '51%', '#2196f3'],
  ])('row %i shows %s', (index, text, width, color) => {
    const w = mount(PlanList, { props: { plans: PLANS } })
    const row = w.findAll('.plan-list__row')[index]
    expect(row.find('.plan-list__row-percent').text()).toBe(text)
    const fill = row.find('.plan-list__row-fill').element as HTMLElement
    expect(fill.style.width).toBe(width)
    expect(hexOf(fill.style.background)).toBe(color)
  })

  it('a plan without items shows 0% and an empty bar', () => {
    const w = mount(PlanList, { props: { plans: [plan(9, '空')] } })
    expect(w.find('.plan-list__row-percent').text()).toBe('0%')
    expect((w.find('.plan-list__row-fill').element as HTMLElement).style.width).toBe('0%')
  })

  it('marks the selected row and selects on click, but not from the row buttons', async () => {
    const w = mount(PlanList, { props: { plans: PLANS, selectedPlan: { ...PLANS[1] } } })
    const rows = w.findAll('.plan-list__row')
    expect(rows.map((r) => r.classes('plan-list__row--selected'))).toEqual([false, true, false])
    await rows[2].trigger('click')
    await rows[0].find('.plan-list__row-edit').trigger('click')
    await rows[0].find('.plan-list__row-delete').trigger('click')
    expect(w.emitted('select-plan')).toEqual([[PLANS[2]]])
    expect(w.emitted('edit-plan')).toEqual([[PLANS[0]]])
  })

  it('is a list of plans to screen readers; a row is reached by Tab and opened with Enter or Space', async () => {
    const w = mount(PlanList, { props: { plans: PLANS, selectedPlan: { ...PLANS[1] } } })
    expect(w.find('.plan-list__track').attributes()).toMatchObject({
      role: 'list',
      'aria-label': '计划列表',
    })
    const rows = w.findAll('.plan-list__row')
    expect(
      rows.map((r) => [
        r.attributes('role'),
        r.attributes('tabindex'),
        r.attributes('aria-posinset'),
        r.attributes('aria-setsize'),
        r.attributes('aria-current'),
      ]),
    ).toEqual([
      ['listitem', '0', '1', '3', undefined],
      ['listitem', '0', '2', '3', 'true'],
      ['listitem', '0', '3', '3', undefined],
    ])
    await rows[2].trigger('keydown', { key: 'Enter' })
    await rows[0].trigger('keydown', { key: ' ' })
    // Keys in the row's own buttons are theirs.
    await rows[0].find('.plan-list__row-edit').trigger('keydown', { key: 'Enter' })
    expect(w.emitted('select-plan')).toEqual([[PLANS[2]], [PLANS[0]]])
  })

  it.each([
    ['confirm', '.confirm-dialog__confirm', [[1]]],
    ['cancel', '.confirm-dialog__cancel', undefined],
  ])('delete asks in the confirmation dialog; %s', async (_, button, emitted) => {
    const w = mount(PlanList, { props: { plans: PLANS } })
    expect(w.find('.confirm-dialog').exists()).toBe(false)
    await w.findAll('.plan-list__row-delete')[2].trigger('click')
    expect(w.find('.confirm-dialog__title').text()).toBe('确认删除')
    expect(w.find('.confirm-dialog__message').text()).toBe(
      '确定要删除此计划及其所有待办事项吗？删除后可在回收站中恢复（保留30天）。',
    )
    await w.find(button).trigger('click')
    expect(w.emitted('delete-plan')).toEqual(emitted)
    expect(w.find('.confirm-dialog').exists()).toBe(false)
  })
})

describe('PlanList status pills', () => {
  // The plan's chosen date is 2025-06-15.
  const planned = Date.UTC(2025, 5, 15)

  for (const zone of TEST_ZONES) {
    inZone(zone, () => {
      it.each([
        ['the day before', [2025, 5, 14, 20], {}, '进行中'],
        ['the morning of the date', [2025, 5, 15, 8, 30], {}, '进行中'],
        ['the last minute of the date', [2025, 5, 15, 23, 59], {}, '进行中'],
        ['the day after', [2025, 5, 16, 0, 1], {}, '已逾期'],
        [
          'the day after, all done',
          [2025, 5, 16, 0, 1],
          { completed: 1, items: items(1, 1) },
          '已完成',
        ],
        ['long after, no date', [2030, 0, 1], { plannedCompletionTime: undefined }, '进行中'],
      ] as const)('%s → %s', (_, [y, m, d, h, min = 0], fields, text) => {
        vi.setSystemTime(new Date(y, m, d, h, min))
        const p = { ...plan(1, 'x', { plannedCompletionTime: planned }), ...fields }
        const w = mount(PlanList, { props: { plans: [p] } })
        expect(w.find('.plan-list__status').text()).toBe(text)
      })
    })
  }
})

describe('PlanList with many plans', () => {
  const MANY = Array.from({ length: 500 }, (_, i) => plan(500 - i, `计划${i + 1}`))

  it('draws only the rows near the view; a search reaches one far down', async () => {
    const w = mount(PlanList, { props: { plans: MANY } })
    expect(w.find('.plan-list__count').text()).toBe('500 个计划')
    const names = rowNames(w)
    expect(names[0]).toBe('计划1')
    expect(names.length).toBeLessThan(40)
    await w.find('.plan-list__search-input').setValue('计划480')
    expect(rowNames(w)).toEqual(['计划480'])
  })

  it('each drawn row tells its place among all of them', () => {
    const w = mount(PlanList, { props: { plans: MANY } })
    const rows = w.findAll('.plan-list__row')
    expect(rows.map((r) => r.attributes('aria-setsize'))).toEqual(rows.map(() => '500'))
    expect(rows.map((r) => Number(r.attributes('aria-posinset')))).toEqual(
      rows.map((_, i) => i + 1),
    )
  })

  it('keeps the row holding the focus drawn after scrolling away from it', async () => {
    const w = mount(PlanList, { props: { plans: MANY }, attachTo: document.body })
    const edit = w.find('[data-plan-id="500"] .plan-list__row-edit')
    await edit.trigger('focusin')
    const rows = w.find('.plan-list__rows').element as HTMLElement
    rows.scrollTop = 30_000
    rows.dispatchEvent(new Event('scroll'))
    await new Promise((done) => requestAnimationFrame(() => done(undefined)))
    await w.vm.$nextTick()
    const names = rowNames(w)
    expect(names[0]).toBe('计划1')
    expect(names).toContain('计划300')
    w.unmount()
  })
})
