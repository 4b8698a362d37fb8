import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { FakeStorage, quotaExceeded } from './fakeStorage'

type Storage = typeof import('./storage')
type Notices = typeof import('../shared/notices')
type Unsaved = typeof import('./unsaved')

// Each test gets fresh module state: what the storage layer remembers about
// unreadable keys lives for one document.
let storage: Storage
let notices: Notices
let unsaved: Unsaved
let localStorage: FakeStorage

beforeEach(async () => {
  localStorage = new FakeStorage()
  vi.stubGlobal('localStorage', localStorage)
  vi.resetModules()
  storage = await import('./storage')
  notices = await import('../shared/notices')
  unsaved = await import('./unsaved')
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

afterEach(() => {
  vi.restoreAllMocks()
  vi.unstubAllGlobals()
})

const SAVE_FAILED_FULL = '保存失败：存储空间不足，请导出数据后删除部分内容'
const SAVE_FAILED_OTHER = '保存失败：数据未能写入存储，请导出数据以免丢失'

/** Makes the storage refuse writes to the keys that `refuses` picks. */
function refuseWrites(refuses: (key: string) => boolean, error: () => unknown = quotaExceeded) {
  localStorage.refuse = (key) => (refuses(key) ? error() : null)
}

describe('reading', () => {
  it.each([
    ['absent key', null, { kind: 'absent' }],
    ['empty text', '', { kind: 'absent' }],
    ['a list', '[1,2]', { kind: 'ok', value: [1, 2] }],
    ['JSON null', 'null', { kind: 'ok', value: null }],
    ['a number', '42', { kind: 'ok', value: 42 }],
  ])('%s', async (_, text, expected) => {
    if (text !== null) localStorage.setItem('plans', text)
    expect(storage.readStored('plans')).toEqual(expected)
  })

  it('reports text that is no JSON as unreadable, silently', async () => {
    localStorage.setItem('todoList', '{oops')
    const read = storage.readStored('todoList')
    expect(read.kind).toBe('unreadable')
    expect(read.kind === 'unreadable' && read.error).toBeInstanceOf(SyntaxError)
    expect(console.error).not.toHaveBeenCalled()
  })

  it('readStoredText gives the raw text', async () => {
    expect(storage.readStoredText('todoList')).toBeNull()
    localStorage.setItem('todoList', '[ 1 ]')
    expect(storage.readStoredText('todoList')).toBe('[ 1 ]')
  })
})

describe('saving', () => {
  it('writes compact JSON and returns true', async () => {
    expect(await storage.saveStored('plans', [{ id: 1, items: [] }])).toBe(true)
    expect(localStorage.getItem('plans')).toBe('[{"id":1,"items":[]}]')
    expect(notices.latestNotice.value).toBeNull()
  })

  it.each([
    ['quota exceeded', quotaExceeded, SAVE_FAILED_FULL],
    ['another refusal', () => new DOMException('denied', 'SecurityError'), SAVE_FAILED_OTHER],
  ])(
    'a refused write (%s) is logged, kept on screen, marked and returns false',
    async (_, error, message) => {
      localStorage.setItem('notes', '[]')
      refuseWrites(() => true, error)
      expect(await storage.saveStored('notes', [{ id: 'n' }])).toBe(false)
      expect(localStorage.getItem('notes')).toBe('[]')
      expect(console.error).toHaveBeenCalledWith('Failed to save notes:', expect.any(DOMException))
      expect(unsaved.unsavedState.failure).toMatchObject({ message })
      expect(unsaved.isUnsaved('notes', 'n')).toBe(true)
    },
  )

  it('a later write that is taken clears the marks and tells the listeners; a refused one does not', async () => {
    const written: string[] = []
    storage.onStoredWrite((key) => written.push(key))
    refuseWrites(() => true)
    storage.saveStored('notes', [{ id: 'n' }])
    expect(written).toEqual([])
    localStorage.refuse = null
    expect(await storage.saveStored('notes', [{ id: 'n' }, { id: 'm' }])).toBe(true)
    expect(written).toEqual(['notes'])
    expect(unsaved.isUnsaved('notes', 'n')).toBe(false)
    // The failure stays on screen until the user dismisses it.
    expect(unsaved.unsavedState.failure).not.toBeNull()
  })

  it('a value with no JSON form is not written', async () => {
    localStorage.setItem('plans', '[]')
    expect(await storage.saveStored('plans', undefined)).toBe(false)
    expect(localStorage.getItem('plans')).toBe('[]')
    expect(unsaved.unsavedState.failure).not.toBeNull()
  })
})

describe('unreadable stored text is kept', () => {
  const bad = '{"title": broken'

  it('is copied to <key>.unreadable before the first write, with a one-time notice', async () => {
    localStorage.setItem('notes', bad)
    storage.readStored('notes')

    expect(await storage.saveStored('notes', [1])).toBe(true)
    expect(localStorage.getItem('notes.unreadable')).toBe(bad)
    expect(localStorage.getItem('notes')).toBe('[1]')
    expect(notices.latestNotice.value).toMatchObject({ type: 'warning' })
    expect(notices.latestNotice.value?.message).toContain('notes.unreadable')

    const firstNotice = notices.latestNotice.value
    expect(await storage.saveStored('notes', [2])).toBe(true)
    expect(localStorage.length).toBe(2)
    expect(notices.latestNotice.value).toBe(firstNotice)
  })

  it('is kept even when no reader looked at it first', async () => {
    localStorage.setItem('todoList', bad)
    expect(await storage.saveStored('todoList', [])).toBe(true)
    expect(localStorage.getItem('todoList.unreadable')).toBe(bad)
  })

  it('never overwrites an earlier copy: a time suffix is added', async () => {
    vi.spyOn(Date, 'now').mockReturnValue(1_700_000_000_000)
    localStorage.setItem('plans.unreadable', 'older copy')
    localStorage.setItem('plans.unreadable.1700000000000', 'copy from the same moment')
    localStorage.setItem('plans', bad)

    expect(await storage.saveStored('plans', [])).toBe(true)
    expect(localStorage.getItem('plans.unreadable')).toBe('older copy')
    expect(localStorage.getItem('plans.unreadable.1700000000000')).toBe('copy from the same moment')
    expect(localStorage.getItem('plans.unreadable.1700000000000-2')).toBe(bad)
  })

  it('a refused copy leaves the original untouched and writes nothing', async () => {
    localStorage.setItem('notes', bad)
    refuseWrites((key) => key.startsWith('notes.unreadable'))

    expect(await storage.saveStored('notes', [])).toBe(false)
    expect(localStorage.getItem('notes')).toBe(bad)
    expect(unsaved.unsavedState.failure).not.toBeNull()
  })

  it('a refused write after the copy does not copy again next time', async () => {
    localStorage.setItem('notes', bad)
    refuseWrites((key) => key === 'notes')
    expect(await storage.saveStored('notes', [1])).toBe(false)
    expect(localStorage.getItem('notes.unreadable')).toBe(bad)

    localStorage.refuse = null
    expect(await storage.saveStored('notes', [2])).toBe(true)
    expect(localStorage.keys().sort()).toEqual(['notes', 'notes.unreadable'])
  })

  it('a value a caller marked unusable is kept too', async () => {
    localStorage.setItem('plans', '{"not":"a list"}')
    expect(storage.readStored('plans').kind).toBe('ok')
    storage.markUnreadable('plans')
    storage.saveStored('plans', [])
    expect(localStorage.getItem('plans.unreadable')).toBe('{"not":"a list"}')
  })

  it('readable text is overwritten without a copy', async () => {
    localStorage.setItem('plans', '[1]')
    storage.saveStored('plans', [])
    expect(localStorage.getItem('plans.unreadable')).toBeNull()
    expect(notices.latestNotice.value).toBeNull()
  })
})
