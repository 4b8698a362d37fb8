import { describe, expect, it } from 'vitest'
import type { TodoRecord, TodoTask } from '../todo/types'
import {
  AGENDA_CARD_LIMIT,
  applyTaskToggle,
  completionMessage,
  completionSummary,
  shownAgenda,
  summaryText,
} from './agenda'

function task(id: string, completed: boolean, content = `任务${id}`): TodoTask {
  return { id, content, completed }
}

function card(id: string, tasks: TodoTask[]): TodoRecord {
  return { id, title: id, datetime: '09:00:00', type: 'day', tasks, icon: '⭐', bgColor: '#FFD6E7' }
}

describe('completionSummary', () => {
  it.each([
    ['no cards', [], 0, 0, 0],
    ['cards without tasks', [card('a', []), card('b', [])], 0, 0, 0],
    ['1 of 3', [card('a', [task('1', true), task('2', false), task('3', false)])], 1, 3, 33],
    [
      '2 of 3',
      [card('a', [task('1', true), task('2', true)]), card('b', [task('3', false)])],
      2,
      3,
      67,
    ],
    [
      'half up: 1 of 8',
      [card('a', [task('1', true), ...'2345678'.split('').map((i) => task(i, false))])],
      1,
      8,
      13,
    ],
    ['all done', [card('a', [task('1', true)])], 1, 1, 100],
    [
      'a card whose tasks are no list',
      [{ ...card('a', []), tasks: null } as unknown as TodoRecord],
      0,
      0,
      0,
    ],
  ])('%s', (_, cards, completed, total, percentage) => {
    expect(completionSummary(cards)).toEqual({ completed, total, percentage })
  })

  it('reads as the summary line', () => {
    expect(summaryText({ completed: 1, total: 3, percentage: 33 })).toBe(
      '今日任务完成情况：1/3 (33%)',
    )
  })
})

describe('applyTaskToggle', () => {
  const open = card('c1', [task('t1', true, '已做'), task('t2', false, '写报告')])
  const copy: unknown[] = [card('c0', [task('x', false)]), open, 'not a card']
  const agenda = [open]

  it('ticks the task in the copy and names it, leaving other entries alone', () => {
    const reported = [task('t1', true, '已做'), task('t2', true, '写报告')]
    const result = applyTaskToggle(copy, agenda, 'c1', reported)
    expect(result?.completedTask?.content).toBe('写报告')
    expect(result?.cards).toEqual([
      copy[0],
      { ...open, tasks: [task('t1', true, '已做'), task('t2', true, '写报告')] },
      'not a card',
    ])
    expect(completionMessage(result!.completedTask!)).toBe('任务"写报告"已完成！')
    // The copy given in is not changed.
    expect((copy[1] as TodoRecord).tasks[1].completed).toBe(false)
  })

  it('unticking changes the copy but names no task', () => {
    const result = applyTaskToggle(copy, agenda, 'c1', [task('t1', false), task('t2', false)])
    expect((result?.cards[1] as TodoRecord).tasks.map((t) => t.completed)).toEqual([false, false])
    expect(result?.completedTask).toBeNull()
  })

  it.each([
    ['a card not in the agenda', 'c0', [task('x', true)]],
    ['an unknown card', 'gone', [task('t1', true)]],
    ['entries without `completed`', 'c1', [{ id: 't1' }, 'x']],
    ['an empty list', 'c1', []],
  ])('changes nothing for %s', (_, id, reported) => {
    expect(applyTaskToggle(copy, agenda, id, reported)).toBeNull()
  })

  it('skips a task that is no longer in the copy and applies the rest', () => {
    const shown = card('c1', [task('gone', false), task('t2', false, '写报告')])
    const result = applyTaskToggle(copy, [shown], 'c1', [task('gone', true), task('t2', true)])
    expect((result?.cards[1] as TodoRecord).tasks).toEqual([
      task('t1', true, '已做'),
      task('t2', true, '写报告'),
    ])
    expect(result?.completedTask?.content).toBe('写报告')
  })
})

describe('the shortened agenda', () => {
  const day = (n: number) => Array.from({ length: n }, (_, i) => i)

  it.each([
    [0, 0, 0],
    [AGENDA_CARD_LIMIT - 1, AGENDA_CARD_LIMIT - 1, 0],
    [AGENDA_CARD_LIMIT, AGENDA_CARD_LIMIT, 0],
    [AGENDA_CARD_LIMIT + 1, AGENDA_CARD_LIMIT, 1],
    [1100, AGENDA_CARD_LIMIT, 1100 - AGENDA_CARD_LIMIT],
  ])('%i cards due → %i drawn, %i more', (due, drawn, more) => {
    const result = shownAgenda(day(due))
    expect(result.shown).toEqual(day(drawn))
    expect(result.more).toBe(more)
  })
})
