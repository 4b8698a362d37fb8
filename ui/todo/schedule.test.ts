import { describe, expect, it } from 'vitest'
import { isDueToday, stableSort, todayAgenda } from './schedule'
import { buildTodoRecord, newTaskId } from './records'
import { COLOR_PALETTE, ICON_PALETTE, type TodoRecord } from './types'

// Wednesday 30 April 2025, 23:59 local time.
const NOW = new Date(2025, 3, 30, 23, 59, 0)
const SUNDAY = new Date(2025, 4, 4, 12, 0, 0)
const WORKDAYS_LIST = [1, 2, 3, 4, 5]

function card(
  type: TodoRecord['type'],
  datetime: string,
  extra: Partial<TodoRecord> = {},
): TodoRecord {
  return {
    id: `${type}-${datetime}`,
    title: 't',
    datetime,
    type,
    tasks: [],
    icon: '',
    bgColor: '',
    ...extra,
  }
}

describe('isDueToday', () => {
  it.each([
    ['day, any day', card('day', '08:00:00'), NOW, true],
    ['day, empty time', card('day', ''), NOW, true],
    ['week on Wednesday', card('week', '08:00:00', { dayOfWeek: 3 }), NOW, true],
    ['week on Sunday, a Wednesday', card('week', '08:00:00', { dayOfWeek: 0 }), NOW, false],
    ['week on Sunday, a Sunday', card('week', '08:00:00', { dayOfWeek: 0 }), SUNDAY, true],
    ['week without a weekday', card('week', '08:00:00'), NOW, false],
    ['week with weekday 7', card('week', '08:00:00', { dayOfWeek: 7 }), SUNDAY, false],
    ['month on the 30th', card('month', '08:00:00', { dayOfMonth: 30 }), NOW, true],
    ['month on the 31st, 30 April', card('month', '08:00:00', { dayOfMonth: 31 }), NOW, false],
    ['month with a null day', card('month', '08:00:00', { dayOfMonth: null }), NOW, false],
    ['normal today at 00:00:01', card('normal', '2025-04-30 00:00:01'), NOW, true],
    ['normal today, time passed', card('normal', '2025-04-30 08:00:00'), NOW, true],
    ['normal yesterday at 23:59:59', card('normal', '2025-04-29 23:59:59'), NOW, false],
    ['normal tomorrow', card('normal', '2025-05-01 00:00:00'), NOW, false],
    ['normal a year earlier', card('normal', '2024-04-30 10:00:00'), NOW, false],
    ['normal without a time', card('normal', '2025-04-30'), NOW, true],
    ['normal, empty', card('normal', ''), NOW, false],
    ['normal, not a date', card('normal', 'tomorrow'), NOW, false],
    ['normal, 31 April', card('normal', '2025-04-31 10:00:00'), NOW, false],
    ['workdays, a Wednesday', card('week', '08:00:00', { weekdays: WORKDAYS_LIST }), NOW, true],
    ['workdays, a Sunday', card('week', '08:00:00', { weekdays: WORKDAYS_LIST }), SUNDAY, false],
    ['Mon and Sun, a Sunday', card('week', '08:00:00', { weekdays: [1, 0] }), SUNDAY, true],
    ['weekdays win over dayOfWeek', card('week', '', { dayOfWeek: 3, weekdays: [0] }), NOW, false],
    ['daily, ends today', card('day', '08:00:00', { endDate: '2025-04-30' }), NOW, true],
    ['daily, ended yesterday', card('day', '08:00:00', { endDate: '2025-04-29' }), NOW, false],
    [
      'weekly, ended before',
      card('week', '', { dayOfWeek: 0, endDate: '2025-05-03' }),
      SUNDAY,
      false,
    ],
    [
      'normal ignores an end date',
      card('normal', '2025-04-30 08:00', { endDate: '2025-01-01' }),
      NOW,
      true,
    ],
  ])('%s → %s', (_, todo, now, due) => {
    expect(isDueToday(todo, now)).toBe(due)
  })
})

