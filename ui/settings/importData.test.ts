import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { toRaw } from 'vue'
import { FakeStorage, quotaExceeded } from '../store/fakeStorage'
import { sampleAllData, storedBefore } from './sampleData'

type ImportModule = typeof import('./importData')
type StoreModule = typeof import('../store/AppStore')

let storage: FakeStorage
let importer: ImportModule
let store: StoreModule

/** A fresh document over `stored`, loaded as at start-up. */
async function start(stored: Record<string, string> = storedBefore()) {
  storage = new FakeStorage()
  for (const [key, text] of Object.entries(stored)) storage.setItem(key, text)
  vi.stubGlobal('localStorage', storage)
  vi.resetModules()
  store = await import('../store/AppStore')
  importer = await import('./importData')
  store.loadAppStore()
}

function snapshot(): Record<string, string | null> {
  return Object.fromEntries(storage.keys().map((key) => [key, storage.getItem(key)]))
}

function storeSnapshot() {
  const { systemSettings, notes, availableTags } = store.AppStore.state
  return JSON.stringify([systemSettings, notes, availableTags])
}

const importFile = (file: unknown) => importer.importText(JSON.stringify(file))

beforeEach(async () => {
  vi.spyOn(console, 'error').mockImplementation(() => {})
  await start()
})

afterEach(() => {
  vi.restoreAllMocks()
  vi.unstubAllGlobals()
})

describe('a valid file', () => {
  it('replaces todo cards and notes whole, merges the settings, and leaves plans alone', async () => {
    const file = sampleAllData()
    const plans = storage.getItem('plans')

    expect(await importFile(file)).toEqual({ ok: true, resetFields: [] })

    expect(storage.getItem('todoList')).toBe(JSON.stringify(file.todoList))
    expect(storage.getItem('notes')).toBe(JSON.stringify(file.notes))
    expect(storage.getItem('systemSettings')).toBe(JSON.stringify(file.systemSettings))
    expect(storage.getItem('plans')).toBe(plans)
    const { state } = store.AppStore
    expect(toRaw(state.notes)).toEqual(file.notes)
    // Tags only the old notes used are gone; first-appearance order.
    expect(state.availableTags).toEqual(['读书', '学习'])
    expect(state.systemSettings).toEqual(file.systemSettings)
    expect(console.error).not.toHaveBeenCalled()
  })

  it('keeps settings fields the file lacks and drops unknown ones', async () => {
    const before = JSON.parse(storedBefore().systemSettings)
    expect(await importFile({ systemSettings: { siteName: '新名字', theme: 'dark' } })).toEqual({
      ok: true,
      resetFields: [],
    })
    const saved = JSON.parse(storage.getItem('systemSettings')!)
    expect(saved).toEqual({ ...before, siteName: '新名字' })
    expect(storage.getItem('todoList')).toBe(storedBefore().todoList)
    expect(storage.getItem('notes')).toBe(storedBefore().notes)
  })

  it.each([
    ['null', null],
    ['false', false],
    ['zero', 0],
    ['an empty text', ''],
  ])('takes a section holding %s as absent', async (_, value) => {
    const before = snapshot()
    const result = await importFile({
      systemSettings: value,
      todoList: value,
      notes: value,
      plans: value,
    })
    expect(result).toMatchObject({ ok: false, reason: 'empty' })
    expect(snapshot()).toEqual(before)
  })

  it('takes empty lists as present: all cards and notes go, and the tag index empties', async () => {
    expect((await importFile({ todoList: [], notes: [] })).ok).toBe(true)
    expect(storage.getItem('todoList')).toBe('[]')
    expect(storage.getItem('notes')).toBe('[]')
    expect(store.AppStore.state.notes).toEqual([])
    expect(store.AppStore.state.availableTags).toEqual([])
  })

  it.each([
    ['a list', '[1, 2]'],
    ['a number', '42'],
    ['a text', '"systemSettings"'],
    ['an object with other keys', '{"backup": {}, "other": 1}'],
  ])('refuses %s, which holds no section, and changes nothing', async (_, text) => {
    const before = snapshot()
    expect(await importer.importText(text)).toMatchObject({ ok: false, reason: 'empty' })
    expect(snapshot()).toEqual(before)
  })

  it('applies a plans section whole, validated like the rest', async () => {
    const plans = [
      {
        id: 2,
        createTime: 1,
        name: '学英语',
        items: [{ id: 3, name: '背单词', completed: 1, createTime: 1 }],
        completed: 1,
      },
      {
        id: 5,
        createTime: 2,
        name: '搬家',
        items: [],
        completed: 0,
        plannedCompletionTime: 1718000000000,
      },
    ]
    expect(await importFile({ ...sampleAllData(), plans })).toEqual({ ok: true, resetFields: [] })
    expect(storage.getItem('plans')).toBe(JSON.stringify(plans))
    expect(storage.getItem('notes')).toBe(JSON.stringify(sampleAllData().notes))
  })

  it.each([
    ['notes', (f: Loose) => ((f.notes as Loose[])[1].id = (f.notes as Loose[])[0].id)],
    ['cards', (f: Loose) => ((f.todoList as Loose[])[2].id = (f.todoList as Loose[])[0].id)],
    [
      'plans',
      (f: Loose) =>
        (f.plans = [
          { id: 1, name: 'a', items: [] },
          { id: 1, name: 'b', items: [] },
        ]),
    ],
  ])('refuses a file whose %s hold one id twice, and changes nothing', async (_, mutate) => {
    const before = snapshot()
    const held = storeSnapshot()
    expect(await importer.importText(sampleWith(mutate))).toMatchObject({
      ok: false,
      reason: 'duplicateIds',
    })
    expect(snapshot()).toEqual(before)
    expect(storeSnapshot()).toBe(held)
  })

  it('imports into empty storage', async () => {
    await start({})
    const file = sampleAllData()
    expect((await importFile(file)).ok).toBe(true)
    expect(storage.getItem('todoList')).toBe(JSON.stringify(file.todoList))
    expect(storage.getItem('notes')).toBe(JSON.stringify(file.notes))
    expect(storage.getItem('plans')).toBeNull()
  })
})

