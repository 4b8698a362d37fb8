import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import {
  allTasksCompleted,
  durationText,
  matchDescription,
  matchReminders,
  occursAt,
  planTick,
  remainingDescription,
  reminderDescription,
} from './occurrence'
import type { TodoRecord } from './types'

const HOUR = [{ time: 3600, enabled: true }]

function card(
  type: TodoRecord['type'],
  datetime: string,
  extra: Partial<TodoRecord> = {},
): TodoRecord {
  return { id: 'c1', title: 't', datetime, type, tasks: [], icon: '', bgColor: '', ...extra }
}

// Local time; April 2025: the 30th is a Wednesday, 3 May a Saturday.
function at(
  month: number,
  day: number,
  hour: number,
  minute: number,
  second: number,
  ms = 0,
): Date {
  return new Date(2025, month - 1, day, hour, minute, second, ms)
}

function match(todo: unknown, leads: unknown, now: Date) {
  return matchReminders(todo, planTick(leads, now))
}

describe('matchReminders: whole seconds left above 0 and at most lead time + 2', () => {
  const normal = card('normal', '2025-04-30 10:00:00')
  const LATE = false
  const ON_TIME = true
  // Each match as [lead time, raised on time, whole seconds left].
  it.each([
    ['3603 s left', at(4, 30, 8, 59, 57), HOUR, []],
    ['3602.999 s left', at(4, 30, 8, 59, 57, 1), HOUR, [[3600, ON_TIME, 3602]]],
    ['3598 s left', at(4, 30, 9, 0, 2), HOUR, [[3600, ON_TIME, 3598]]],
    [
      '3597.999 s left: its moment passed unseen',
      at(4, 30, 9, 0, 2, 1),
      HOUR,
      [[3600, LATE, 3597]],
    ],
    ['created 30 minutes before', at(4, 30, 9, 30, 0), HOUR, [[3600, LATE, 1800]]],
    ['1 s left', at(4, 30, 9, 59, 59), HOUR, [[3600, LATE, 1]]],
    ['0.5 s left', at(4, 30, 9, 59, 59, 500), HOUR, []],
    ['due time passed', at(4, 30, 10, 0, 1), HOUR, []],
    ['disabled entry', at(4, 30, 9, 0, 0), [{ time: 3600, enabled: false }], []],
    ['lead −1, 1 s left', at(4, 30, 9, 59, 59), [{ time: -1, enabled: true }], []],
    ['lead 90.5, 93 s left', at(4, 30, 9, 58, 27), [{ time: 90.5, enabled: true }], []],
    [
      'lead 90.5, 92 s left',
      at(4, 30, 9, 58, 28),
      [{ time: 90.5, enabled: true }],
      [[90.5, ON_TIME, 92]],
    ],
    [
      'lead 90.5, 89 s left',
      at(4, 30, 9, 58, 31),
      [{ time: 90.5, enabled: true }],
      [[90.5, ON_TIME, 89]],
    ],
    [
      'lead 90.5, 88 s left',
      at(4, 30, 9, 58, 32),
      [{ time: 90.5, enabled: true }],
      [[90.5, LATE, 88]],
    ],
    [
      'leads 600 and 601 in one tick',
      at(4, 30, 9, 50, 0),
      [
        { time: 600, enabled: true },
        { time: 601, enabled: true },
      ],
      [
        [600, ON_TIME, 600],
        [601, ON_TIME, 600],
      ],
    ],
    [
      'leads 600 and 3600, 5 minutes left: both passed unseen',
      at(4, 30, 9, 55, 0),
      [
        { time: 600, enabled: true },
        { time: 3600, enabled: true },
      ],
      [
        [600, LATE, 300],
        [3600, LATE, 300],
      ],
    ],
    [
      'two entries of one time both match (the key makes them one)',
      at(4, 30, 9, 0, 0),
      [HOUR[0], HOUR[0]],
      [
        [3600, ON_TIME, 3600],
        [3600, ON_TIME, 3600],
      ],
    ],
    [
      'lead of 25 hours',
      at(4, 29, 9, 0, 0),
      [{ time: 90000, enabled: true }],
      [[90000, ON_TIME, 90000]],
    ],
    ['no lead times', at(4, 30, 9, 0, 0), [], []],
    ['lead times not a list', at(4, 30, 9, 0, 0), null, []],
  ])('%s', (_, now, leads, expected) => {
    expect(match(normal, leads, now).map((m) => [m.time, m.onTime, m.secondsLeft])).toEqual(
      expected,
    )
  })

  it.each([
    ['an empty datetime', card('normal', '')],
    ['a date-time that does not exist', card('normal', '2025-04-31 10:00:00')],
    ['a number as datetime', { ...card('normal', ''), datetime: 5 }],
    ['an unknown type', card('normal', '2025-04-30 10:00:00', { type: 'yearly' as 'normal' })],
    ['a week card without weekday', card('week', '10:00:00')],
    ['a month card without day', card('month', '10:00:00')],
    ['a recurring card with a date', card('day', '2025-04-30 10:00:00')],
    ['null', null],
    ['a number', 42],
  ])('skips %s', (_, todo) => {
    expect(match(todo, HOUR, at(4, 30, 9, 0, 0))).toEqual([])
  })

  it('reads a "normal" card in the date-and-time field form too', () => {
    expect(match(card('normal', '2025-04-30T10:00'), HOUR, at(4, 30, 9, 0, 0))).toHaveLength(1)
  })
})

