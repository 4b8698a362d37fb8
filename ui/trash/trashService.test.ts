import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { Plan } from '../plans/plans'
import type { Note } from '../store/types'
import type { TodoRecord } from '../todo/types'
import { placeOf } from './trash'

const card = (id: string, title: string): TodoRecord => ({
  id,
  title,
  datetime: '2030-01-01 09:00:00',
  type: 'normal',
  tasks: [
    { id: `${id}-1`, content: '一', completed: false },
    { id: `${id}-2`, content: '二', completed: true },
  ],
  icon: '⭐',
  bgColor: '#fff',
})
const CARDS = [card('a', '甲'), card('b', '乙'), card('c', '丙')]
const note = (id: string, title: string): Note => ({
  id,
  createdAt: 1,
  updatedAt: 1,
  title,
  content: `${title}的内容`,
  tags: [title],
})
const NOTES = [note('n1', '一'), note('n2', '二')]
const PLANS: Plan[] = [
  {
    id: 1,
    createTime: 1,
    name: '计划',
    items: [
      { id: 11, name: '甲', completed: 1, createTime: 1 },
      { id: 12, name: '乙', completed: 0, createTime: 1 },
    ],
    completed: 0,
  },
]

const stored = (key: string): unknown => JSON.parse(localStorage.getItem(key) ?? 'null')

async function load() {
  vi.resetModules()
  const service = await import('./trashService')
  const undo = await import('./undo')
  const { AppStore, loadAppStore } = await import('../store/AppStore')
  loadAppStore()
  return { ...service, ...undo, AppStore }
}

beforeEach(() => {
  localStorage.clear()
  localStorage.setItem('todoList', JSON.stringify(CARDS))
  localStorage.setItem('notes', JSON.stringify(NOTES))
  localStorage.setItem('plans', JSON.stringify(PLANS))
})

afterEach(() => {
  document.body.innerHTML = ''
})

describe('the trash service on the stored documents', () => {
  it('takes a deleted card and offers the undo that puts it back exactly', async () => {
    localStorage.setItem('todoList', JSON.stringify([CARDS[0], CARDS[2]]))
    const service = await load()
    service.trashDeleted({ document: 'todoList', record: CARDS[1], ...placeOf(CARDS, 1) })
    expect(service.undoOffer.value?.message).toBe('已删除「乙」')
    expect((stored('trash') as { items: unknown[] }).items).toHaveLength(1)
    expect(service.undoLast()).toBe(true)
    expect(stored('todoList')).toEqual(CARDS)
    expect(stored('trash')).toEqual({ items: [], deletions: [] })
    // Used once: nothing left to undo.
    expect(service.undoLast()).toBe(false)
  })

  it('restores a note into the store at its place, tags and all', async () => {
    const { AppStore, trashDeleted, restoreFromTrash } = await load()
    const index = 0
    const record = NOTES[index]
    AppStore.deleteNote(record.id)
    const item = trashDeleted({ document: 'notes', record, ...placeOf(NOTES, index) })
    expect(AppStore.state.availableTags).toEqual(['二'])
    const restored = restoreFromTrash(item.trashId)
    expect(restored?.renamed).toBe(false)
    expect(AppStore.state.notes.map((entry) => entry.id)).toEqual(['n1', 'n2'])
    expect(AppStore.state.availableTags).toEqual(['一', '二'])
    expect(stored('notes')).toEqual(NOTES)
  })

  it('restores a plan whose id is taken again under a new id, next to the living one', async () => {
    const { trashDeleted, restoreFromTrash } = await load()
    const item = trashDeleted({ document: 'plans', record: PLANS[0], index: 0, afterId: null })
    const newcomer = { ...PLANS[0], name: '新的同号计划', items: [] }
    localStorage.setItem('plans', JSON.stringify([newcomer]))
    const { restoreFromTrash: restoreLater } = await load()
    const restored = restoreLater(item.trashId)
    expect(restored?.renamed).toBe(true)
    const plans = stored('plans') as Plan[]
    expect(plans.map((plan) => plan.name)).toEqual(['计划', '新的同号计划'])
    expect(plans[0].id).not.toBe(1)
    expect(plans[0].items).toEqual(PLANS[0].items)
    expect(restoreFromTrash(item.trashId)).toBeNull()
  })

  it('purges at start-up only what has expired, and writes nothing otherwise', async () => {
    const DAY = 24 * 60 * 60 * 1000
    const { trashDeleted, purgeTrash } = await load()
    trashDeleted({ document: 'todoList', record: CARDS[0], index: 0, afterId: null }, 1_000)
    trashDeleted({ document: 'todoList', record: CARDS[1], index: 1, afterId: 'a' }, 5 * DAY)
    const before = localStorage.getItem('trash')
    purgeTrash(30 * DAY)
    expect(localStorage.getItem('trash')).toBe(before)
    purgeTrash(30 * DAY + 1_000)
    const trash = stored('trash') as { items: { record: { id: string } }[] }
    expect(trash.items.map((item) => item.record.id)).toEqual(['b'])
  })
})

