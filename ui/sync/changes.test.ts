import { describe, expect, it } from 'vitest'
import {
  allChanges,
  compareInSlices,
  conflictTitle,
  detectLocalChanges,
  itemKey,
  mergeChanges,
  newestOwnStamp,
  unsentChanges,
  type ItemTables,
  type LocalLists,
} from './changes'
import { flatten, isAlive, unflatten } from './flatten'
import { HybridClock, wallOf } from './hlc'
import { emptyItems, type SyncedDocument } from './syncState'
import { card, note, plan } from './simulatedComputer'
import { slicer } from './slices'

type Row = Record<string, unknown> & { id: string | number }

const noLists = (): Record<SyncedDocument, Row[]> => ({ todoList: [], notes: [], plans: [] })

/**
 * Two computers that agreed on `start`, each changing its copy, then each
 * merging the other's changes: both must end with the same records.
 */
function concurrent(
  doc: SyncedDocument,
  start: Row,
  onA: (row: Row) => Row | null,
  onB: (row: Row) => Row | null,
) {
  let wall = 1000
  const clocks = {
    a: new HybridClock('A', () => wall),
    b: new HybridClock('B', () => wall),
  }
  const agreedLists = { ...noLists(), [doc]: [start] }
  const agreed = detectLocalChanges(emptyItems(), agreedLists as LocalLists, clocks.a, {
    deviceId: 'A',
    deviceName: 'A',
    restoredFrom: null,
  }).items
  const agreedUpTo = newestOwnStamp(agreed, 'A')
  const edited = (['a', 'b'] as const).map((side) => {
    wall += 100
    const row = (side === 'a' ? onA : onB)(structuredClone(start))
    const lists = { ...noLists(), [doc]: row ? [row] : [] } as LocalLists
    const id = side === 'a' ? 'A' : 'B'
    return detectLocalChanges(agreed, lists, clocks[side], {
      deviceId: id,
      deviceName: id === 'A' ? '办公室' : '家里',
      restoredFrom: null,
    }).items
  })
  const fromA = unsentChanges(edited[0], 'A', agreedUpTo)
  const fromB = unsentChanges(edited[1], 'B', agreedUpTo)
  const a = { tables: edited[0] }
  const b = { tables: edited[1] }
  const tablesA: ItemTables = { ...a.tables }
  const tablesB: ItemTables = { ...b.tables }
  mergeChanges(tablesA, fromB, clocks.a, { deviceId: 'A', deviceName: '办公室' })
  mergeChanges(tablesB, fromA, clocks.b, { deviceId: 'B', deviceName: '家里' })
  // A second exchange of everything carries what the first one made (a conflict copy).
  mergeChanges(tablesB, allChanges(tablesA), clocks.b, { deviceId: 'B', deviceName: '家里' })
  mergeChanges(tablesA, allChanges(tablesB), clocks.a, { deviceId: 'A', deviceName: '办公室' })
  const view = (tables: ItemTables) =>
    Object.fromEntries(
      (['todoList', 'notes', 'plans'] as const).map((d) => [
        d,
        Object.values(tables[d])
          .filter(isAlive)
          .map((item) => unflatten(d, item, d === doc ? start : undefined))
          .sort((x, y) => String(x.id).localeCompare(String(y.id))),
      ]),
    )
  return { a: view(tablesA), b: view(tablesB), tablesA, tablesB }
}

