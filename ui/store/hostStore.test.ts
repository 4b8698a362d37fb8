import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { computed } from 'vue'

// The store over the host's files, through a fake bridge: every reader
// follows a replace, a refused save leaves the old text and marks the
// records, only the newest pending text is sent, and the first start moves
// the web store in.

type Call = { cmd: string; args: Record<string, unknown> }

/** A host whose `document_write` answers only when the test says so. */
function fakeHost(files: Record<string, string | null> = {}, movedIn = true, longAbove = Infinity) {
  const calls: Call[] = []
  const downloads = new Map<string, string>()
  const pending: { args: Record<string, unknown>; answer: (value: unknown) => void }[] = []
  const uploads = new Map<string, string>()
  let moved = movedIn
  const invoke = vi.fn((cmd: string, args: Record<string, unknown> = {}) => {
    calls.push({ cmd, args })
    switch (cmd) {
      case 'documents_load': {
        // Like the host: a long text is handed out in pieces.
        const documents: Record<string, unknown> = {}
        for (const [name, text] of Object.entries(files)) {
          if (text === null || text.length <= longAbove) documents[name] = text
          else {
            downloads.set(`load-${name}`, text)
            documents[name] = { download: `load-${name}`, bytes: text.length }
          }
        }
        return Promise.resolve({ movedIn: moved, documents })
      }
      case 'document_download': {
        const left = downloads.get(args.download as string)
        if (left === undefined) return Promise.reject(new Error('no download'))
        const text = left.slice(0, 3)
        downloads.set(args.download as string, left.slice(3))
        return Promise.resolve({ text, last: left.length <= 3 })
      }
      case 'documents_move_in': {
        const given = args.documents as Record<string, string | { upload: string }>
        for (const [name, text] of Object.entries(given)) {
          const whole = typeof text === 'string' ? text : (uploads.get(text.upload) ?? '')
          if (files[name] == null) files[name] = whole
        }
        moved = true
        return Promise.resolve({ movedIn: true, backup: 'backup-x.json' })
      }
      case 'document_upload':
        uploads.set(
          args.upload as string,
          (uploads.get(args.upload as string) ?? '') + (args.text as string),
        )
        return Promise.resolve(null)
      case 'document_write':
        return new Promise((answer) => pending.push({ args, answer }))
      case 'document_keep_aside':
        return Promise.resolve({ kept: `${String(args.name)}.unreadable-x.json` })
      default:
        return Promise.reject(new Error(`unknown command ${cmd}`))
    }
  })
  return { calls, pending, uploads, invoke, files }
}

async function openWith(host: ReturnType<typeof fakeHost>) {
  vi.stubGlobal('veskBridge', { invoke: host.invoke })
  vi.resetModules()
  const { openStore } = await import('./openStore')
  await openStore()
  const { loadAppStore, AppStore } = await import('./AppStore')
  loadAppStore()
  return {
    AppStore,
    documents: (await import('./documents')).documents,
    unsaved: await import('./unsaved'),
    storage: await import('./storage'),
  }
}

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

afterEach(() => {
  vi.restoreAllMocks()
  vi.unstubAllGlobals()
})

// Only bounds a hang: the default second is too short for a loaded machine.
const WAIT = { timeout: 30_000 }

const CARD = { id: 'c1', title: '卡', type: 'normal', datetime: '2025-03-01 09:00:00', tasks: [] }