/** The sample file with one change made by `mutate`. */
function sampleWith(
  mutate: (file: ReturnType<typeof sampleAllData> & Record<string, unknown>) => void,
) {
  const file = sampleAllData() as ReturnType<typeof sampleAllData> & Record<string, unknown>
  mutate(file)
  return JSON.stringify(file)
}

type Loose = Record<string, unknown>

describe('wrong settings fields', () => {
  it.each<[string, (settings: Loose) => void, string[]]>([
    ['reminder times that are no list', (f) => (f.reminderTimes = 3600), ['reminderTimes']],
    ['reminder times of null', (f) => (f.reminderTimes = null), ['reminderTimes']],
    [
      'a reminder time given as text',
      (f) => ((f.reminderTimes as Loose[])[1].time = '180'),
      ['reminderTimes'],
    ],
    [
      'a clock background that loads an address, and a site name that is an object',
      (f) => {
        f.clockBackground = 'url(http://127.0.0.1:9/clock.png)'
        f.siteName = { a: 1 }
      },
      ['siteName', 'clockBackground'],
    ],
    [
      'a navbar colour that is a number and a background mode of "yes"',
      (f) => {
        f.navbarBackgroundColor = 12345
        f.backgroundMode = 'yes'
      },
      ['navbarBackgroundColor', 'backgroundMode'],
    ],
  ])('%s: take their defaults on their own, and are named', async (_, spoil, reset) => {
    const file = sampleAllData()
    spoil(file.systemSettings as unknown as Loose)
    const result = await importer.importText(JSON.stringify(file))
    expect(result).toEqual({ ok: true, resetFields: reset })
    const saved = JSON.parse(storage.getItem('systemSettings')!)
    const defaults = store.AppStore.state.defaultSettings as unknown as Loose
    for (const [field, value] of Object.entries(file.systemSettings)) {
      expect(saved[field]).toEqual(reset.includes(field) ? defaults[field] : value)
    }
    expect(JSON.parse(storage.getItem('notes')!)).toEqual(file.notes)
    expect(importer.importedMessage(reset as never)).toMatch(/以下设置的值无效，已恢复为默认值：.+/)
  })
})

