import { describe, expect, it } from 'vitest'
import {
  EMPTY_TRASH,
  deleteForGood,
  emptyTrash,
  excerptOfItem,
  moveToTrash,
  parseTrash,
  placeOf,
  purgeExpired,
  putBack,
  takeFromTrash,
  titleOf,
  type Deleted,
  type Trash,
} from './trash'

const DAY = 24 * 60 * 60 * 1000
const NOW = Date.UTC(2026, 11, 14, 12)

const cards = [
  { id: 'a', title: 'A', tasks: [] },
  { id: 'b', title: 'B', tasks: [{ id: 't', content: '买牛奶', completed: false }] },
  { id: 'c', title: 'C', tasks: [] },
]

function deleteFrom<T extends { id: string | number }>(
  list: readonly T[],
  index: number,
  document: Deleted['document'] = 'todoList',
): Deleted {
  return { document, record: list[index], ...placeOf(list, index) }
}

function trashWith(...deleted: [Deleted, number][]): Trash {
  return deleted.reduce((trash, [entry, at]) => moveToTrash(trash, entry, at).trash, EMPTY_TRASH)
}

describe('deleting', () => {
  it('keeps the whole record, its place and a deletion record, newest first', () => {
    const first = moveToTrash(EMPTY_TRASH, deleteFrom(cards, 1), NOW)
    const second = moveToTrash(first.trash, deleteFrom(cards, 0), NOW + 1)
    expect(first.item).toMatchObject({ record: cards[1], index: 1, afterId: 'a', deletedAt: NOW })
    expect(second.trash.items.map((item) => item.record.id)).toEqual(['a', 'b'])
    expect(second.trash.deletions).toEqual([
      { document: 'todoList', id: 'b', deletedAt: NOW },
      { document: 'todoList', id: 'a', deletedAt: NOW + 1 },
    ])
  })

  it('gives the same record deleted twice in one moment two trash entries', () => {
    const once = moveToTrash(EMPTY_TRASH, deleteFrom(cards, 0), NOW)
    const twice = moveToTrash(once.trash, deleteFrom(cards, 0), NOW)
    expect(twice.item.trashId).not.toBe(once.item.trashId)
    expect(twice.trash.deletions).toHaveLength(1)
  })
})

describe('restoring', () => {
  const rest = [cards[0], cards[2]]
  it.each([
    ['the middle one, after its neighbour', 1, rest, ['a', 'b', 'c']],
    ['the first one, at the top', 0, [cards[1], cards[2]], ['a', 'b', 'c']],
    ['the last one, at the end', 2, [cards[0], cards[1]], ['a', 'b', 'c']],
    // Its neighbour went too: the old index holds.
    ['the middle one when its neighbour is gone', 1, [cards[2]], ['c', 'b']],
    ['into a list now shorter than its index', 2, [], ['c']],
  ])('%s', (_, index, now, order) => {
    const item = moveToTrash(EMPTY_TRASH, deleteFrom(cards, index), NOW).item
    const back = putBack(now, item, NOW)
    expect(back.list.map((card) => card.id)).toEqual(order)
    expect(back.renamed).toBe(false)
    expect(back.list.find((card) => card.id === cards[index].id)).toEqual(cards[index])
  })

  it.each([
    ['todoList', 'b', (id: unknown) => typeof id === 'string' && /^\d+$/.test(id)],
    ['plans', 7, (id: unknown) => typeof id === 'number'],
    ['notes', 'note-1', (id: unknown) => typeof id === 'string' && id.startsWith('note-')],
  ] as const)(
    'a %s record whose id exists again gets a fresh id of its kind; neither is overwritten',
    (document, id, ofItsKind) => {
      const record = { id, title: '旧的', name: '旧的' }
      const item = moveToTrash(EMPTY_TRASH, { document, record, index: 0, afterId: null }, NOW).item
      const living = [{ id, title: '新的', name: '新的' }]
      const back = putBack(living, item, NOW + DAY)
      expect(back.renamed).toBe(true)
      expect(back.record.id).not.toBe(id)
      expect(ofItsKind(back.record.id)).toBe(true)
      expect(back.list).toEqual([{ ...record, id: back.record.id }, living[0]])
    },
  )

  it('takes the item and its deletion record out of the trash, the others stay', () => {
    const trash = trashWith([deleteFrom(cards, 0), NOW], [deleteFrom(cards, 1), NOW + 1])
    const taken = takeFromTrash(trash, trash.items[1].trashId)
    expect(taken?.item.record.id).toBe('a')
    expect(taken?.trash.items.map((item) => item.record.id)).toEqual(['b'])
    expect(taken?.trash.deletions.map((entry) => entry.id)).toEqual(['b'])
    expect(takeFromTrash(taken!.trash, trash.items[1].trashId)).toBeNull()
  })
})