describe('the store over the host', () => {
  it('loads every document in one call before anything reads, and readers follow a replace', async () => {
    const host = fakeHost({ todoList: JSON.stringify([CARD]), plans: '[]' })
    const { documents } = await openWith(host)
    expect(host.calls.map((c) => c.cmd)).toEqual(['documents_load'])

    const cards = computed(() => documents.todoList.load())
    expect(cards.value).toEqual({ kind: 'ok', value: [CARD] })
    const replaced = documents.todoList.save([{ ...CARD, id: 'c2' }])
    // The screen follows at once; the disk later.
    expect(cards.value).toEqual({ kind: 'ok', value: [{ ...CARD, id: 'c2' }] })
    host.pending[0].answer({ ok: true, bytes: 10 })
    expect(await replaced).toBe(true)
  })

  it('takes a long text in pieces before anything reads', async () => {
    const notes = JSON.stringify([
      {
        id: 'n1',
        createdAt: 1,
        updatedAt: 1,
        title: '长笔记😀',
        content: 'x'.repeat(20),
        tags: [],
      },
    ])
    const host = fakeHost({ notes, todoList: JSON.stringify([CARD]) }, true, 16)
    const { documents, storage } = await openWith(host)
    const commands = host.calls.map((c) => c.cmd)
    expect(commands[0]).toBe('documents_load')
    expect(commands.slice(1).every((cmd) => cmd === 'document_download')).toBe(true)
    expect(commands.length).toBeGreaterThan(2)
    expect(storage.readStoredText('notes')).toBe(notes)
    expect(documents.todoList.load()).toEqual({ kind: 'ok', value: [CARD] })
  })

  it('does not open on a long text it could not take whole', async () => {
    const host = fakeHost({ notes: '[' + '1,'.repeat(20) + '1]' }, true, 16)
    host.invoke.mockImplementation((cmd: string) =>
      cmd === 'documents_load'
        ? Promise.resolve({ movedIn: true, documents: { notes: { download: 'load-1' } } })
        : Promise.reject(new Error('no download load-1')),
    )
    vi.stubGlobal('veskBridge', { invoke: host.invoke })
    vi.resetModules()
    const { openStore } = await import('./openStore')
    await expect(openStore()).rejects.toThrow('no download')
  })

  it('parses the cards only when their text changed', async () => {
    const host = fakeHost({ todoList: JSON.stringify([CARD]) })
    const { documents } = await openWith(host)
    const parse = vi.spyOn(JSON, 'parse')
    const first = documents.todoList.load()
    for (let tick = 0; tick < 5; tick += 1) expect(documents.todoList.load()).toBe(first)
    expect(parse).toHaveBeenCalledTimes(1)
  })

  it.each([
    ['no_space', '保存失败：存储空间不足，请导出数据后删除部分内容'],
    ['read_only', '保存失败：数据未能写入存储，请导出数据以免丢失'],
    ['io', '保存失败：数据未能写入存储，请导出数据以免丢失'],
  ])(
    'a write refused for %s keeps the old text on disk, marks the note and says so',
    async (reason, message) => {
      const stored = JSON.stringify([
        { id: 'n1', createdAt: 1, updatedAt: 1, title: 'a', content: '', tags: [] },
      ])
      const host = fakeHost({ notes: stored })
      const { AppStore, unsaved, storage } = await openWith(host)
      const added = AppStore.addNote({ title: '新', content: '', tags: [] })
      host.pending[0].answer({ ok: false, reason, message: 'No space left on device' })
      expect(await added.saved).toBe(false)
      expect(storage.readStoredText('notes')).toBe(stored)
      expect(unsaved.unsavedState.failure?.message).toBe(message)
      expect(unsaved.isUnsaved('notes', added.note.id)).toBe(true)
      expect(unsaved.isUnsaved('notes', 'n1')).toBe(false)
      expect(AppStore.state.notes).toHaveLength(2)

      // Once space is back, the next save goes through and the marks go.
      const next = AppStore.updateNote(added.note.id, { title: '新的' })
      host.pending[1].answer({ ok: true, bytes: 1 })
      expect(await next?.saved).toBe(true)
      expect(unsaved.isUnsaved('notes', added.note.id)).toBe(false)
    },
  )

  it('sends one write per document at a time, then only the newest text; every caller gets its answer', async () => {
    const host = fakeHost()
    const { documents } = await openWith(host)
    const first = documents.plans.save([])
    const replaced = [2, 3, 4].map((n) =>
      documents.plans.save([{ id: n, createTime: n, name: `p${n}`, items: [], completed: 0 }]),
    )
    expect(host.pending).toHaveLength(1)
    host.pending[0].answer({ ok: true, bytes: 2 })
    await vi.waitFor(() => expect(host.pending).toHaveLength(2), WAIT)
    expect(JSON.parse(host.pending[1].args.text as string)[0].name).toBe('p4')
    host.pending[1].answer({ ok: true, bytes: 2 })
    expect(await Promise.all([first, ...replaced])).toEqual([true, true, true, true])
    expect(host.pending).toHaveLength(2)
  })

  it('sends every waiting text at once when the page goes away', async () => {
    const host = fakeHost()
    const { documents } = await openWith(host)
    void documents.plans.save([])
    const last = documents.plans.save([
      { id: 9, createTime: 9, name: 'p9', items: [], completed: 0 },
    ])
    expect(host.pending).toHaveLength(1)
    window.dispatchEvent(new Event('pagehide'))
    await vi.waitFor(() => expect(host.pending).toHaveLength(2), WAIT)
    expect(JSON.parse(host.pending[1].args.text as string)[0].name).toBe('p9')
    host.pending[1].answer({ ok: true, bytes: 2 })
    expect(await last).toBe(true)
  })

  it('sends a large text in pieces that put it back together', async () => {
    const host = fakeHost()
    const { documents, storage } = await openWith(host)
    const content = '长'.repeat(600_000) + '😀'.repeat(1000)
    const note = { id: 'big', createdAt: 1, updatedAt: 1, title: 'big', content, tags: [] }
    const saved = documents.notes.save([note])
    await vi.waitFor(() => expect(host.pending).toHaveLength(1), WAIT)
    const upload = host.pending[0].args.upload as string
    expect(host.pending[0].args.text).toBeUndefined()
    expect(host.uploads.get(upload)).toBe(JSON.stringify([note]))
    host.pending[0].answer({ ok: true, bytes: 1 })
    expect(await saved).toBe(true)
    expect(storage.readStoredText('notes')).toBe(JSON.stringify([note]))
  })

  it('keeps unreadable text aside on the host before the first write over it', async () => {
    const host = fakeHost({ plans: '{oops' })
    const { documents } = await openWith(host)
    expect(documents.plans.load().kind).toBe('unreadable')
    const saved = documents.plans.save([])
    await vi.waitFor(() => expect(host.pending).toHaveLength(1), WAIT)
    const order = host.calls.map((c) => c.cmd)
    expect(order.indexOf('document_keep_aside')).toBeLessThan(order.indexOf('document_write'))
    host.pending[0].answer({ ok: true, bytes: 2 })
    expect(await saved).toBe(true)
  })

  it('writes nothing for a save of the text the disk holds', async () => {
    const host = fakeHost({ plans: '[]' })
    const { documents } = await openWith(host)
    expect(await documents.plans.save([])).toBe(true)
    expect(host.calls.map((c) => c.cmd)).toEqual(['documents_load'])
  })
})

describe('moving in', () => {
  it('hands the web store to the host at the first start, then never writes it again', async () => {
    localStorage.clear()
    localStorage.setItem('notes', '[]')
    localStorage.setItem('todoList', JSON.stringify([CARD]))
    localStorage.setItem('unrelated', 'x')
    const host = fakeHost({ todoList: null }, false)
    const { documents } = await openWith(host)
    expect(host.calls.map((c) => c.cmd)).toEqual([
      'documents_load',
      'documents_move_in',
      'documents_load',
    ])
    expect(host.calls[1].args.documents).toEqual({ todoList: JSON.stringify([CARD]), notes: '[]' })
    expect(documents.todoList.load()).toEqual({ kind: 'ok', value: [CARD] })

    void documents.todoList.save([])
    expect(localStorage.getItem('todoList')).toBe(JSON.stringify([CARD]))
    localStorage.clear()
  })

  it('does not move again once moved', async () => {
    localStorage.setItem('notes', '[]')
    const host = fakeHost({}, true)
    await openWith(host)
    expect(host.calls.map((c) => c.cmd)).toEqual(['documents_load'])
    localStorage.clear()
  })
})
