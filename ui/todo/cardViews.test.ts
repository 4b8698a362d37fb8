import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { FakeStorage } from '../store/fakeStorage'
import { dayGroups, openingOrder, unfinishedDayGroups, withTicksOn } from './cardViews'
import { cardsDueOn } from './dueToday'
import { groupDatedCards, sortOnLoad } from './ordering'
import { todayAgenda } from './schedule'
import { readTodoCards, todoListDocument } from './todoDocument'
import type { TodoRecord } from './types'

function card(id: string, datetime: string, done: boolean[], extra: Partial<TodoRecord> = {}) {
  return {
    id,
    title: `卡片${id}`,
    datetime,
    type: 'normal',
    tasks: done.map((completed, at) => ({ id: `${id}-${at}`, content: '事项', completed })),
    icon: '',
    bgColor: '',
    ...extra,
  } as TodoRecord
}

// Local time: 2025-04-30 is a Wednesday.
const WED = new Date(2025, 3, 30, 10, 0, 0)
const THU = new Date(2025, 4, 1, 0, 0, 5)

const STORED: unknown[] = [
  card('a', '2025-04-30 18:00:00', [false]),
  card('b', '2025-04-29 09:00:00', [true, true]),
  'no card',
  card('c', '2025-04-30 08:00:00', [true]),
  card('d', '', [false]),
  card('e', '21:00:00', [true], { type: 'day', occurrenceDate: '2025-04-30' }),
  card('f', '2025-04-29 07:00:00', [true, false]),
]

let storage: FakeStorage

beforeEach(() => {
  storage = new FakeStorage()
  vi.stubGlobal('localStorage', storage)
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

afterEach(() => {
  vi.restoreAllMocks()
  vi.unstubAllGlobals()
})

describe('the todo page works each view out once per stored list', () => {
  it('gives the same results as working them out afresh, and the same objects when asked again', () => {
    storage.setItem('todoList', JSON.stringify(STORED))
    const { cards } = readTodoCards()
    expect(cards.map((entry) => entry.id)).toEqual(['a', 'b', 'c', 'd', 'e', 'f'])
    expect(readTodoCards().cards).toBe(cards)

    const opened = openingOrder(cards)
    expect(opened).toEqual(sortOnLoad(cards))
    expect(openingOrder(cards)).toBe(opened)

    const shown = withTicksOn(opened, WED)
    expect(withTicksOn(opened, new Date(2025, 3, 30, 23, 59))).toBe(shown)
    expect(dayGroups(shown)).toEqual(groupDatedCards(shown))
    expect(dayGroups(shown)).toBe(dayGroups(shown))
    // The timeline hides finished cards from the list's own groups.
    expect(unfinishedDayGroups(shown)).toEqual(groupDatedCards(shown, true))
    expect(unfinishedDayGroups(shown).map((group) => group.dateKey)).toEqual([
      '2025-04-29',
      '2025-04-30',
      '',
    ])
    expect(unfinishedDayGroups(shown)[0].cards).toEqual([dayGroups(shown)[0].cards[0]])
  })

  it('follows a replace of the document: the new list is worked out afresh', async () => {
    storage.setItem('todoList', JSON.stringify(STORED))
    const before = readTodoCards().cards
    const groupsBefore = dayGroups(before)
    const replaced = [card('g', '2025-04-28 12:00:00', [false]), ...before.slice(1)]
    await todoListDocument.save(replaced)

    const after = readTodoCards().cards
    expect(after).not.toBe(before)
    expect(after.map((entry) => entry.id)).toEqual(['g', 'b', 'c', 'd', 'e', 'f'])
    expect(openingOrder(after)[0].id).toBe('g')
    expect(dayGroups(after)[0]).toEqual({ dateKey: '2025-04-28', cards: [after[0]] })
    // The old list's views are untouched by the new one.
    expect(dayGroups(before)).toBe(groupsBefore)
    expect(groupsBefore.flatMap((group) => group.cards).map((entry) => entry.id)).not.toContain('g')
  })

  it("a new day unticks a recurring card's tasks, and the old day's answer is not reused", () => {
    const cards = readStoredFixture()
    const wednesday = withTicksOn(cards, WED)
    expect(wednesday.find((entry) => entry.id === 'e')?.tasks[0].completed).toBe(true)
    const thursday = withTicksOn(cards, THU)
    expect(thursday).not.toBe(wednesday)
    expect(thursday.find((entry) => entry.id === 'e')).toMatchObject({
      occurrenceDate: '2025-05-01',
      tasks: [{ completed: false }],
    })
    // One-time cards stay the same objects.
    expect(thursday[0]).toBe(cards[0])
  })
})

describe("today's cards, shared by the home page and the tray's count", () => {
  it('are the agenda of the cards, kept per list and day and followed across a replace', async () => {
    storage.setItem('todoList', JSON.stringify(STORED))
    const read = todoListDocument.load()
    if (read.kind !== 'ok') throw new Error('the fixture is readable')
    const due = cardsDueOn(read.value, WED)
    expect(due.map((entry) => entry.id)).toEqual(['c', 'a', 'e'])
    expect(due).toEqual(todayAgenda(readTodoCards().cards, WED))
    expect(cardsDueOn(read.value, new Date(2025, 3, 30, 22, 0))).toBe(due)
    expect(cardsDueOn(read.value, THU).map((entry) => entry.id)).toEqual(['e'])

    await todoListDocument.save([card('h', '2025-04-30 06:00:00', [false]), ...read.value])
    const replaced = todoListDocument.load()
    if (replaced.kind !== 'ok') throw new Error('the saved list is readable')
    expect(cardsDueOn(replaced.value, WED).map((entry) => entry.id)).toEqual(['h', 'c', 'a', 'e'])
  })
})

function readStoredFixture(): TodoRecord[] {
  storage.setItem('todoList', JSON.stringify(STORED))
  return readTodoCards().cards
}