describe('a malformed file changes nothing', () => {
  it.each<[string, string]>([
    ['text that is not JSON', '{"systemSettings": {'],
    ['JSON null', 'null'],
    ['settings that are a list', sampleWith((f) => (f.systemSettings = [] as never))],
    ['settings that are a text', sampleWith((f) => (f.systemSettings = 'x' as never))],
    ['settings that are true', sampleWith((f) => (f.systemSettings = true as never))],
    ['cards that are an object', sampleWith((f) => (f.todoList = {} as never))],
    ['a card that is null', sampleWith((f) => (f.todoList[1] = null as never))],
    ['a card without a title', sampleWith((f) => delete (f.todoList[0] as Loose).title)],
    ['a card id given as a number', sampleWith((f) => ((f.todoList[0] as Loose).id = 1718))],
    ['a card type of null', sampleWith((f) => ((f.todoList[2] as Loose).type = null))],
    ['card tasks that are no list', sampleWith((f) => ((f.todoList[0] as Loose).tasks = {}))],
    ['a card without tasks', sampleWith((f) => delete (f.todoList[1] as Loose).tasks)],
    ['a task that is a text', sampleWith((f) => ((f.todoList[0].tasks as unknown[])[0] = '写'))],
    [
      'a task ticked as a number',
      sampleWith((f) => ((f.todoList[0].tasks[1] as Loose).completed = 1)),
    ],
    ['a task without content', sampleWith((f) => delete (f.todoList[2].tasks[0] as Loose).content)],
    ['a weekday given as text', sampleWith((f) => ((f.todoList[1] as Loose).dayOfWeek = '1'))],
    ['a month day given as a list', sampleWith((f) => ((f.todoList[2] as Loose).dayOfMonth = [1]))],
    ['an icon given as a number', sampleWith((f) => ((f.todoList[0] as Loose).icon = 7))],
    ['notes that are a text', sampleWith((f) => (f.notes = 'notes' as never))],
    // The settings and the cards come first in the file and are valid.
    ['a note without tags', sampleWith((f) => delete (f.notes[1] as Loose).tags)],
    ['a note with tags of null', sampleWith((f) => ((f.notes[0] as Loose).tags = null))],
    ['a tag that is a number', sampleWith((f) => ((f.notes[0].tags as unknown[])[1] = 2))],
    ['a note title of null', sampleWith((f) => ((f.notes[0] as Loose).title = null))],
    ['a creation time given as text', sampleWith((f) => ((f.notes[0] as Loose).createdAt = '1'))],
    ['a note without an id', sampleWith((f) => delete (f.notes[1] as Loose).id)],
    ['a note that is a list', sampleWith((f) => ((f.notes as unknown[])[0] = []))],
    ['plans that are an object', sampleWith((f) => (f.plans = {}))],
    ['a plan id given as text', sampleWith((f) => (f.plans = [{ id: '1', name: 'p', items: [] }]))],
    [
      'plan items that are no list',
      sampleWith((f) => (f.plans = [{ id: 1, name: 'p', items: {} }])),
    ],
    [
      'a plan item without a name',
      sampleWith((f) => (f.plans = [{ id: 1, name: 'p', items: [{ id: 2, completed: 0 }] }])),
    ],
    [
      'a time past the number range',
      sampleWith((f) => ((f.notes[0] as Loose).updatedAt = 0)).replace(
        '"updatedAt":0',
        '"updatedAt":1e999',
      ),
    ],
  ])('%s', async (_, text) => {
    const stored = snapshot()
    const held = storeSnapshot()

    expect(await importer.importText(text)).toMatchObject({ ok: false, reason: 'format' })

    expect(snapshot()).toEqual(stored)
    expect(storeSnapshot()).toBe(held)
    expect(console.error).toHaveBeenCalledWith('Import error:', expect.any(Error))
  })

  it('refuses a file larger than the storage can hold', async () => {
    const stored = snapshot()
    // 3 M characters outside Latin-1 take 6 MB: more than the 5 MiB the web view allows.
    const text = sampleWith((f) => (f.notes[0].content = '记'.repeat(3_000_000)))
    const result = await importer.importText(text)
    expect(result).toMatchObject({ ok: false, reason: 'tooLarge' })
    expect(!result.ok && result.error).toBeInstanceOf(importer.ImportTooLargeError)
    expect(snapshot()).toEqual(stored)
  })

  it('counts what other keys already use, and two bytes a character for non-Latin-1 text', async () => {
    // 2.8 MB of Latin-1 plans plus 1.3 M characters of notes that also hold
    // Chinese (2.6 MB) are over 5 MiB; either alone fits.
    storage.setItem('plans', JSON.stringify(['p'.repeat(2_800_000)]))
    const stored = snapshot()
    const text = sampleWith((f) => (f.notes[0].content = 'x'.repeat(1_300_000)))
    expect((await importer.importText(text)).ok).toBe(false)
    expect(snapshot()).toEqual(stored)

    storage.removeItem('plans')
    expect(await importer.importText(text)).toEqual({ ok: true, resetFields: [] })
  })

  it('drops an unknown settings field however deeply it is nested', async () => {
    const deep = '['.repeat(200_000) + ']'.repeat(200_000)
    const text = `{"systemSettings":{"extra":${deep}},"notes":[]}`
    expect((await importer.importText(text)).ok).toBe(true)
    expect(storage.getItem('systemSettings')).not.toContain('extra')
  })
})

