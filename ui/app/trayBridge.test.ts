import { flushPromises } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { FakeStorage } from '../store/fakeStorage'

// Wednesday 30 April 2025, 23:00 local time.
const NOW = new Date(2025, 3, 30, 23, 0, 0)

const card = (id: string, type: string, datetime: string) => ({
  id,
  title: id,
  datetime,
  type,
  tasks: [],
  icon: '',
  bgColor: '#6bc0f5',
})

describe('the due count reaches the tray', () => {
  let sent: unknown[]
  let stop: (() => void) | undefined

  beforeEach(() => {
    sent = []
    vi.useFakeTimers({ now: NOW, toFake: ['setTimeout', 'clearTimeout', 'Date'] })
    vi.stubGlobal('localStorage', new FakeStorage())
    window.veskBridge = {
      invoke: (cmd: string, args?: unknown) => {
        if (cmd === 'tray_set_due_today') sent.push(args)
        return Promise.resolve(null)
      },
    }
    vi.resetModules()
  })

  afterEach(() => {
    stop?.()
    delete window.veskBridge
    vi.useRealTimers()
    vi.restoreAllMocks()
    vi.unstubAllGlobals()
  })

  it('at start-up, after each change of the cards and at midnight', async () => {
    localStorage.setItem(
      'todoList',
      JSON.stringify([
        card('today', 'normal', '2025-04-30 09:00:00'),
        card('tomorrow', 'normal', '2025-05-01 09:00:00'),
        card('daily', 'day', '08:00:00'),
        'not a card',
      ]),
    )
    const { loadAppStore } = await import('../store/AppStore')
    loadAppStore()
    const { syncDueTodayCount } = await import('./trayBridge')
    const { todoListDocument } = await import('../todo/todoDocument')
    stop = syncDueTodayCount()
    expect(sent).toEqual([{ count: 2 }])

    const read = todoListDocument.load()
    if (read.kind !== 'ok') throw new Error('the seeded list is readable')
    void todoListDocument.save([...read.value, card('later', 'normal', '2025-04-30 23:30:00')])
    await flushPromises()
    expect(sent.at(-1)).toEqual({ count: 3 })

    // A change that leaves the count as it was sends nothing.
    void todoListDocument.save([...read.value, card('later', 'normal', '2025-04-30 23:45:00')])
    await flushPromises()
    expect(sent).toHaveLength(2)

    // Past midnight: the daily card and the one of 1 May.
    vi.advanceTimersByTime(60 * 60 * 1000 + 1)
    await flushPromises()
    expect(sent.at(-1)).toEqual({ count: 2 })
  })

  it('nothing readable stored counts as none', async () => {
    localStorage.setItem('todoList', '{ not json')
    vi.spyOn(console, 'error').mockImplementation(() => undefined)
    const { loadAppStore } = await import('../store/AppStore')
    loadAppStore()
    const { syncDueTodayCount } = await import('./trayBridge')
    stop = syncDueTodayCount()
    expect(sent).toEqual([{ count: 0 }])
  })
})

describe('the tray asks for a new card', () => {
  let stop: (() => void) | undefined

  afterEach(() => {
    stop?.()
    document.body.innerHTML = ''
    vi.resetModules()
  })

  async function listen() {
    vi.resetModules()
    const { listenForTrayActions, TRAY_ACTION_EVENT } = await import('./trayBridge')
    const shortcuts = await import('./shortcuts')
    const pushed: string[] = []
    const router = {
      push: (path: string) => {
        pushed.push(path)
        return Promise.resolve()
      },
    }
    stop = listenForTrayActions(router as never)
    const send = async (detail: unknown) => {
      window.dispatchEvent(new CustomEvent(TRAY_ACTION_EVENT, { detail }))
      await flushPromises()
    }
    return { pushed, send, shortcuts }
  }

  it('opens the todo page and runs its "new" action', async () => {
    const { pushed, send, shortcuts } = await listen()
    const run = vi.fn()
    const { defineComponent, h } = await import('vue')
    const { mount } = await import('@vue/test-utils')
    const page = mount(
      defineComponent({
        setup() {
          shortcuts.usePageShortcut('new', run)
          return () => h('div')
        },
      }),
    )
    await send({ action: 'new-todo' })
    expect(pushed).toEqual(['/todo'])
    expect(run).toHaveBeenCalledTimes(1)
    page.unmount()
  })

  it.each([
    ['another action', { action: 'quit' }],
    ['no detail', null],
    ['a text', 'new-todo'],
  ])('ignores %s', async (_name, detail) => {
    const { pushed, send } = await listen()
    await send(detail)
    expect(pushed).toEqual([])
  })

  it('leaves an open dialog alone', async () => {
    const { pushed, send } = await listen()
    document.body.innerHTML = '<div role="dialog" aria-modal="true"></div>'
    await send({ action: 'new-todo' })
    expect(pushed).toEqual([])
  })
})
