import { describe, expect, it } from 'vitest'
import { TEST_ZONES, inZone } from './inZone'
import {
  addItem,
  addPlan,
  claimId,
  completedTodayCount,
  completionOf,
  daysLeftLabel,
  daysToPlannedDate,
  deleteItem,
  deletePlan,
  detailBarColor,
  filterPlans,
  formatLocalDate,
  formatPlannedDate,
  listBarColor,
  parsePlans,
  planStatus,
  planTotals,
  plannedTimeFromDateText,
  progressPercent,
  progressShare,
  toggleItem,
  updatePlan,
  type Plan,
  type PlanItem,
} from './plans'

function items(done: number, total: number): PlanItem[] {
  return Array.from({ length: total }, (_, i) => ({
    id: i + 1,
    name: `项 ${i + 1}`,
    completed: i < done ? 1 : 0,
    createTime: 1,
  }))
}

function plan(fields: Partial<Plan> = {}): Plan {
  return { id: 100, createTime: 100, name: '计划', items: [], completed: 0, ...fields }
}

const zeroRandom = () => 0

describe('completion rule', () => {
  it.each([
    ['no items', [], 0],
    ['one open item', items(0, 1), 0],
    ['some done', items(2, 3), 0],
    ['all done', items(3, 3), 1],
    ['a non-1 completed value is not done', [{ ...items(1, 1)[0], completed: 2 }], 0],
  ] as const)('%s → %i', (_, list, expected) => {
    expect(completionOf(list)).toBe(expected)
  })
})

describe('progress and bar colours', () => {
  it.each([
    // done, total, rounded %, list bar, detail bar
    [0, 0, 0, '#f44336', '#f44336'],
    [1, 8, 13, '#f44336', '#f44336'],
    [1, 4, 25, '#f44336', '#ff9800'],
    [2, 7, 29, '#ff9800', '#ff9800'],
    [1, 2, 50, '#ff9800', '#2196f3'],
    [51, 100, 51, '#2196f3', '#2196f3'],
    [2, 3, 67, '#2196f3', '#2196f3'],
    [7, 40, 18, '#f44336', '#f44336'],
    [199, 200, 100, '#2196f3', '#4caf50'],
    [3, 3, 100, '#4caf50', '#4caf50'],
  ])('%i of %i → %i %%, list %s, detail %s', (done, total, percent, listColor, detailColor) => {
    const list = items(done, total)
    expect(progressPercent(list)).toBe(percent)
    expect(listBarColor(progressShare(list))).toBe(listColor)
    expect(detailBarColor(progressPercent(list))).toBe(detailColor)
  })
})

describe('planned dates, day counts and status', () => {
  // 2025-06-15 as the user picked it, stored as 00:00 UTC of that date.
  const planned = Date.UTC(2025, 5, 15)

  for (const zone of TEST_ZONES) {
    inZone(zone, () => {
      it.each([
        // local now, days, text, colour, status
        [[2025, 5, 12, 9, 0], 3, '剩余 3 天', '#4caf50', 'in-progress'],
        [[2025, 5, 13, 23, 59], 2, '剩余 2 天', '#ff9800', 'in-progress'],
        [[2025, 5, 15, 0, 0], 0, '剩余 0 天', '#ff9800', 'in-progress'],
        [[2025, 5, 15, 8, 30], 0, '剩余 0 天', '#ff9800', 'in-progress'],
        [[2025, 5, 15, 23, 59], 0, '剩余 0 天', '#ff9800', 'in-progress'],
        [[2025, 5, 16, 0, 0], -1, '已逾期 1 天', '#e53935', 'overdue'],
        [[2025, 5, 17, 12, 0], -2, '已逾期 2 天', '#e53935', 'overdue'],
        [[2025, 2, 1, 23, 30], 106, '剩余 106 天', '#4caf50', 'in-progress'],
      ] as const)('now %j → %i days', ([y, m, d, h, min], days, text, color, status) => {
        const now = new Date(y, m, d, h, min).getTime()
        expect(daysToPlannedDate(planned, now)).toBe(days)
        expect(daysLeftLabel(days)).toEqual({ text, color })
        expect(planStatus(plan({ plannedCompletionTime: planned }), now)).toBe(status)
      })

      it('shows and re-enters the chosen date unchanged', () => {
        expect(formatPlannedDate(planned)).toBe('2025-06-15')
        expect(plannedTimeFromDateText(formatPlannedDate(planned))).toBe(planned)
      })

      it('shows the creation date by the local calendar', () => {
        expect(formatLocalDate(new Date(2025, 0, 2, 0, 5).getTime())).toBe('2025-01-02')
        expect(formatLocalDate(new Date(2025, 0, 2, 23, 55).getTime())).toBe('2025-01-02')
      })

      it('counts only items ticked since local midnight', () => {
        const now = new Date(2025, 5, 15, 10, 0).getTime()
        const midnight = new Date(2025, 5, 15).getTime()
        const list: PlanItem[] = [
          { id: 1, name: 'a', completed: 1, createTime: 0, completedAt: midnight },
          { id: 2, name: 'b', completed: 1, createTime: 0, completedAt: midnight - 1 },
          { id: 3, name: 'c', completed: 1, createTime: 0 },
          { id: 4, name: 'd', completed: 0, createTime: 0, completedAt: now },
          { id: 5, name: 'e', completed: 1, createTime: 0, completedAt: now },
        ]
        expect(completedTodayCount(list, now)).toBe(2)
      })
    })
  }

  it.each([
    [
      'done beats overdue',
      plan({ completed: 1, plannedCompletionTime: Date.UTC(2020, 0, 1) }),
      'completed',
    ],
    ['no date is never overdue', plan(), 'in-progress'],
  ] as const)('%s', (_, p, status) => {
    expect(planStatus(p, Date.UTC(2025, 0, 1))).toBe(status)
  })

  it.each([
    ['', undefined],
    ['  ', undefined],
    ['2025-02-30', undefined],
    ['not a date', undefined],
    ['2024-02-29', Date.UTC(2024, 1, 29)],
    // Year 99, not 1999.
    ['0099-03-04', -59_037_638_400_000],
  ])('date text %j → %s', (text, expected) => {
    expect(plannedTimeFromDateText(text)).toBe(expected)
  })
})