describe('a write refused half-way', () => {
  it.each([
    ['the cards', 'todoList'],
    ['the notes', 'notes'],
    ['the settings', 'systemSettings'],
    ['the plans', 'plans'],
  ])('when %s cannot be written, puts back everything already written', async (_, refusedKey) => {
    const stored = snapshot()
    const held = storeSnapshot()
    storage.refuse = (key) => (key === refusedKey ? quotaExceeded() : null)

    const result = await importFile({
      ...sampleAllData(),
      plans: [{ id: 1, name: 'p', items: [] }],
    })

    expect(result).toMatchObject({ ok: false, reason: 'writeRefused' })
    storage.refuse = null
    expect(snapshot()).toEqual(stored)
    expect(storeSnapshot()).toBe(held)
    expect(console.error).toHaveBeenCalledWith('Import error:', expect.any(Error))
  })

  it('puts back keys that were absent as what the app was using', async () => {
    await start({})
    storage.refuse = (key) => (key === 'notes' ? quotaExceeded() : null)
    const defaults = JSON.stringify(store.AppStore.state.defaultSettings)

    expect((await importFile(sampleAllData())).ok).toBe(false)

    expect(store.AppStore.state.systemSettings).toEqual(store.AppStore.state.defaultSettings)
    expect(storage.getItem('systemSettings')).toBe(defaults)
    expect(storage.getItem('todoList')).toBe('[]')
    expect(storage.getItem('notes')).toBeNull()
  })
})

describe('reading the file', () => {
  it('reads UTF-8 and ignores a byte-order mark', async () => {
    const file = new Blob([
      new Uint8Array([0xef, 0xbb, 0xbf]),
      '{"systemSettings":{"siteName":"便利贴"}}',
    ])
    expect(await importer.importFile(file)).toEqual({ ok: true, resetFields: [] })
    expect(store.AppStore.state.systemSettings.siteName).toBe('便利贴')
  })

  it('gives no result for a file that cannot be read', async () => {
    const file = new Blob(['{}'])
    vi.spyOn(file, 'arrayBuffer').mockRejectedValue(new DOMException('gone', 'NotReadableError'))
    const before = snapshot()
    expect(await importer.importFile(file)).toBeNull()
    expect(snapshot()).toEqual(before)
  })
})

describe('a whole backup', () => {
  it('replaces all four documents; one the backup does not hold becomes empty or the default', async () => {
    const { notes } = sampleAllData()
    const backup = { backup: { format: 1 }, systemSettings: { siteName: '备份里的名字' }, notes }
    expect(await importer.applyImport(backup, { wholeBackup: true })).toEqual({
      ok: true,
      resetFields: [],
    })
    const defaults = store.AppStore.state.defaultSettings
    expect(JSON.parse(storage.getItem('systemSettings')!)).toEqual({
      ...defaults,
      siteName: '备份里的名字',
    })
    expect(storage.getItem('notes')).toBe(JSON.stringify(notes))
    expect(storage.getItem('todoList')).toBe('[]')
    expect(storage.getItem('plans')).toBe('[]')
    // An older backup has no trash: the restored data comes with an empty one.
    expect(JSON.parse(storage.getItem('trash')!)).toEqual({ items: [], deletions: [] })
  })

  it('brings back the trash of a backup, which an import of an export file never touches', async () => {
    const trash = {
      items: [],
      deletions: [{ document: 'notes', id: 'n1', deletedAt: 5, purgedAt: 6 }],
    }
    storage.setItem('trash', '{"items":[],"deletions":[]}')
    const { notes } = sampleAllData()
    expect((await importFile({ notes, trash: { items: 'no' } })).ok).toBe(true)
    expect(storage.getItem('trash')).toBe('{"items":[],"deletions":[]}')

    expect((await importer.applyImport({ notes, trash }, { wholeBackup: true })).ok).toBe(true)
    expect(JSON.parse(storage.getItem('trash')!)).toEqual(trash)
  })

  it('leaves a document alone whose text the backup kept as unreadable', async () => {
    const plans = storage.getItem('plans')
    const backup = { notes: [], unreadable: { plans: '[{"id":' } }
    expect(await importer.applyImport(backup, { wholeBackup: true })).toEqual({
      ok: true,
      resetFields: [],
    })
    expect(storage.getItem('plans')).toBe(plans)
    expect(storage.getItem('notes')).toBe('[]')
  })
})