describe('todayAgenda', () => {
  const ids = (cards: TodoRecord[]) => cards.map((c) => c.id)

  it.each([
    ['no cards', [], []],
    ['no due card', [card('normal', '2025-04-29 10:00:00', { id: 'a' })], []],
    [
      'normal cards by second',
      [
        card('normal', '2025-04-30 09:30:10', { id: 'late' }),
        card('normal', '2025-04-30 09:30:05', { id: 'early' }),
      ],
      ['early', 'late'],
    ],
    [
      'day cards in one minute tie',
      [card('day', '08:05:59', { id: 'first' }), card('day', '08:05:01', { id: 'second' })],
      ['first', 'second'],
    ],
    [
      'normal 08:45 before day 09:00',
      [
        card('day', '09:00', { id: 'day' }),
        card('normal', '2025-04-30 08:45:00', { id: 'normal' }),
      ],
      ['normal', 'day'],
    ],
    [
      'normal 09:00:30 ties with day 09:00',
      [
        card('normal', '2025-04-30 09:00:30', { id: 'normal' }),
        card('day', '09:00', { id: 'day' }),
      ],
      ['normal', 'day'],
    ],
    [
      'not due cards are left out, stored order decides ties',
      [
        card('week', '07:00:00', { id: 'tue', dayOfWeek: 2 }),
        card('month', '10:00:00', { id: 'm30', dayOfMonth: 30 }),
        card('week', '07:00:00', { id: 'wed', dayOfWeek: 3 }),
        card('day', '07:00:40', { id: 'day' }),
      ],
      ['wed', 'day', 'm30'],
    ],
    [
      'a recurring card without a time goes last',
      [card('day', '', { id: 'none' }), card('day', '23:00:00', { id: 'late' })],
      ['late', 'none'],
    ],
  ])('%s', (_, cards, expected) => {
    const copy = structuredClone(cards)
    expect(ids(todayAgenda(cards, NOW))).toEqual(expected)
    expect(cards).toEqual(copy)
  })
})

describe('stableSort', () => {
  it('matches a stable sort on random input and keeps ties in order', () => {
    const items = Array.from({ length: 257 }, (_, index) => ({ key: (index * 7919) % 13, index }))
    const sorted = stableSort(items, (a, b) => a.key - b.key)
    expect(sorted).toEqual([...items].sort((a, b) => a.key - b.key || a.index - b.index))
  })
})

describe('new records', () => {
  it.each([0, 0.5, 0.999999])('draws icon and colour from the palettes (random %s)', (value) => {
    const record = buildTodoRecord(
      { title: 'x', tasks: [{ content: 'a', completed: false }], datetime: '', type: 'normal' },
      1_700_000_000_000,
      () => value,
    )
    expect(ICON_PALETTE).toContain(record.icon)
    expect(COLOR_PALETTE).toContain(record.bgColor)
  })

  it('writes the members in stored order with ids from the creation time', () => {
    const record = buildTodoRecord(
      {
        title: '月报',
        tasks: [{ content: '写', completed: true }],
        datetime: '09:00:00',
        type: 'month',
        dayOfMonth: null,
      },
      1_700_000_000_123,
      () => 0.25,
    )
    expect(Object.keys(record)).toEqual([
      'id',
      'title',
      'datetime',
      'type',
      'tasks',
      'icon',
      'bgColor',
      'dayOfMonth',
    ])
    expect(record.id).toBe('1700000000123')
    expect(record.tasks[0]).toEqual({ id: '17000000001239', content: '写', completed: true })
    expect(JSON.stringify(record)).toContain('"dayOfMonth":null')
  })

  it('makes task ids of the time and up to nine base-36 characters', () => {
    expect(newTaskId(1_700_000_000_000)).toMatch(/^1700000000000[0-9a-z]{0,9}$/)
  })
})

describe('workdays and end dates from the dialog to the card', () => {
  it('a 工作日 choice stores Monday to Friday and reads as 工作日; an end date is kept', async () => {
    const { draftFromForm, initialDialogForm } = await import('./dialogForm')
    const { dateText } = await import('./cardDate')
    const form = {
      ...initialDialogForm(NOW),
      title: '上班打卡',
      type: 'week' as const,
      weekdays: [5, 1, 3, 2, 4],
      timeValue: '09:00:00',
      endDate: '2025-12-31',
    }
    form.tasks[0].content = '打卡'
    const record = buildTodoRecord(draftFromForm(form), 1)
    expect(record).toMatchObject({ weekdays: [1, 2, 3, 4, 5], dayOfWeek: 1, endDate: '2025-12-31' })
    expect(dateText(record)).toBe('工作日 09:00:00 至2025-12-31')
    expect(dateText({ ...record, weekdays: [0, 3, 1] })).toBe('周一、三、日 09:00:00 至2025-12-31')
  })
})