describe('the due moment (lead time 0): from the due instant on, for half an hour', () => {
  const AT_DUE = [{ time: 0, enabled: true }]
  const normal = card('normal', '2025-04-30 10:00:00')
  const daily = card('day', '10:00:00')
  const late = card('day', '23:50:00')
  const thursdays = card('week', '10:00:00', { dayOfWeek: 4 })
  // Each match as [occurrence, raised on time, popup line].
  it.each([
    ['2 s before', normal, at(4, 30, 9, 59, 58), []],
    ['1 s before: not yet', normal, at(4, 30, 9, 59, 59), []],
    ['1 ms before', normal, at(4, 30, 9, 59, 59, 999), []],
    ['exactly at the due moment', normal, at(4, 30, 10, 0, 0), [['04-30 10:00', true, '已到期']]],
    ['just after', normal, at(4, 30, 10, 0, 0, 400), [['04-30 10:00', true, '已到期']]],
    ['59 s after: still on time', normal, at(4, 30, 10, 0, 59), [['04-30 10:00', true, '已到期']]],
    [
      'after a sleep of 12 minutes',
      normal,
      at(4, 30, 10, 12, 5),
      [['04-30 10:00', false, '已逾期12分钟']],
    ],
    [
      'the last moment of the grace',
      normal,
      at(4, 30, 10, 29, 59, 999),
      [['04-30 10:00', false, '已逾期29分钟']],
    ],
    ['the grace over', normal, at(4, 30, 10, 30, 0), []],
    ['hours later (a late start)', normal, at(4, 30, 14, 0, 0), []],
    ['a daily card, at its moment', daily, at(4, 30, 10, 0, 0), [['04-30 10:00', true, '已到期']]],
    ['a daily card, the evening before', daily, at(4, 29, 22, 0, 0), []],
    [
      "a daily card at 23:50, after midnight: the evening's occurrence",
      late,
      at(5, 1, 0, 5, 0),
      [['04-30 23:50', false, '已逾期15分钟']],
    ],
    ['a weekly card, on another day', thursdays, at(4, 30, 10, 0, 0), []],
    ['a weekly card, on its day', thursdays, at(5, 1, 10, 0, 0), [['05-01 10:00', true, '已到期']]],
  ])('%s', (_, todo, now, expected) => {
    const found = match(todo, AT_DUE, now).map((m) => [
      m.key.slice(m.key.indexOf('@') + 6, m.key.indexOf('@') + 17),
      m.onTime,
      matchDescription(m),
    ])
    expect(found).toEqual(expected)
  })

  it('keys the due moment by lead time 0, one key per occurrence', () => {
    const keys = [at(4, 30, 10, 0, 0), at(4, 30, 10, 0, 30), at(5, 1, 10, 0, 1)].map(
      (now) => match(card('day', '10:00:00', { id: 'd' }), AT_DUE, now)[0].key,
    )
    expect(keys).toEqual([
      'd@2025-04-30 10:00:00-0',
      'd@2025-04-30 10:00:00-0',
      'd@2025-05-01 10:00:00-0',
    ])
  })

  it('takes a lead time of 0 from the settings as the due moment, beside a lead time', () => {
    const points = [
      { time: 600, enabled: true },
      { time: '0', enabled: true },
    ]
    expect(match(normal, points, at(4, 30, 9, 59, 59)).map((m) => m.time)).toEqual([600])
    expect(match(normal, points, at(4, 30, 10, 0, 0)).map((m) => m.time)).toEqual([0])
  })
})

