import { describe, expect, it } from 'vitest'
import {
  addSnooze,
  MAX_RAISED,
  pruneRaised,
  readRaisedList,
  readSnoozedList,
  SNOOZE_MS,
  takeDueSnoozes,
  type RaisedReminder,
} from './reminderLog'

const DAY = 24 * 3600 * 1000
const NOW = new Date(2025, 3, 30, 9, 0, 0).getTime()

function raised(id: string, due: number, raisedAt = due - 3600_000): RaisedReminder {
  return { id, cardId: id, due, lead: 3600, raisedAt }
}

describe('pruneRaised', () => {
  it.each([
    ['due ahead', NOW + 3600_000, true],
    ['due an hour ago', NOW - 3600_000, true],
    ['due just under two days ago', NOW - 2 * DAY + 1, true],
    ['due two days ago', NOW - 2 * DAY, false],
    ['due a week ago', NOW - 7 * DAY, false],
  ])('keeps an entry %s: %s', (_, due, kept) => {
    expect(pruneRaised([raised('a', due)], NOW)).toHaveLength(kept ? 1 : 0)
  })

  it(`keeps the ${MAX_RAISED} latest raised, in their order`, () => {
    const log = Array.from({ length: MAX_RAISED + 5 }, (_, n) => raised(`r${n}`, NOW + n))
    const kept = pruneRaised(log, NOW)
    expect(kept).toHaveLength(MAX_RAISED)
    expect(kept[0].id).toBe('r5')
    expect(kept.at(-1)?.id).toBe(`r${MAX_RAISED + 4}`)
  })
})

describe('reading the stored lists', () => {
  const good = raised('a', NOW)
  it.each([
    ['not a list', { a: good }, []],
    ['a good entry among junk', [null, 3, 'x', good, { ...good, due: 'soon' }], [good]],
    ['an entry without raisedAt', [{ ...good, raisedAt: undefined }], []],
  ])('raised log: %s', (_, stored, expected) => {
    expect(readRaisedList(stored)).toEqual(expected)
  })

  it('snoozes need an instant to raise at', () => {
    const snooze = { id: 'a', cardId: 'a', due: NOW, lead: 60, until: NOW }
    expect(readSnoozedList([snooze, { ...snooze, until: null }])).toEqual([snooze])
  })
})

describe('snoozes', () => {
  it('a second snooze of one reminder replaces the first', () => {
    const first = addSnooze([], raised('a', NOW + DAY), NOW)
    const both = addSnooze(
      addSnooze(first, raised('b', NOW + DAY), NOW),
      raised('a', NOW + DAY),
      NOW + 60_000,
    )
    expect(both.map((s) => [s.id, s.until])).toEqual([
      ['b', NOW + SNOOZE_MS],
      ['a', NOW + 60_000 + SNOOZE_MS],
    ])
  })

  it('takes those whose time has come, earliest first', () => {
    const at = (id: string, until: number) => ({ id, cardId: id, due: NOW + DAY, lead: 60, until })
    const { due, pending } = takeDueSnoozes(
      [at('late', NOW), at('later', NOW + 1), at('early', NOW - 5)],
      NOW,
    )
    expect(due.map((s) => s.id)).toEqual(['early', 'late'])
    expect(pending.map((s) => s.id)).toEqual(['later'])
  })
})
