import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { FakeStorage, quotaExceeded } from '../store/fakeStorage'

type ExportModule = typeof import('./exportData')
type StoreModule = typeof import('../store/AppStore')

let storage: FakeStorage
let exporter: ExportModule
let store: StoreModule
let downloads: { fileName: string; blob: Blob; revoked: boolean }[]

beforeEach(async () => {
  storage = new FakeStorage()
  vi.stubGlobal('localStorage', storage)
  vi.resetModules()
  store = await import('../store/AppStore')
  exporter = await import('./exportData')
  vi.spyOn(console, 'error').mockImplementation(() => {})

  // Capture what the download link hands to the web view.
  downloads = []
  const blobs = new Map<string, Blob>()
  let next = 0
  vi.spyOn(URL, 'createObjectURL').mockImplementation((blob) => {
    const url = `blob:test/${(next += 1)}`
    blobs.set(url, blob as Blob)
    return url
  })
  vi.spyOn(URL, 'revokeObjectURL').mockImplementation((url) => {
    const entry = downloads.find((d) => d.blob === blobs.get(url))
    if (entry) entry.revoked = true
  })
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (
    this: HTMLAnchorElement,
  ) {
    expect(this.isConnected).toBe(true)
    downloads.push({ fileName: this.download, blob: blobs.get(this.href)!, revoked: false })
  })
})

afterEach(() => {
  vi.restoreAllMocks()
  vi.unstubAllGlobals()
})

const CARD = {
  id: '1718000000000',
  title: '买菜 🥬',
  datetime: '2024-06-10 09:00:00',
  type: 'normal',
  tasks: [{ id: '1718000000000k3j9x', content: '西红柿 "大的"', completed: false }],
  icon: '🛠️',
  bgColor: '#FFD6E7',
}

const NOTE = {
  id: 'note-1718000000000-abc',
  createdAt: 1718000000000,
  updatedAt: 1718000000500,
  title: '日记',
  content: '# 标题\n内容 ✨',
  tags: [],
}

// Exact bytes: two-space indentation, record key order, non-ASCII as itself,
// empty lists on one line, no line break at the end.
const ALL_DATA = `{
  "systemSettings": {
    "siteName": "我的便利贴 😀",
    "logo": "/vesk-logo.svg",
    "todoTasksWhiteBackground": false,
    "navbarBackgroundColor": "#aa80c6",
    "timelineHeaderBackgroundColor": "#6bc0f5",
    "todoListHeaderBackgroundColor": "#6bc0f5",
    "reminderTimes": [
      {
        "time": 3600,
        "enabled": true
      }
    ],
    "clockBackground": "linear-gradient(135deg, #ff6b6b, #a866ee, #5b7fff, #33d9b2)",
    "syncFirstTaskWithTitle": true,
    "muteFinishedTodos": true,
    "backgroundMode": false,
    "remindAtDue": true,
    "appearance": "system"
  },
  "todoList": [
    {
      "id": "1718000000000",
      "title": "买菜 🥬",
      "datetime": "2024-06-10 09:00:00",
      "type": "normal",
      "tasks": [
        {
          "id": "1718000000000k3j9x",
          "content": "西红柿 \\"大的\\"",
          "completed": false
        }
      ],
      "icon": "🛠️",
      "bgColor": "#FFD6E7"
    }
  ],
  "notes": [
    {
      "id": "note-1718000000000-abc",
      "createdAt": 1718000000000,
      "updatedAt": 1718000000500,
      "title": "日记",
      "content": "# 标题\\n内容 ✨",
      "tags": []
    }
  ],
  "plans": [
    {
      "id": 1718000000000,
      "createTime": 1718000000000,
      "name": "学英语",
      "items": [],
      "completed": 0
    }
  ]
}`