describe('merge of concurrent changes (A changes first, B later)', () => {
  it('the same field: the later change wins on both computers', () => {
    const { a, b } = concurrent(
      'todoList',
      card('c1', '买菜'),
      (row) => ({ ...row, title: '买水果' }),
      (row) => ({ ...row, title: '买牛奶' }),
    )
    expect(a).toEqual(b)
    expect(a.todoList).toEqual([expect.objectContaining({ title: '买牛奶' })])
  })

  it('different fields both stay', () => {
    const { a, b } = concurrent(
      'todoList',
      card('c1', '买菜'),
      (row) => ({ ...row, title: '买水果' }),
      (row) => ({ ...row, datetime: '2026-12-21T10:00' }),
    )
    expect(a).toEqual(b)
    expect(a.todoList[0]).toMatchObject({ title: '买水果', datetime: '2026-12-21T10:00' })
  })

  it('a task added on each side: both tasks, once each, in a stable order', () => {
    const start = card('c1', '出差', [{ id: 't1', content: '订票' }])
    const { a, b } = concurrent(
      'todoList',
      start,
      (row) => ({
        ...row,
        tasks: [...(row.tasks as Row[]), { id: 'ta', content: '订酒店', completed: false }],
      }),
      (row) => ({
        ...row,
        tasks: [...(row.tasks as Row[]), { id: 'tb', content: '带充电器', completed: false }],
      }),
    )
    expect(a).toEqual(b)
    expect((a.todoList[0].tasks as Row[]).map((task) => task.content)).toEqual([
      '订票',
      '订酒店',
      '带充电器',
    ])
  })

  it('one task ticked here and another renamed there: both kept', () => {
    const start = card('c1', '出差', [
      { id: 't1', content: '订票' },
      { id: 't2', content: '订酒店' },
    ])
    const { a, b } = concurrent(
      'todoList',
      start,
      (row) => ({
        ...row,
        tasks: (row.tasks as Row[]).map((t) => (t.id === 't1' ? { ...t, completed: true } : t)),
      }),
      (row) => ({
        ...row,
        tasks: (row.tasks as Row[]).map((t) => (t.id === 't2' ? { ...t, content: '订民宿' } : t)),
      }),
    )
    expect(a).toEqual(b)
    expect(a.todoList[0].tasks).toEqual([
      { id: 't1', content: '订票', completed: true },
      { id: 't2', content: '订民宿', completed: false },
    ])
  })

  it.each([
    ['renamed here, removed there', 'a'],
    ['removed here, renamed there', 'b'],
  ])('a task %s: the edit wins and the task stays', (_, renamer) => {
    const start = card('c1', '出差', [
      { id: 't1', content: '订票' },
      { id: 't2', content: '订酒店' },
    ])
    const rename = (row: Row) => ({
      ...row,
      tasks: (row.tasks as Row[]).map((t) => (t.id === 't1' ? { ...t, content: '订高铁票' } : t)),
    })
    const remove = (row: Row) => ({
      ...row,
      tasks: (row.tasks as Row[]).filter((t) => t.id !== 't1'),
    })
    const { a, b } = concurrent(
      'todoList',
      start,
      renamer === 'a' ? rename : remove,
      renamer === 'a' ? remove : rename,
    )
    expect(a).toEqual(b)
    // Back at the end of the list: its old place went with the removal.
    expect((a.todoList[0].tasks as Row[]).map((t) => t.content)).toEqual(['订酒店', '订高铁票'])
  })

  it('a task removed after its edit was seen stays removed', () => {
    const start = card('c1', '出差', [{ id: 't1', content: '订票' }])
    const { a, b } = concurrent(
      'todoList',
      start,
      (row) => row,
      (row) => ({ ...row, tasks: [] }),
    )
    expect(a).toEqual(b)
    expect(a.todoList[0].tasks).toEqual([])
  })

  it('plan items merge by their ids', () => {
    const { a, b } = concurrent(
      'plans',
      plan(7, '学日语', [{ id: 1, name: '五十音' }]),
      (row) => ({
        ...row,
        items: [...(row.items as Row[]), { id: 2, name: '语法', completed: 0, createTime: 2 }],
      }),
      (row) => ({ ...row, items: (row.items as Row[]).map((i) => ({ ...i, completed: 1 })) }),
    )
    expect(a).toEqual(b)
    expect(a.plans[0].items).toEqual([
      { id: 1, name: '五十音', completed: 1, createTime: 1 },
      { id: 2, name: '语法', completed: 0, createTime: 2 },
    ])
  })

  it.each([
    ['edited here, deleted there', (row: Row) => ({ ...row, title: '改过' }), () => null],
    ['deleted here, edited there', () => null, (row: Row) => ({ ...row, title: '改过' })],
  ])('%s: the edit wins and the item lives', (_, onA, onB) => {
    const { a, b } = concurrent('notes', note('n1', '旧', '正文'), onA, onB)
    expect(a).toEqual(b)
    expect(a.notes).toEqual([expect.objectContaining({ id: 'n1', title: '改过', content: '正文' })])
  })

  it('deleted on both sides: one deletion', () => {
    const { a, b, tablesA } = concurrent(
      'notes',
      note('n1', '旧', '正文'),
      () => null,
      () => null,
    )
    expect(a).toEqual(b)
    expect(a.notes).toEqual([])
    expect(Object.keys(tablesA.notes)).toEqual([itemKey('n1')])
  })

  it('a note text changed on both sides: the later wins, the other is kept as one conflict copy', () => {
    const { a, b } = concurrent(
      'notes',
      note('n1', '周报', '初稿'),
      (row) => ({ ...row, content: 'A 的版本' }),
      (row) => ({ ...row, content: 'B 的版本' }),
    )
    expect(a).toEqual(b)
    expect(a.notes).toHaveLength(2)
    expect(a.notes).toContainEqual(expect.objectContaining({ id: 'n1', content: 'B 的版本' }))
    const copy = a.notes.find((row) => row.id !== 'n1')!
    expect(copy.content).toBe('A 的版本')
    expect(copy.title).toBe(conflictTitle('周报', '办公室', 1100))
    expect(copy.title).toMatch(/^周报（冲突副本 办公室 \d{4}-\d{2}-\d{2} \d{2}:\d{2}）$/)
  })

  it('the same text typed on both sides is no conflict', () => {
    const { a } = concurrent(
      'notes',
      note('n1', '周报', '初稿'),
      (row) => ({ ...row, content: '定稿' }),
      (row) => ({ ...row, content: '定稿' }),
    )
    expect(a.notes).toHaveLength(1)
  })
})

