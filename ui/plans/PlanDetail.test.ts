import { mount } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import PlanDetail from './PlanDetail.vue'
import { TEST_ZONES, inZone } from './inZone'
import type { Plan, PlanItem } from './plans'

function item(id: number, completed: number, completedAt?: number): PlanItem {
  const entry: PlanItem = { id, name: `事项${id}`, completed, createTime: 1 }
  if (completedAt !== undefined) entry.completedAt = completedAt
  return entry
}

function plan(fields: Partial<Plan> = {}): Plan {
  return {
    id: 50,
    createTime: new Date(2025, 0, 2, 23, 30).getTime(),
    name: '健身',
    items: [],
    completed: 0,
    ...fields,
  }
}

function rgb(hex: string): string {
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16))
  return `rgb(${r}, ${g}, ${b})`
}

/** A style colour in rgb() form, whichever form the DOM keeps it in. */
function normalColor(color: string): string {
  return color.startsWith('#') ? rgb(color) : color
}

function colorOf(element: Element): string {
  return normalColor((element as HTMLElement).style.color)
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] })
})

afterEach(() => {
  vi.useRealTimers()
  vi.unstubAllGlobals()
})

describe('PlanDetail planned date and counts', () => {
  const PLANNED = Date.UTC(2025, 5, 15)

  for (const zone of TEST_ZONES) {
    inZone(zone, () => {
      it.each([
        [[2025, 5, 12, 9], '2025-06-15 (剩余 3 天)', '#4caf50'],
        [[2025, 5, 13, 22], '2025-06-15 (剩余 2 天)', '#ff9800'],
        [[2025, 5, 15, 8], '2025-06-15 (剩余 0 天)', '#ff9800'],
        [[2025, 5, 15, 23], '2025-06-15 (剩余 0 天)', '#ff9800'],
        [[2025, 5, 16, 0], '2025-06-15 (已逾期 1 天)', '#e53935'],
      ] as const)('at local %j shows %s', ([y, m, d, h], text, color) => {
        vi.setSystemTime(new Date(y, m, d, h))
        const w = mount(PlanDetail, { props: { plan: plan({ plannedCompletionTime: PLANNED }) } })
        const value = w.find('.plan-detail__planned')
        expect(value.text()).toBe(text)
        expect(colorOf(value.element)).toBe(rgb(color))
        expect(w.find('.plan-detail__created').text()).toBe('2025-01-02')
      })

      it('counts only items ticked since local midnight as done today', () => {
        const now = new Date(2025, 5, 15, 9)
        vi.setSystemTime(now)
        const midnight = new Date(2025, 5, 15).getTime()
        const items = [item(1, 1, now.getTime()), item(2, 1, midnight - 1), item(3, 1), item(4, 0)]
        const w = mount(PlanDetail, { props: { plan: plan({ items }) } })
        const numbers = w.findAll('.plan-detail__stat-number').map((n) => n.text())
        expect(numbers).toEqual(['4', '3', '1', '1'])
      })
    })
  }

  it('shows 未设置 in the normal colour without a date or creation time', () => {
    const { createTime: _omitted, ...withoutCreateTime } = plan()
    const w = mount(PlanDetail, { props: { plan: withoutCreateTime as Plan } })
    expect(w.find('.plan-detail__planned').text()).toBe('未设置')
    expect((w.find('.plan-detail__planned').element as HTMLElement).style.color).toBe('')
    expect(w.find('.plan-detail__created').text()).toBe('未设置')
  })

  it.each([
    [0, 0, '0%', '#f44336'],
    [1, 8, '13%', '#f44336'],
    [1, 4, '25%', '#ff9800'],
    [1, 2, '50%', '#2196f3'],
    [2, 3, '67%', '#2196f3'],
    [2, 2, '100%', '#4caf50'],
  ])('%i of %i done → %s in %s', (done, total, text, color) => {
    const items = Array.from({ length: total }, (_, i) => item(i + 1, i < done ? 1 : 0))
    const w = mount(PlanDetail, { props: { plan: plan({ items }) } })
    expect(w.find('.plan-detail__progress-text').text()).toBe(text)
    const fill = w.find('.plan-detail__progress-fill').element as HTMLElement
    expect(fill.style.width).toBe(text)
    expect(normalColor(fill.style.background)).toBe(rgb(color))
  })
})

describe('PlanDetail checklist', () => {
  const twoItems = plan({ items: [item(1, 0), item(2, 1)] })

  it('a click on a row toggles it; a click on × deletes only', async () => {
    const w = mount(PlanDetail, { props: { plan: twoItems } })
    const rows = w.findAll('.plan-checklist-row')
    expect(rows.map((r) => r.classes('plan-checklist-row--done'))).toEqual([false, true])
    await rows[1].find('.plan-checklist-row__name').trigger('click')
    await rows[0].find('.plan-checklist-row__delete').trigger('click')
    expect(w.emitted('toggle-item')).toEqual([[50, 2]])
    expect(w.emitted('delete-item')).toEqual([[50, 1]])
  })

  it('adds trimmed text by button or Enter, ignores blanks, and keeps the box across plans', async () => {
    const w = mount(PlanDetail, { props: { plan: twoItems } })
    const input = w.find('.plan-detail__add-input')
    await input.setValue('   ')
    await w.find('.plan-detail__add-button').trigger('click')
    await input.setValue('  拉伸 ')
    await input.trigger('keydown', { key: 'Enter' })
    expect(w.emitted('add-item')).toEqual([[50, '拉伸']])
    expect((input.element as HTMLInputElement).value).toBe('')

    await input.setValue('半成品')
    await w.setProps({ plan: plan({ id: 51 }) })
    expect((input.element as HTMLInputElement).value).toBe('半成品')
    await w.find('.plan-detail__add-button').trigger('click')
    expect(w.emitted('add-item')?.[1]).toEqual([51, '半成品'])
  })

  it('shows the empty state without items', () => {
    const w = mount(PlanDetail, { props: { plan: plan() } })
    expect(w.find('.plan-detail__items-empty').text()).toContain('暂无待办项，请添加新的待办项')
    expect(w.findAll('.plan-checklist-row')).toHaveLength(0)
  })

  it.each([
    [false, undefined],
    [true, [[50]]],
  ])('delete asks first; answer %s → %j', async (answer, emitted) => {
    const confirm = vi.fn(() => answer)
    vi.stubGlobal('confirm', confirm)
    const w = mount(PlanDetail, { props: { plan: twoItems } })
    await w.find('.plan-detail__delete').trigger('click')
    expect(confirm).toHaveBeenCalledWith('确定要删除此计划及其所有待办事项吗？删除后可在回收站中恢复（保留30天）。')
    expect(w.emitted('delete-plan')).toEqual(emitted)
  })

  it('edit reports the plan', async () => {
    const w = mount(PlanDetail, { props: { plan: twoItems } })
    await w.find('.plan-detail__edit').trigger('click')
    expect(w.emitted('edit-plan')).toEqual([[twoItems]])
  })
})