describe('export', () => {
  it('writes all data as exact UTF-8 bytes under "all-data.json"', async () => {
    storage.setItem('todoList', JSON.stringify([CARD]))
    storage.setItem('notes', JSON.stringify([NOTE]))
    storage.setItem(
      'plans',
      '[{"id":1718000000000,"createTime":1718000000000,"name":"学英语","items":[],"completed":0}]',
    )
    store.loadAppStore()
    store.AppStore.updateSystemSettings({ siteName: '我的便利贴 😀' })

    expect(exporter.exportData('all')).toEqual({ ok: true })

    expect(downloads).toHaveLength(1)
    const [file] = downloads
    expect(file.fileName).toBe('all-data.json')
    expect(file.blob.type).toBe('application/json')
    expect(file.revoked).toBe(true)
    const bytes = Buffer.from(await file.blob.arrayBuffer())
    expect(bytes.equals(Buffer.from(ALL_DATA, 'utf8'))).toBe(true)
  })

  it.each([
    ['systemSettings', 'system-settings.json', ['systemSettings']],
    ['todoList', 'todo-list.json', ['todoList']],
    ['notes', 'notes.json', ['notes']],
    ['all', 'all-data.json', ['systemSettings', 'todoList', 'notes', 'plans']],
  ] as const)('%s → "%s" with the sections %j', async (kind, fileName, sections) => {
    exporter.exportData(kind)
    expect(downloads.map((d) => d.fileName)).toEqual([fileName])
    expect(Object.keys(JSON.parse(await downloads[0].blob.text()))).toEqual(sections)
  })

  it('exports from empty storage: the defaults, empty lists written as []', async () => {
    const text = exporter.exportText('all', exporter.currentSection)
    expect(text).toContain('\n  "todoList": [],\n  "notes": [],\n  "plans": []\n}')
    expect(JSON.parse(text)).toEqual({
      systemSettings: store.AppStore.state.defaultSettings,
      todoList: [],
      notes: [],
      plans: [],
    })
  })

  it('keeps extra settings fields and the stored card members as they are', async () => {
    store.AppStore.updateSystemSettings({ extra: { b: 1, a: 2 } } as never)
    storage.setItem('todoList', '[{"z":1,"id":"1","a":{}}]')
    const file = JSON.parse(exporter.exportText('all', exporter.currentSection))
    expect(Object.keys(file.systemSettings).at(-1)).toBe('extra')
    expect(JSON.stringify(file.systemSettings.extra)).toBe('{"b":1,"a":2}')
    expect(JSON.stringify(file.todoList)).toBe('[{"z":1,"id":"1","a":{}}]')
  })

  it.each([
    ['todoList', 'todoList', '[{"id":', '导出失败：已保存的待办事项无法读取，文件未导出'],
    ['all', 'todoList', '{"not":"a list"}', '导出失败：已保存的待办事项无法读取，文件未导出'],
    ['notes', 'notes', 'oops', '导出失败：已保存的笔记无法读取，文件未导出'],
    ['all', 'notes', '{"id":1}', '导出失败：已保存的笔记无法读取，文件未导出'],
    ['all', 'plans', '[{"id":"x"}]', '导出失败：已保存的计划无法读取，文件未导出'],
  ] as const)(
    'writes no %s file when the stored %s cannot be read, and says why',
    (kind, key, text, message) => {
      storage.setItem(key, text)
      store.loadAppStore()
      expect(exporter.exportData(kind)).toEqual({ ok: false, message })
      expect(downloads).toEqual([])
      expect(console.error).toHaveBeenCalledWith('Export error:', expect.any(Error))
      expect(storage.getItem(key)).toBe(text)
    },
  )

  it('still exports the settings and notes while the stored cards cannot be read', async () => {
    storage.setItem('todoList', 'oops')
    expect(exporter.exportData('systemSettings')).toEqual({ ok: true })
    expect(exporter.exportData('notes')).toEqual({ ok: true })
    expect(downloads.map((d) => d.fileName)).toEqual(['system-settings.json', 'notes.json'])
  })

  it('exports a list whose latest save storage refused as it is on screen', async () => {
    storage.setItem('todoList', JSON.stringify([CARD]))
    storage.refuse = () => quotaExceeded()
    const { saveStored } = await import('../store/storage')
    const onScreen = [CARD, { ...CARD, id: '1718000009999', title: '存不下的卡片' }]
    expect(await saveStored('todoList', onScreen)).toBe(false)
    exporter.exportData('todoList')
    expect(JSON.parse(await downloads[0].blob.text()).todoList).toEqual(onScreen)
  })
})
