import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { FakeStorage, quotaExceeded } from './fakeStorage'
import type { Note, SystemSettings } from './types'

type StoreModule = typeof import('./AppStore')
type Notices = typeof import('../shared/notices')
type Unsaved = typeof import('./unsaved')

const DEFAULTS: SystemSettings = {
  siteName: 'Vesk便利贴',
  logo: '/vesk-logo.svg',
  todoTasksWhiteBackground: false,
  navbarBackgroundColor: '#aa80c6',
  timelineHeaderBackgroundColor: '#6bc0f5',
  todoListHeaderBackgroundColor: '#6bc0f5',
  reminderTimes: [{ time: 3600, enabled: true }],
  clockBackground: 'linear-gradient(135deg, #ff6b6b, #a866ee, #5b7fff, #33d9b2)',
  syncFirstTaskWithTitle: true,
  muteFinishedTodos: true,
  backgroundMode: false,
  remindAtDue: true,
  appearance: 'system',
}

const T0 = 1_717_000_000_000

let storage: FakeStorage
let notices: Notices
let unsaved: Unsaved

beforeEach(() => {
  storage = new FakeStorage()
  vi.stubGlobal('localStorage', storage)
  vi.useFakeTimers({ toFake: ['Date'] })
  vi.setSystemTime(T0)
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

afterEach(() => {
  vi.useRealTimers()
  vi.restoreAllMocks()
  vi.unstubAllGlobals()
})

/** A freshly started document: new module state, loaded from `stored`. */
async function start(stored: Record<string, string> = {}): Promise<StoreModule> {
  for (const [key, text] of Object.entries(stored)) storage.setItem(key, text)
  vi.resetModules()
  const store = await import('./AppStore')
  notices = await import('../shared/notices')
  unsaved = await import('./unsaved')
  store.loadAppStore()
  return store
}

function note(id: string, tags: string[], extra: Partial<Note> = {}): Note {
  return { id, createdAt: 1, updatedAt: 1, title: id, content: '', tags, ...extra }
}

function storedNotes(): Note[] {
  return JSON.parse(storage.getItem('notes') ?? 'null') as Note[]
}

/** The index a restart would build from what is stored now. */
function rebuildFromStorage(): string[] {
  return [...new Set(storedNotes().flatMap((n) => n.tags))]
}

describe('settings load', () => {
  it.each<[string, string, Partial<SystemSettings> & Record<string, unknown>, boolean]>([
    ['empty text', '', {}, false],
    ['only siteName', '{"siteName":"我的"}', { siteName: '我的' }, false],
    ['siteName null falls back to the default', '{"siteName":null}', {}, true],
    ['an extra field is dropped', '{"extra":1,"logo":"/x.svg"}', { logo: '/x.svg' }, false],
    [
      'reminderTimes taken as a list',
      '{"reminderTimes":[{"time":60,"enabled":false},{"time":60,"enabled":false}]}',
      {
        reminderTimes: [
          { time: 60, enabled: false },
          { time: 60, enabled: false },
        ],
      },
      false,
    ],
    [
      'a wrong field falls back on its own',
      '{"todoTasksWhiteBackground":"yes","siteName":"我的"}',
      { siteName: '我的' },
      true,
    ],
    ['a number takes nothing', '42', {}, false],
    ['a text takes nothing', '"hello"', {}, false],
    ['a list takes nothing', '[{"siteName":"x"}]', {}, false],
    ['not JSON', '{siteName', {}, true],
    ['JSON null', 'null', {}, true],
    [
      'reminderTimes null keeps the rest',
      '{"siteName":"x","reminderTimes":null}',
      { siteName: 'x' },
      true,
    ],
    ['reminderTimes a number', '{"siteName":"x","reminderTimes":5}', { siteName: 'x' }, true],
    [
      'reminderTimes an object',
      '{"siteName":"x","reminderTimes":{"time":1}}',
      { siteName: 'x' },
      true,
    ],
    [
      'a hostile clock background',
      '{"siteName":"x","clockBackground":"url(http://127.0.0.1:9/c.png)"}',
      { siteName: 'x' },
      true,
    ],
  ])('%s', async (_, text, expected, logs) => {
    const { AppStore } = await start({ systemSettings: text })
    expect(AppStore.state.systemSettings).toStrictEqual({ ...DEFAULTS, ...expected })
    if (logs) {
      expect(console.error).toHaveBeenCalledWith(
        'Failed to parse system settings:',
        expect.any(Error),
      )
    } else {
      expect(console.error).not.toHaveBeenCalled()
    }
  })

  it('keeps the record in the defaults field order, whatever the stored order', async () => {
    const { AppStore } = await start({
      systemSettings: '{"syncFirstTaskWithTitle":false,"siteName":"A"}',
    })
    expect(Object.keys(AppStore.state.systemSettings)).toEqual(Object.keys(DEFAULTS))
  })

  it('empty storage writes nothing until the first change', async () => {
    await start()
    expect(storage.length).toBe(0)
  })
})

describe('settings changes', () => {
  it('saves compact JSON in field order; unknown fields go to the end and vanish at the next start', async () => {
    const { AppStore } = await start({ systemSettings: '{"extra":true}' })
    AppStore.updateSystemSettings({ siteName: '新名字', other: 1 } as Partial<SystemSettings>)
    const text = storage.getItem('systemSettings') ?? ''
    expect(text).toBe(JSON.stringify({ ...DEFAULTS, siteName: '新名字', other: 1 }))
    expect(text).not.toContain('extra')

    const restarted = await start()
    expect(restarted.AppStore.state.systemSettings).toStrictEqual({
      ...DEFAULTS,
      siteName: '新名字',
    })
  })

  it('a list among the changes replaces the whole field', async () => {
    const { AppStore } = await start()
    AppStore.updateSystemSettings({ reminderTimes: [{ time: 60, enabled: true }] })
    expect(AppStore.state.systemSettings.reminderTimes).toEqual([{ time: 60, enabled: true }])
  })

  it('defaults share nothing with the current record: editing a point, then reset, gives 3600 again', async () => {
    const { AppStore } = await start()
    AppStore.state.systemSettings.reminderTimes[0].time = 1800
    AppStore.updateSystemSettings({ siteName: 'x' })
    expect(AppStore.state.defaultSettings.reminderTimes[0].time).toBe(3600)

    AppStore.resetToDefaultSettings()
    expect(AppStore.state.systemSettings).toStrictEqual(DEFAULTS)
    expect(storage.getItem('systemSettings')).toBe(JSON.stringify(DEFAULTS))

    AppStore.state.systemSettings.reminderTimes.push({ time: 1, enabled: true })
    AppStore.resetToDefaultSettings()
    expect(AppStore.state.systemSettings.reminderTimes).toEqual([{ time: 3600, enabled: true }])
  })

  it('the default record cannot be edited', async () => {
    const { AppStore } = await start()
    const defaults = AppStore.state.defaultSettings as SystemSettings
    expect(() => {
      defaults.siteName = 'x'
    }).toThrow(TypeError)
    expect(() => defaults.reminderTimes.push({ time: 1, enabled: true })).toThrow(TypeError)
  })
})

describe('notes load', () => {
  it('rebuilds the tag index in first-appearance order; a new note appends its new tags', async () => {
    const { AppStore } = await start({
      notes: JSON.stringify([note('a', ['A']), note('b', ['B', 'A'])]),
    })
    expect(AppStore.state.availableTags).toEqual(['A', 'B'])
    AppStore.addNote({ title: 'c', content: '', tags: ['C', 'B'] })
    expect(AppStore.state.availableTags).toEqual(['A', 'B', 'C'])
  })

  it('gives a note without a tags list an empty one, logging once', async () => {
    const bare = { id: 'x', createdAt: 1, updatedAt: 1, title: 'x', content: '' }
    const { AppStore } = await start({
      notes: JSON.stringify([bare, note('a', ['A']), { ...bare, id: 'y', tags: null }]),
    })
    expect(AppStore.state.notes.map((n) => [n.id, n.tags])).toEqual([
      ['x', []],
      ['a', ['A']],
      ['y', []],
    ])
    expect(AppStore.state.availableTags).toEqual(['A'])
    expect(console.error).toHaveBeenCalledTimes(1)
    expect(console.error).toHaveBeenCalledWith('Failed to parse notes:', expect.any(TypeError))
  })

  it.each([
    ['not JSON', '[{"id":'],
    ['not a list', '{"id":"a"}'],
    ['JSON null', 'null'],
  ])('%s: no notes, no tags, the message', async (_, text) => {
    const { AppStore } = await start({ notes: text })
    expect(AppStore.state.notes).toEqual([])
    expect(AppStore.state.availableTags).toEqual([])
    expect(console.error).toHaveBeenCalledWith('Failed to parse notes:', expect.any(Error))
  })
})

describe('note operations', () => {
  it('addNote builds the record, appends it, saves and returns it', async () => {
    const { AppStore } = await start()
    const { note: added, saved } = AppStore.addNote({
      title: '标题',
      content: '# x',
      tags: ['A', 'B', 'A'],
    })

    expect(await saved).toBe(true)
    expect(added.id).toMatch(/^note-1717000000000-[0-9a-z]{1,9}$/)
    expect(added).toStrictEqual({
      id: added.id,
      createdAt: T0,
      updatedAt: T0,
      title: '标题',
      content: '# x',
      tags: ['A', 'B', 'A'],
    })
    expect(AppStore.state.availableTags).toEqual(['A', 'B'])
    expect(storage.getItem('notes')).toBe(JSON.stringify([added]))
  })

  it('updateNote overrides fields in place, stamps updatedAt and keeps the index without tags', async () => {
    const { AppStore } = await start({
      notes: JSON.stringify([note('a', ['B']), note('b', ['A'])]),
    })
    AppStore.addNote({ title: 'c', content: '', tags: ['C'] })
    vi.setSystemTime(T0 + 5000)

    const changed = AppStore.updateNote('a', { title: '新', updatedAt: 7 })?.note
    expect(changed).toStrictEqual({ ...note('a', ['B']), title: '新', updatedAt: T0 + 5000 })
    expect(AppStore.state.notes[0]).toStrictEqual(changed)
    expect(AppStore.state.availableTags).toEqual(['B', 'A', 'C'])
    expect(storedNotes()[0]).toStrictEqual(changed)
  })

  const AB = [note('a', ['A']), note('b', ['B'])]
  const SHARED = [note('a', ['A']), note('b', ['B', 'A'])]
  it.each<[string, Note[], (store: StoreModule['AppStore']) => void, string[]]>([
    ['tags A → C, A unused elsewhere', AB, (s) => s.updateNote('a', { tags: ['C'] }), ['C', 'B']],
    [
      'tags A → C, A still used',
      SHARED,
      (s) => s.updateNote('a', { tags: ['C'] }),
      ['C', 'B', 'A'],
    ],
    ['an empty tags list counts', AB, (s) => s.updateNote('a', { tags: [] }), ['B']],
    ['delete drops an unused tag', AB, (s) => s.deleteNote('a'), ['B']],
    ['delete keeps a shared tag', SHARED, (s) => s.deleteNote('a'), ['B', 'A']],
  ])('index rebuild: %s', async (_, notes, change, tags) => {
    const { AppStore } = await start({ notes: JSON.stringify(notes) })
    change(AppStore)
    expect(AppStore.state.availableTags).toEqual(tags)
    expect(rebuildFromStorage()).toEqual(tags)
  })

  it.each<[string, (store: StoreModule['AppStore']) => unknown, unknown]>([
    ['updateNote', (s) => s.updateNote('missing', { title: 'x' }), null],
    ['deleteNote', (s) => s.deleteNote('missing'), null],
  ])('%s of an unknown id returns %s and writes nothing', async (_, call, result) => {
    const stored = JSON.stringify([note('a', ['A'])])
    const { AppStore } = await start({ notes: stored })
    const write = vi.spyOn(storage, 'setItem')
    expect(call(AppStore)).toBe(result)
    expect(write).not.toHaveBeenCalled()
    expect(AppStore.state.availableTags).toEqual(['A'])
  })

  it('deleting the last note leaves an empty list, index and stored array', async () => {
    const { AppStore } = await start({ notes: JSON.stringify([note('a', ['A'])]) })
    expect(await AppStore.deleteNote('a')?.saved).toBe(true)
    expect(AppStore.state.notes).toEqual([])
    expect(AppStore.state.availableTags).toEqual([])
    expect(storage.getItem('notes')).toBe('[]')
  })

  it('view toggles flip and are never saved', async () => {
    const { AppStore } = await start()
    AppStore.toggleNotesSortOrder()
    AppStore.toggleNotesGroupByTag()
    expect([AppStore.state.notesSortOrder, AppStore.state.notesGroupByTag]).toEqual(['asc', true])
    AppStore.toggleNotesSortOrder()
    expect(AppStore.state.notesSortOrder).toBe('desc')
    expect(storage.length).toBe(0)

    const restarted = await start()
    expect(restarted.AppStore.state.notesSortOrder).toBe('desc')
    expect(restarted.AppStore.state.notesGroupByTag).toBe(false)
  })

  it('rebuildTagIndex compares tags as exact texts', async () => {
    const { rebuildTagIndex } = await start()
    expect(rebuildTagIndex([note('a', ['a', 'A', 'a ']), note('b', ['A', 'b'])])).toEqual([
      'a',
      'A',
      'a ',
      'b',
    ])
  })
})

describe('saving through the storage layer', () => {
  it('a refused write keeps the change in memory, marked, and shows the error at once', async () => {
    const { AppStore } = await start()
    storage.refuse = () => quotaExceeded()

    const added = AppStore.addNote({ title: 'x', content: '', tags: ['T'] })
    expect(await added.saved).toBe(false)
    expect(AppStore.state.notes).toEqual([added.note])
    expect(AppStore.state.availableTags).toEqual(['T'])
    expect(storage.getItem('notes')).toBeNull()
    expect(unsaved.unsavedState.failure).toMatchObject({
      message: '保存失败：存储空间不足，请导出数据后删除部分内容',
    })
    expect(unsaved.isUnsaved('notes', added.note.id)).toBe(true)

    expect(await AppStore.updateSystemSettings({ siteName: 'y' })).toBe(false)
    expect(AppStore.state.systemSettings.siteName).toBe('y')
    expect(await AppStore.deleteNote(added.note.id)?.saved).toBe(false)
  })

  it.each([
    ['unparseable settings', 'systemSettings', '{"siteName":"我的', 'settings'],
    [
      'settings with a wrong reminderTimes',
      'systemSettings',
      '{"siteName":"我的","reminderTimes":1}',
      'settings',
    ],
    ['unparseable notes', 'notes', '[{"title":"重要', 'note'],
    ['notes that are no list', 'notes', '{"a":{"title":"重要"}}', 'note'],
    ['a note entry that is no record', 'notes', '[7,{"id":"a","tags":[]}]', 'note'],
  ])('%s are kept under <key>.unreadable before the first save', async (_, key, text, save) => {
    const { AppStore } = await start({ [key]: text })
    if (save === 'settings') AppStore.updateSystemSettings({ siteName: 'z' })
    else AppStore.addNote({ title: 'n', content: '', tags: [] })
    expect(storage.getItem(`${key}.unreadable`)).toBe(text)
    expect(notices.latestNotice.value?.type).toBe('warning')
  })

  it('notes only missing their tags are repaired without a copy', async () => {
    const { AppStore } = await start({ notes: '[{"id":"a","title":"x"}]' })
    AppStore.addNote({ title: 'n', content: '', tags: [] })
    expect(storage.getItem('notes.unreadable')).toBeNull()
    expect(storedNotes()[0]).toStrictEqual({ id: 'a', title: 'x', tags: [] })
  })
})