describe('deleting for good and purging', () => {
  const trash = trashWith(
    [deleteFrom(cards, 0), NOW - 30 * DAY],
    [deleteFrom(cards, 1), NOW - 30 * DAY + 1],
    [deleteFrom([{ id: 9, name: '计划' }], 0, 'plans'), NOW - DAY],
  )

  it('purges exactly what was deleted 30 days ago or earlier and keeps its deletion record', () => {
    const purged = purgeExpired(trash, NOW)
    expect(purged.items.map((item) => item.record.id)).toEqual([9, 'b'])
    expect(purged.deletions).toContainEqual({
      document: 'todoList',
      id: 'a',
      deletedAt: NOW - 30 * DAY,
      purgedAt: NOW,
    })
    expect(purged.deletions.filter((entry) => entry.purgedAt === undefined)).toHaveLength(2)
  })

  it('keeps a purged deletion record 90 days, then drops it', () => {
    const purged = purgeExpired(trash, NOW)
    expect(purgeExpired(purged, NOW + 90 * DAY - 1).deletions).toHaveLength(3)
    const later = purgeExpired(purged, NOW + 90 * DAY)
    expect(later.deletions.map((entry) => entry.id)).not.toContain('a')
  })

  it('returns the same trash when nothing is due, so nothing is written', () => {
    const fresh = trashWith([deleteFrom(cards, 0), NOW])
    expect(purgeExpired(fresh, NOW + 30 * DAY - 1)).toBe(fresh)
  })

  it('deletes one item for good, or all of them, stamping their deletion records', () => {
    const one = deleteForGood(trash, trash.items[0].trashId, NOW)
    expect(one.items).toHaveLength(2)
    expect(one.deletions.find((entry) => entry.id === 9)?.purgedAt).toBe(NOW)
    const none = emptyTrash(trash, NOW)
    expect(none.items).toEqual([])
    expect(none.deletions.every((entry) => entry.purgedAt === NOW)).toBe(true)
  })
})

describe('reading and showing', () => {
  it('drops entries it cannot read, keeping the stored text aside', () => {
    const good = trashWith([deleteFrom(cards, 1), NOW])
    const parsed = parseTrash({
      items: [...good.items, { trashId: 'x' }],
      deletions: [...good.deletions, 5],
    })
    expect(parsed).toMatchObject({ ok: true, value: good, lossy: true })
    expect(parseTrash([]).ok).toBe(false)
    expect(parseTrash(good)).toEqual({ ok: true, value: good })
  })

  it.each([
    ['todoList', { id: 'b', title: ' 周报 ', tasks: cards[1].tasks }, '周报', '买牛奶'],
    ['plans', { id: 1, name: '学习', items: [{ name: '一' }, { name: '二' }] }, '学习', '一、二'],
    ['notes', { id: 'n', title: '', content: '# 标题\n**粗体**' }, '（无标题）', '标题 粗体'],
  ] as const)('%s: title and plain excerpt', (document, record, title, excerpt) => {
    expect(titleOf({ document, record })).toBe(title)
    expect(excerptOfItem({ document, record }).replace(/\s+/g, ' ').trim()).toBe(excerpt)
  })
})
