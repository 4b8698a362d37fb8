import { describe, expect, it } from 'vitest'
import { groupDatedCards, recurringRow, sortAfterDateEdit, sortOnLoad } from './ordering'
import type { TodoRecord } from './types'

function card(
  id: string,
  type: TodoRecord['type'],
  datetime: string,
  extra: Partial<TodoRecord> = {},
): TodoRecord {
  return { id, title: id, datetime, type, tasks: [], icon: '', bgColor: '', ...extra }
}

const ids = (cards: TodoRecord[]) => cards.map((c) => c.id)

const MIXED = [
  card('day', 'day', '07:00:00'),
  card('mar1', 'normal', '2025-03-01 09:00:00'),
  card('blank', 'normal', ''),
  card('mar2', 'normal', '2025-03-02 09:00:00'),
  card('week', 'week', '06:00:00', { dayOfWeek: 2 }),
  card('feb', 'normal', '2025-02-28 23:59:59'),
]

describe('page sorts', () => {
  it.each([
    ['on load, earliest first', sortOnLoad, ['feb', 'mar1', 'mar2', 'day', 'blank', 'week']],
    [
      'after a date edit, latest first',
      sortAfterDateEdit,
      ['mar2', 'mar1', 'feb', 'day', 'blank', 'week'],
    ],
  ])('%s; cards without an instant follow in stored order', (_, sort, expected) => {
    expect(ids(sort(MIXED))).toEqual(expected)
  })
})

describe('groupDatedCards', () => {
  it('orders days earliest first and puts cards without a date last', () => {
    const groups = groupDatedCards(MIXED)
    expect(groups.map((g) => [g.dateKey, ids(g.cards)])).toEqual([
      ['2025-02-28', ['feb']],
      ['2025-03-01', ['mar1']],
      ['2025-03-02', ['mar2']],
      ['', ['blank']],
    ])
  })
})

describe('recurringRow', () => {
  it.each([
    ['day', [card('b', 'day', '09:00:00'), card('a', 'day', '08:59:59')], ['a', 'b']],
    [
      'week',
      [
        card('sun', 'week', '08:00:00', { dayOfWeek: 0 }),
        card('none', 'week', '09:00:00'),
        card('sat', 'week', '08:00:00', { dayOfWeek: 6 }),
        card('mon-late', 'week', '10:00:00', { dayOfWeek: 1 }),
        card('mon', 'week', '08:00:00', { dayOfWeek: 1 }),
      ],
      ['none', 'mon', 'mon-late', 'sat', 'sun'],
    ],
    [
      'month',
      [
        card('d15', 'month', '08:00:00', { dayOfMonth: 15 }),
        card('null', 'month', '09:00:00', { dayOfMonth: null }),
        card('d1', 'month', '08:00:00', { dayOfMonth: 1 }),
      ],
      ['d1', 'null', 'd15'],
    ],
  ] as const)('orders the %s row', (type, cards, expected) => {
    expect(ids(recurringRow([...cards, card('n', 'normal', '2025-03-01 08:00:00')], type))).toEqual(
      expected,
    )
  })
})
