import { beforeEach, describe, expect, it, vi } from 'vitest'

type Unsaved = typeof import('./unsaved')
let unsaved: Unsaved

beforeEach(async () => {
  vi.resetModules()
  unsaved = await import('./unsaved')
})

describe('changedIds', () => {
  const a = { id: 'a', title: 'A' }
  const b = { id: 'b', title: 'B' }
  it.each([
    ['a new record', [a, b], JSON.stringify([a]), ['b']],
    ['a changed record', [a, { ...b, title: 'B2' }], JSON.stringify([a, b]), ['b']],
    ['nothing changed (a deletion)', [a], JSON.stringify([a, b]), []],
    ['nothing stored yet', [a, b], null, ['a', 'b']],
    ['stored text unreadable', [a], '[{"id":', ['a']],
    ['numeric ids compare as text', [{ id: 7, n: 2 }], '[{"id":7,"n":1}]', ['7']],
  ])('%s', (_, refused, stored, ids) => {
    expect(unsaved.changedIds(refused, stored)).toEqual(ids)
  })
})

describe('refused and taken saves', () => {
  it('marks refused records until a save of the document is taken', () => {
    const list = [{ id: 'n1' }, { id: 'n2' }]
    unsaved.recordRefusedSave('notes', list, '[{"id":"n1"}]', '保存失败')
    expect(unsaved.isUnsaved('notes', 'n2')).toBe(true)
    expect(unsaved.isUnsaved('notes', 'n1')).toBe(false)
    expect(unsaved.isUnsaved('todoList', 'n2')).toBe(false)
    expect(unsaved.refusedValue('notes')).toEqual({ value: list })
    expect(unsaved.unsavedState.failure?.message).toBe('保存失败')

    // The notice stays after the save is taken; the marks go.
    unsaved.recordTakenSave('notes')
    expect(unsaved.isUnsaved('notes', 'n2')).toBe(false)
    expect(unsaved.refusedValue('notes')).toBeNull()
    expect(unsaved.unsavedState.failure).not.toBeNull()
    unsaved.dismissSaveFailure()
    expect(unsaved.unsavedState.failure).toBeNull()
  })

  it('a second refusal is a new notice even with the same text', () => {
    unsaved.recordRefusedSave('plans', [], null, '保存失败')
    const first = unsaved.unsavedState.failure?.id
    unsaved.recordRefusedSave('plans', [], null, '保存失败')
    expect(unsaved.unsavedState.failure?.id).not.toBe(first)
  })
})