describe('recurring cards are measured against the occurrence ahead', () => {
  it.each([
    ['daily, today', card('day', '10:00:00'), at(4, 30, 9, 0, 0), true],
    ['daily, HH:MM', card('day', '10:00'), at(4, 30, 9, 0, 0), true],
    ['daily 00:30, the evening before', card('day', '00:30:00'), at(4, 29, 23, 29, 58), true],
    [
      'weekly Wednesday, on Wednesday',
      card('week', '10:00:00', { dayOfWeek: 3 }),
      at(4, 30, 9, 0, 0),
      true,
    ],
    [
      'weekly Thursday, on Wednesday',
      card('week', '10:00:00', { dayOfWeek: 4 }),
      at(4, 30, 9, 0, 0),
      false,
    ],
    [
      'weekly Sunday 00:30, Saturday night',
      card('week', '00:30:00', { dayOfWeek: 0 }),
      at(5, 3, 23, 29, 58),
      true,
    ],
    [
      'weekly Monday 00:30, Saturday night',
      card('week', '00:30:00', { dayOfWeek: 1 }),
      at(5, 3, 23, 29, 58),
      false,
    ],
    [
      'monthly 30th, on the 30th',
      card('month', '10:00:00', { dayOfMonth: 30 }),
      at(4, 30, 9, 0, 0),
      true,
    ],
    [
      'monthly 29th, on the 30th',
      card('month', '10:00:00', { dayOfMonth: 29 }),
      at(4, 30, 9, 0, 0),
      false,
    ],
    [
      'monthly 1st 00:30, last evening of April',
      card('month', '00:30:00', { dayOfMonth: 1 }),
      at(4, 30, 23, 29, 58),
      true,
    ],
    [
      'monthly 31st 00:30, last evening of April',
      card('month', '00:30:00', { dayOfMonth: 31 }),
      at(4, 30, 23, 29, 58),
      false,
    ],
  ])('%s → reminds: %s', (_, todo, now, reminds) => {
    expect(match(todo, HOUR, now)).toHaveLength(reminds ? 1 : 0)
  })

  it.each([
    [
      'daily 10:00, created at 09:30',
      card('day', '10:00:00'),
      at(4, 30, 9, 30, 0),
      ['2025-04-30 10:00:00'],
    ],
    ['daily 10:00, just after 10:00', card('day', '10:00:00'), at(4, 30, 10, 0, 1), []],
    [
      'weekly Wednesday 10:00, started on Wednesday at 09:59:30',
      card('week', '10:00:00', { dayOfWeek: 3 }),
      at(4, 30, 9, 59, 30),
      ['2025-04-30 10:00:00'],
    ],
    [
      'daily 00:30, started at 23:50 the evening before',
      card('day', '00:30:00'),
      at(4, 29, 23, 50, 0),
      ['2025-04-30 00:30:00'],
    ],
  ])('catches up a missed reminder: %s', (_, todo, now, occurrences) => {
    expect(match(todo, HOUR, now).map((m) => m.key.split('@')[1].slice(0, 19))).toEqual(occurrences)
  })

  it('with a lead time longer than the recurrence, catches up every occurrence ahead within it', () => {
    const daily = card('day', '10:00:00')
    const twoDays = [{ time: 172800, enabled: true }]
    const keys = match(daily, twoDays, at(4, 30, 9, 0, 0)).map((m) => m.key)
    expect(keys).toEqual(['c1@2025-04-30 10:00:00-172800', 'c1@2025-05-01 10:00:00-172800'])
  })

  it('with a lead time of a year, catches up five weeks ahead and meets the far edge on time', () => {
    const monthly = card('month', '10:00:00', { dayOfMonth: 30 })
    const year = 366 * 86400
    const farEdge = new Date(2026, 4, 30, 10).getTime()
    const now = new Date(farEdge - year * 1000 - 2000) // 2025-05-29 09:59:58
    const found = match(monthly, [{ time: year, enabled: true }], now).map((m) => [
      m.key.split('@')[1].slice(0, 10),
      m.onTime,
    ])
    expect(found).toEqual([
      ['2025-05-30', false],
      ['2025-06-30', false],
      ['2026-05-30', true],
    ])
  })

  it('reminds a weekly card two days ahead with a two-day lead time', () => {
    const monday = card('week', '09:00:00', { dayOfWeek: 1 })
    expect(match(monday, [{ time: 172800, enabled: true }], at(5, 3, 8, 59, 58))).toHaveLength(1)
  })

  it('names each occurrence in its key, so every day reminds once', () => {
    const daily = card('day', '00:30:00', { id: '1714000000000' })
    const first = match(daily, HOUR, at(4, 29, 23, 29, 58))
    const again = match(daily, HOUR, at(4, 29, 23, 30, 0))
    const nextDay = match(daily, HOUR, at(4, 30, 23, 29, 58))
    expect(first[0].key).toBe('1714000000000@2025-04-30 00:30:00-3600')
    expect(again[0].key).toBe(first[0].key)
    expect(nextDay[0].key).toBe('1714000000000@2025-05-01 00:30:00-3600')
  })

  it('keys a lead time with a fraction by its decimal text', () => {
    const [only] = match(
      card('normal', '2025-04-30 10:00:00'),
      [{ time: 90.5, enabled: true }],
      at(4, 30, 9, 58, 30),
    )
    expect(only.key).toBe('c1@2025-04-30 10:00:00-90.5')
  })
})