describe('local changes against the version last agreed on', () => {
  const options = { deviceId: 'A', deviceName: 'A', restoredFrom: null }

  it('stamps only the fields that changed, and a removed field as removed', () => {
    let wall = 1
    const clock = new HybridClock('A', () => wall)
    const first = detectLocalChanges(
      emptyItems(),
      { ...noLists(), todoList: [{ ...card('c1', 'x'), endDate: '2027-01-01' }] },
      clock,
      options,
    )
    wall = 2
    const second = detectLocalChanges(
      first.items,
      { ...noLists(), todoList: [{ ...card('c1', 'y') }] },
      clock,
      options,
    )
    expect(second.changed).toBe(2)
    const sent = unsentChanges(second.items, 'A', newestOwnStamp(first.items, 'A'))
    expect(Object.keys(sent[0].s).sort()).toEqual(['f:endDate', 'f:title'])
    expect(sent[0].v).toEqual({ 'f:title': 'y' })
  })

  it('nothing changed: nothing stamped', () => {
    const clock = new HybridClock('A', () => 1)
    const lists = { ...noLists(), notes: [note('n1', 't', 'c')] }
    const first = detectLocalChanges(emptyItems(), lists, clock, options)
    expect(detectLocalChanges(first.items, lists, clock, options).changed).toBe(0)
  })

  it('compared ahead in slices, giving the thread back: the same changes are found', async () => {
    const clock = new HybridClock('A', () => 1)
    const notes = Array.from({ length: 30 }, (_, i) => note(`n${i}`, `第${i}篇`, '内容'))
    const agreed = detectLocalChanges(emptyItems(), { ...noLists(), notes }, clock, options).items
    // A new run: new record objects, two of them edited, one new.
    const now = notes.map((n) => ({ ...n }))
    now[3] = { ...now[3], title: '改过' }
    now[17] = { ...now[17], content: '改过' }
    const lists = { ...noLists(), notes: [...now, note('n30', '新', '')] }
    let pauses = 0
    await compareInSlices(
      agreed,
      lists,
      slicer(
        async () => void (pauses += 1),
        () => 0,
        0,
      ),
    )
    expect(pauses).toBeGreaterThanOrEqual(30)
    const later = new HybridClock('A', () => 2)
    const found = detectLocalChanges(agreed, lists, later, options)
    const plain = detectLocalChanges(agreed, structuredClone(lists), later, options)
    expect(found.changed).toBe(plain.changed)
    expect(found.changed).toBeGreaterThanOrEqual(3)
    const changedIds = (items: ItemTables) =>
      Object.values(items.notes)
        .filter((item) => Object.values(item.s).some((stamp) => wallOf(stamp) === 2))
        .map((item) => item.id)
    expect(changedIds(found.items).sort()).toEqual(['n17', 'n3', 'n30'])
  })

  it('a record flattened and rebuilt is the same record, field order included', () => {
    const record = {
      ...card('c1', 'x', [{ id: 't1', content: 'a' }]),
      dayOfMonth: null,
      weekdays: [1, 3],
    }
    const item = { id: 'c1', v: flatten('todoList', record), s: {} }
    expect(JSON.stringify(unflatten('todoList', item, record))).toBe(JSON.stringify(record))
    expect(JSON.stringify(unflatten('todoList', item))).toBe(JSON.stringify(record))
  })
})