describe('undo inside a card or a plan', () => {
  it.each([
    ['the middle of three', ['1', '2', '3'], ['1', '3'], { id: '2', index: 1 }],
    ['the first', ['1', '2'], ['2'], { id: '1', index: 0 }],
    ['nothing: a task added', ['1'], ['1', '2'], null],
    ['nothing: two removed', ['1', '2', '3'], ['1'], null],
    ['nothing: reordered and shortened', ['1', '2', '3'], ['3', '1'], null],
  ])('a removed task is found: %s', async (_, before, after, expected) => {
    const { removedTask } = await load()
    const tasks = (list: string[]) => list.map((id) => ({ id, content: id, completed: false }))
    const found = removedTask(tasks(before), tasks(after))
    expect(found && { id: found.task.id, index: found.index }).toEqual(expected)
  })

  it('puts a removed task back into its card, and a removed plan item into its plan', async () => {
    const cards = structuredClone(CARDS)
    const [task] = cards[1].tasks.splice(0, 1)
    localStorage.setItem('todoList', JSON.stringify(cards))
    const plans = structuredClone(PLANS)
    const [item] = plans[0].items.splice(1, 1)
    plans[0].completed = 1
    localStorage.setItem('plans', JSON.stringify(plans))
    const fresh = await load()

    fresh.offerTaskUndo('b', task, 0)
    expect(fresh.undoOffer.value?.message).toBe('已删除「一」')
    expect(fresh.undoOffer.value?.inTrash).toBe(false)
    fresh.undoLast()
    expect((stored('todoList') as TodoRecord[])[1].tasks).toEqual(CARDS[1].tasks)

    fresh.offerPlanItemUndo(1, item, 1)
    fresh.undoLast()
    expect(stored('plans')).toEqual(PLANS)
  })
})

describe('Ctrl+Z', () => {
  it.each([
    ['on the page', () => document.body, true],
    ['in a text field', () => document.createElement('input'), false],
    ['in a text area', () => document.createElement('textarea'), false],
    [
      'on a tick box',
      () => Object.assign(document.createElement('input'), { type: 'checkbox' }),
      true,
    ],
  ])('%s → undoes: %s', async (_, make, undoes) => {
    const { installUndoKey, offerUndo, undoOffer } = await load()
    const undo = vi.fn()
    offerUndo('已删除「甲」', undo, true)
    const target = make()
    if (target !== document.body) document.body.append(target)
    target.focus()
    const stop = installUndoKey()
    target.dispatchEvent(
      new KeyboardEvent('keydown', { key: 'z', code: 'KeyZ', ctrlKey: true, bubbles: true }),
    )
    stop()
    expect(undo).toHaveBeenCalledTimes(undoes ? 1 : 0)
    expect(undoOffer.value === null).toBe(undoes)
  })
})