// Node reads TZ afresh whenever it is set.
const env = (globalThis as unknown as { process: { env: Record<string, string | undefined> } })
  .process.env

describe('across a daylight-saving change', () => {
  const saved = env.TZ
  let honoured = false
  beforeAll(() => {
    env.TZ = 'Europe/Berlin'
    // Clocks go forward at 02:00 on 30 March 2025 there.
    honoured = new Date(2025, 2, 30, 12).getTimezoneOffset() === -120
  })
  afterAll(() => {
    if (saved === undefined) delete env.TZ
    else env.TZ = saved
  })

  it('reminds a daily card one real hour ahead on the short day', () => {
    if (!honoured) return
    const daily = card('day', '03:30:00')
    // 02:29:58 does not exist that night; 01:29:58 is one hour before 03:30.
    expect(match(daily, HOUR, new Date(2025, 2, 30, 1, 29, 58))).toHaveLength(1)
    expect(match(daily, HOUR, new Date(2025, 2, 30, 0, 29, 58))).toHaveLength(0)
  })
})

describe('the popup line of a match and of a reminder raised again', () => {
  it.each([
    [
      'on time: the lead time',
      { time: 3600, secondsLeft: 3602, onTime: true },
      '还有1小时0分钟0秒到期',
    ],
    [
      'late: the time really left',
      { time: 3600, secondsLeft: 1800, onTime: false },
      '还有30分钟0秒到期',
    ],
    ['late, one second left', { time: 600, secondsLeft: 1, onTime: false }, '还有1秒到期'],
  ])('%s', (_, m, text) => {
    expect(matchDescription(m)).toBe(text)
  })

  const due = at(4, 30, 10, 0, 0).getTime()
  it.each([
    ['50 minutes ahead', at(4, 30, 9, 10, 0), '还有50分钟0秒到期'],
    ['0.5 s ahead', at(4, 30, 9, 59, 59, 500), '已到期'],
    ['at the due time', at(4, 30, 10, 0, 0), '已到期'],
    ['after it', at(4, 30, 10, 5, 0), '已到期'],
  ])('again %s → %s', (_, now, text) => {
    expect(remainingDescription(due, now.getTime())).toBe(text)
  })
})

describe('occursAt: whether a card still has the occurrence of a reminder', () => {
  const tenOnThe30th = at(4, 30, 10, 0, 0).getTime()
  it.each([
    ['normal, same date-time', card('normal', '2025-04-30 10:00:00'), true],
    ['normal, moved by a minute', card('normal', '2025-04-30 10:01:00'), false],
    ['normal, emptied', card('normal', ''), false],
    ['daily, same time', card('day', '10:00:00'), true],
    ['daily, HH:MM', card('day', '10:00'), true],
    ['daily, other time', card('day', '11:00:00'), false],
    ['weekly, that weekday', card('week', '10:00:00', { dayOfWeek: 3 }), true],
    ['weekly, moved to Thursday', card('week', '10:00:00', { dayOfWeek: 4 }), false],
    ['monthly, the 30th', card('month', '10:00:00', { dayOfMonth: 30 }), true],
    ['monthly, moved to the 1st', card('month', '10:00:00', { dayOfMonth: 1 }), false],
    ['not a card', null, false],
  ])('%s → %s', (_, todo, occurs) => {
    expect(occursAt(todo, tenOnThe30th)).toBe(occurs)
  })
})

describe('allTasksCompleted', () => {
  const task = (completed: unknown) => ({ id: 't', content: 'x', completed })
  it.each([
    ['no tasks', [], false],
    ['no tasks member', undefined, false],
    ['one open of two', [task(true), task(false)], false],
    ['all ticked', [task(true), task(true)], true],
    ['a truthy non-boolean is not ticked', [task(true), task(1)], false],
    ['an entry that is no task', [task(true), null], false],
  ])('%s → %s', (_, tasks, done) => {
    expect(allTasksCompleted({ tasks })).toBe(done)
  })
})

describe('durationText', () => {
  it.each([
    [3600, '1小时0分钟0秒'],
    [600, '10分钟0秒'],
    [90, '1分钟30秒'],
    [45, '45秒'],
    [0, '0秒'],
    [3725, '1小时2分钟5秒'],
    [90000, '25小时0分钟0秒'],
    [90.5, '1分钟30.5秒'],
    [90.1, '1分钟30.1秒'],
    [3600.25, '1小时0分钟0.25秒'],
  ])('%s s → %s', (seconds, text) => {
    expect(durationText(seconds)).toBe(text)
  })

  it('wraps it into the popup line', () => {
    expect(reminderDescription(3600)).toBe('还有1小时0分钟0秒到期')
  })
})
