import { describe, expect, it } from 'vitest'
import { enqueueReminder, showFirst, withoutReminder, type QueuedReminder } from './reminderQueue'

function entry(id: string, title = id, silent = false): QueuedReminder {
  return { id, title, desc: '', soundSrc: '', silent }
}

const ids = (queue: QueuedReminder[]) => queue.map((queued) => `${queued.id}:${queued.title}`)

describe('reminder queue', () => {
  it.each([
    ['two reminders of one tick both wait their turn', [entry('a'), entry('b')], ['a:a', 'b:b']],
    [
      'the same reminder again takes its place',
      [entry('a'), entry('b'), entry('a', 'A2')],
      ['a:A2', 'b:b'],
    ],
    ['reminders without an id never merge', [entry(''), entry('')], [':', ':']],
  ])('%s', (_, raised, expected) => {
    const queue = raised.reduce<QueuedReminder[]>(enqueueReminder, [])
    expect(ids(queue)).toEqual(expected)
  })

  it('a reminder raised again sounds again, even one shown quietly before', () => {
    const queue = enqueueReminder([entry('a', 'a', true)], entry('a'))
    expect(queue[0].silent).toBe(false)
  })

  it('shows a requested reminder first, once', () => {
    const queue = [entry('a'), entry('b'), entry('c')]
    expect(ids(showFirst(queue, entry('c', 'C')))).toEqual(['c:C', 'a:a', 'b:b'])
    expect(ids(withoutReminder(queue, 'b'))).toEqual(['a:a', 'c:c'])
  })
})