describe('search', () => {
  const plans = [plan({ id: 1, name: 'Learn Vue' }), plan({ id: 2, name: '读书计划' })]

  it.each([
    ['', [1, 2]],
    ['   ', [1, 2]],
    ['  vue ', [1]],
    ['LEARN', [1]],
    ['读书', [2]],
    ['nothing', []],
  ])('%j → %j', (query, ids) => {
    expect(filterPlans(plans, query).map((p) => p.id)).toEqual(ids)
  })
})

describe('reading the stored list', () => {
  it.each([
    ['an object', { id: 1 }],
    ['a plan without items', [{ id: 1, name: 'a' }]],
    ['an item without a name', [{ id: 1, name: 'a', items: [{ id: 2 }] }]],
    ['a string id', [{ id: '1', name: 'a', items: [] }]],
  ])('rejects %s', (_, value) => {
    expect(parsePlans(value)).toBeNull()
  })

  it('accepts keys in any order and keeps unknown ones', () => {
    const stored = [{ items: [], extra: true, name: 'a', completed: 0, id: 1, createTime: 1 }]
    expect(parsePlans(stored)).toEqual(stored)
  })
})

describe('plan list operations', () => {
  const NOW = Date.UTC(2025, 5, 15, 3, 0)

  it('creates at the front with keys in stored order and the completion rule', () => {
    const older = plan({ id: 1 })
    const { plans, plan: created } = addPlan(
      [older],
      {
        name: '新计划',
        items: [
          { name: 'a', completed: 1 },
          { name: 'b', completed: 1 },
        ],
        plannedCompletionTime: Date.UTC(2025, 6, 1),
      },
      NOW,
      zeroRandom,
    )
    expect(plans).toEqual([created, older])
    expect(JSON.stringify(created)).toBe(
      JSON.stringify({
        id: NOW,
        createTime: NOW,
        name: '新计划',
        items: [
          { id: NOW, name: 'a', completed: 1, createTime: NOW, completedAt: NOW },
          { id: NOW + 1, name: 'b', completed: 1, createTime: NOW, completedAt: NOW },
        ],
        completed: 1,
        plannedCompletionTime: Date.UTC(2025, 6, 1),
      }),
    )
  })

  it('leaves the date key out when no date is chosen', () => {
    const { plan: created } = addPlan([], { name: 'x', items: [] }, NOW)
    expect('plannedCompletionTime' in created).toBe(false)
    expect(created.completed).toBe(0)
  })

  it('gives colliding ids the next free number', () => {
    expect(claimId(5, new Set([5, 6, 8]))).toBe(7)
    const { plan: created } = addPlan(
      [plan({ id: NOW })],
      {
        name: 'x',
        items: [
          { name: 'a', completed: 0 },
          { name: 'b', completed: 0 },
          { name: 'c', completed: 0 },
        ],
      },
      NOW,
      () => 0.5,
    )
    expect(created.id).toBe(NOW + 1)
    expect(created.createTime).toBe(NOW + 1)
    expect(created.items.map((item) => item.id)).toEqual([NOW + 500, NOW + 501, NOW + 502])
  })

  describe('update', () => {
    const stored = plan({
      id: 7,
      createTime: 7,
      name: 'old',
      items: [
        { id: 10, name: 'keep', completed: 1, createTime: 3, completedAt: 4 },
        { id: 11, name: 'drop', completed: 0, createTime: 3 },
        { id: 12, name: 'tick', completed: 0, createTime: 3 },
      ],
      completed: 0,
      plannedCompletionTime: Date.UTC(2025, 0, 1),
    })

    it('keeps kept items, adds new ones, clears the date and applies the rule', () => {
      const [updated] = updatePlan(
        [stored],
        {
          ...stored,
          name: 'new',
          plannedCompletionTime: undefined,
          items: [
            { id: 12, createTime: 3, name: 'tick', completed: 1 },
            { id: 10, createTime: 3, name: 'kept, renamed', completed: 1 },
            { name: 'fresh', completed: 1 },
          ],
        },
        NOW,
        zeroRandom,
      )
      expect(updated).toEqual({
        id: 7,
        createTime: 7,
        name: 'new',
        completed: 1,
        items: [
          { id: 12, name: 'tick', completed: 1, createTime: 3, completedAt: NOW },
          { id: 10, name: 'kept, renamed', completed: 1, createTime: 3, completedAt: 4 },
          { id: NOW, name: 'fresh', completed: 1, createTime: NOW, completedAt: NOW },
        ],
      })
      expect('plannedCompletionTime' in updated).toBe(false)
    })

    it('moves a new item off an id that a kept item holds', () => {
      const [updated] = updatePlan(
        [stored],
        { ...stored, items: [{ name: 'fresh', completed: 0 }, { ...stored.items[0] }] },
        10,
        zeroRandom,
      )
      expect(updated.items.map((item) => item.id)).toEqual([11, 10])
    })

    it('unticking drops the tick time; an unknown plan changes nothing', () => {
      const [updated] = updatePlan(
        [stored],
        { ...stored, items: [{ ...stored.items[0], completed: 0 }] },
        NOW,
      )
      expect(updated.items[0]).toEqual({ id: 10, name: 'keep', completed: 0, createTime: 3 })
      const plans = [stored]
      expect(updatePlan(plans, { ...stored, id: 99 }, NOW)).toBe(plans)
    })
  })

  describe('items', () => {
    const base = [
      plan({ id: 1 }),
      plan({ id: 2, items: [{ id: 5, name: 'a', completed: 0, createTime: 5 }] }),
    ]

    it('adds an item at the end, with the next free id when the clock collides', () => {
      const plans = addItem(base, 2, 'b', 5)
      expect(plans[1].items[1]).toEqual({ id: 6, name: 'b', completed: 0, createTime: 5 })
      expect(plans[1].completed).toBe(0)
      expect(plans[0]).toBe(base[0])
    })

    it('toggles on and off, recording the tick time, with the completion rule', () => {
      const on = toggleItem(base, 2, 5, NOW)
      expect(on[1].items[0]).toEqual({
        id: 5,
        name: 'a',
        completed: 1,
        createTime: 5,
        completedAt: NOW,
      })
      expect(on[1].completed).toBe(1)
      const off = toggleItem(on, 2, 5, NOW + 1)
      expect(off[1].items[0]).toEqual(base[1].items[0])
      expect(off[1].completed).toBe(0)
    })

    it('deleting the last open item completes nothing when the list empties', () => {
      const plans = deleteItem(base, 2, 5)
      expect(plans[1].items).toEqual([])
      expect(plans[1].completed).toBe(0)
    })

    it.each([
      ['add to an unknown plan', (p: readonly Plan[]) => addItem(p, 9, 'x', NOW)],
      ['delete an unknown item', (p: readonly Plan[]) => deleteItem(p, 2, 9)],
      ['toggle in an unknown plan', (p: readonly Plan[]) => toggleItem(p, 9, 5, NOW)],
      ['delete an unknown plan', (p: readonly Plan[]) => deletePlan(p, 9)],
    ])('%s changes nothing', (_, operation) => {
      expect(operation(base)).toBe(base)
    })
  })

  it('counts plans for the header, overdue ones as in progress', () => {
    const plans = [
      plan({ completed: 1 }),
      plan({ plannedCompletionTime: Date.UTC(2000, 0, 1) }),
      plan(),
    ]
    expect(planTotals(plans)).toEqual({ total: 3, completed: 1, inProgress: 2 })
  })
})
