import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { defineComponent, h, nextTick } from 'vue'
import { createMemoryHistory, useRoute } from 'vue-router'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { FakeStorage, quotaExceeded } from '../store/fakeStorage'

// Only bounds a hang: lazy modules load slowly on a busy machine.
const WAIT = { timeout: 30_000, interval: 20 }

// The frame is tested against stand-in pages: each names itself and shows the
// query it was opened with.
function page(name: string) {
  return {
    default: defineComponent({
      setup() {
        const route = useRoute()
        return () => h('div', { class: 'page' }, `${name}${JSON.stringify(route.query)}`)
      },
    }),
  }
}
vi.mock('../dashboard/DashboardPage.vue', () => page('DashboardPage'))
vi.mock('../todo/TodoPage.vue', () => page('TodoPage'))
vi.mock('../notes/NotesPage.vue', () => page('NotesPage'))
vi.mock('../plans/PlansPage.vue', () => page('PlansPage'))
vi.mock('../settings/SystemSettingsPage.vue', () => page('SystemSettingsPage'))

type AppStoreModule = typeof import('../store/AppStore')

let storage: FakeStorage
let store: AppStoreModule
let wrapper: VueWrapper

beforeEach(() => {
  storage = new FakeStorage()
  vi.stubGlobal('localStorage', storage)
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

afterEach(() => {
  wrapper?.unmount()
  vi.useRealTimers()
  vi.restoreAllMocks()
  vi.unstubAllGlobals()
})

/** Starts the app as main.ts does, on an in-memory history at `path`. */
async function startApp(path: string, stored: Record<string, string> = {}) {
  for (const [key, text] of Object.entries(stored)) storage.setItem(key, text)
  vi.resetModules()
  store = await import('../store/AppStore')
  store.loadAppStore()
  const { createAppRouter } = await import('./router')
  const { default: App } = await import('./App.vue')
  const router = createAppRouter(createMemoryHistory())
  await router.push(path)
  wrapper = mount(App, { global: { plugins: [router] } })
  await router.isReady()
  await flushPromises()
  return router
}

function navbar() {
  return wrapper.find('nav.top-navbar')
}

function currentEntries(): string[] {
  return wrapper.findAll('.top-navbar__link--current').map((link) => link.text())
}

function pageText(): string {
  return wrapper.find('.main-content__panel').text()
}

describe('frame and routes', () => {
  it('shows the entries in display order with their paths', async () => {
    await startApp('/')
    const links = wrapper.findAll('.top-navbar__link')
    expect(links.map((link) => [link.text(), link.attributes('href')])).toEqual([
      ['首页', '/'],
      ['待办', '/todo'],
      ['计划', '/plans'],
      ['笔记', '/notes'],
      ['系统设置', '/system-settings'],
    ])
  })

  it.each([
    ['/', 'DashboardPage', '首页'],
    ['/todo', 'TodoPage', '待办'],
    ['/plans', 'PlansPage', '计划'],
    ['/notes', 'NotesPage', '笔记'],
    ['/system-settings', 'SystemSettingsPage', '系统设置'],
  ])('%s shows %s and marks only "%s" current', async (path, pageName, label) => {
    await startApp(path)
    expect(pageText()).toBe(`${pageName}{}`)
    expect(currentEntries()).toEqual([label])
    expect(wrapper.find('[aria-current="page"]').text()).toBe(label)
  })

  it('keeps the query readable by the page and the entry current', async () => {
    await startApp('/notes?q=周报&noteId=note-1')
    expect(pageText()).toBe('NotesPage{"q":"周报","noteId":"note-1"}')
    expect(currentEntries()).toEqual(['笔记'])
  })

  it('an unknown path shows the frame with an empty content area', async () => {
    await startApp('/no/such/page')
    expect(navbar().exists()).toBe(true)
    expect(wrapper.find('.main-content__panel').exists()).toBe(true)
    expect(pageText()).toBe('')
    expect(currentEntries()).toEqual([])
  })

  it('choosing an entry moves to its page inside the app', async () => {
    const router = await startApp('/')
    await wrapper.findAll('.top-navbar__link')[2].trigger('click')
    await flushPromises()
    expect(router.currentRoute.value.name).toBe('plans')
    expect(pageText()).toBe('PlansPage{}')
    expect(currentEntries()).toEqual(['计划'])
  })
})

describe('navigation bar look', () => {
  it('empty storage: #aa80c6 with "Vesk便利贴" and the fixed logo', async () => {
    await startApp('/')
    expect(navbar().attributes('style')).toContain('background-color: #aa80c6')
    expect(wrapper.find('.top-navbar__title').text()).toBe('Vesk便利贴')
    expect(wrapper.find('img').attributes()).toMatchObject({ src: '/vesk-logo.svg', alt: 'Logo' })
  })

  it('the first frame already shows the stored name and colour; the stored logo is not shown', async () => {
    await startApp('/', {
      systemSettings:
        '{"siteName":"我的便签","navbarBackgroundColor":"#123456","logo":"/other.png"}',
    })
    expect(wrapper.find('.top-navbar__title').text()).toBe('我的便签')
    expect(navbar().attributes('style')).toContain('background-color: #123456')
    expect(wrapper.find('img').attributes('src')).toBe('/vesk-logo.svg')
  })

  it('follows store changes at once', async () => {
    await startApp('/todo')
    store.AppStore.updateSystemSettings({ navbarBackgroundColor: '#00ff00', siteName: '新名字' })
    await nextTick()
    expect(navbar().attributes('style')).toContain('background-color: #00ff00')
    expect(wrapper.find('.top-navbar__title').text()).toBe('新名字')

    store.AppStore.resetToDefaultSettings()
    await nextTick()
    expect(wrapper.find('.top-navbar__title').text()).toBe('Vesk便利贴')
  })
})

describe('content area', () => {
  it('shows "默认内容区域" when given no content, through the layout too', async () => {
    const { default: MainContent } = await import('./MainContent.vue')
    expect(mount(MainContent).text()).toBe('默认内容区域')

    const router = (await import('./router')).createAppRouter(createMemoryHistory())
    const { default: AdminLayout } = await import('./AdminLayout.vue')
    const layout = mount(AdminLayout, { global: { plugins: [router] } })
    expect(layout.find('.main-content__panel').text()).toBe('默认内容区域')
  })
})

describe('reminder popup state', () => {
  function remind(detail: unknown): void {
    window.dispatchEvent(new CustomEvent('show-reminder', { detail }))
  }

  function popup() {
    return (wrapper.vm as unknown as { reminder: Record<string, unknown> }).reminder
  }

  it('each event fills and opens it; a second one waits its turn; close keeps the texts', async () => {
    await startApp('/')
    expect(popup()).toEqual({
      visible: false,
      title: '',
      desc: '',
      soundSrc: '',
      id: '',
      silent: false,
      waiting: 0,
    })

    remind({
      title: '开会',
      desc: '还有1小时0分钟0秒到期',
      soundSrc: '/sounds/dingdong.wav',
      id: '1@2025-04-30 10:00:00-3600',
    })
    expect(popup()).toEqual({
      visible: true,
      title: '开会',
      desc: '还有1小时0分钟0秒到期',
      soundSrc: '/sounds/dingdong.wav',
      id: '1@2025-04-30 10:00:00-3600',
      silent: false,
      waiting: 0,
    })

    remind({ title: '交报告', desc: '还有5分钟0秒到期' })
    expect(popup()).toMatchObject({ visible: true, title: '开会', waiting: 1 })
    await nextTick()
    expect(wrapper.find('.reminder-modal__waiting').text()).toBe('还有1条提醒')

    ;(wrapper.vm as unknown as { closeReminder(): void }).closeReminder()
    expect(popup()).toMatchObject({ visible: true, title: '交报告', soundSrc: undefined })
    ;(wrapper.vm as unknown as { closeReminder(): void }).closeReminder()
    expect(popup()).toMatchObject({ visible: false, title: '交报告', waiting: 0 })
  })

  it('closing or snoozing a popup withdraws its own notification', async () => {
    const calls: [string, unknown][] = []
    window.veskBridge = {
      invoke: (cmd: string, args?: unknown) => {
        calls.push([cmd, args])
        return Promise.resolve(true)
      },
    }
    try {
      await startApp('/', STORED)
      remind({ title: '开会', desc: '…', id: ID })
      remind({ title: '别的', desc: '…', id: 'other' })
      await nextTick()
      await wrapper.find('.reminder-modal__ok').trigger('click')
      expect(popup()).toMatchObject({ visible: true, id: 'other' })
      await wrapper.find('.reminder-modal__snooze').trigger('click')
      expect(popup().visible).toBe(false)
      expect(calls.filter(([cmd]) => cmd === 'withdraw_reminder')).toEqual([
        ['withdraw_reminder', { id: ID }],
        ['withdraw_reminder', { id: 'other' }],
      ])
    } finally {
      delete window.veskBridge
    }
  })

  it('stops listening when unmounted', async () => {
    await startApp('/')
    const state = popup()
    wrapper.unmount()
    remind({ title: 'x' })
    window.dispatchEvent(
      new CustomEvent('reminder-notification-action', { detail: { id: ID, action: 'show' } }),
    )
    expect(state.visible).toBe(false)
  })

  // A reminder raised before this page was loaded: its log entry and its card.
  const ID = '1@2030-04-30 10:00:00-3600'
  const STORED = {
    todoList: JSON.stringify([
      { id: '1', title: '开会', datetime: '2030-04-30 10:00:00', type: 'normal', tasks: [] },
    ]),
    reminderLog: JSON.stringify([
      { id: ID, cardId: '1', due: new Date(2030, 3, 30, 10).getTime(), lead: 3600, raisedAt: 0 },
    ]),
  }

  function act(action: string, id = ID): void {
    window.dispatchEvent(
      new CustomEvent('reminder-notification-action', { detail: { id, action } }),
    )
  }

  function snoozedIds(): string[] {
    return JSON.parse(storage.getItem('reminderSnoozes') ?? '[]').map((s: { id: string }) => s.id)
  }

  it('稍后提醒 snoozes the reminder shown and closes the popup', async () => {
    await startApp('/', STORED)
    remind({ title: '开会', desc: '还有1小时0分钟0秒到期', id: ID })
    await nextTick()
    await wrapper.find('.reminder-modal__snooze').trigger('click')
    expect(popup().visible).toBe(false)
    expect(snoozedIds()).toEqual([ID])
  })

  it('snoozes for the minutes chosen beside 稍后提醒, ten by default', async () => {
    await startApp('/', STORED)
    remind({ title: '开会', desc: '…', id: ID })
    await nextTick()
    expect(wrapper.find<HTMLSelectElement>('.reminder-modal__minutes').element.value).toBe('10')
    await wrapper.find('.reminder-modal__minutes').setValue('30')
    const before = Date.now()
    await wrapper.find('.reminder-modal__snooze').trigger('click')
    const [snooze] = JSON.parse(storage.getItem('reminderSnoozes') ?? '[]')
    expect(snooze.until - before).toBeGreaterThanOrEqual(30 * 60_000)
    expect(snooze.until - before).toBeLessThan(31 * 60_000)
  })

  it("the notification's snooze snoozes it and closes the popup only when it shows that reminder", async () => {
    await startApp('/', STORED)
    remind({ title: '别的', desc: '…', id: 'other' })
    act('snooze')
    expect(snoozedIds()).toEqual([ID])
    expect(popup().visible).toBe(true)
    // Waiting behind another popup, it leaves the queue too.
    remind({ title: '开会', desc: '…', id: ID })
    act('snooze')
    expect(popup()).toMatchObject({ visible: true, id: 'other', waiting: 0 })
    remind({ title: '开会', desc: '…', id: ID })
    act('show')
    expect(popup()).toMatchObject({ id: ID, waiting: 1 })
  })

  it("the notification's show brings the popup back quietly, as the reminder reads now", async () => {
    await startApp('/', STORED)
    act('show')
    expect(popup()).toMatchObject({ visible: true, title: '开会', id: ID, silent: true })
    expect(popup().desc).toMatch(/^还有.+到期$/)
    act('show', 'unknown')
    expect(popup().id).toBe(ID)
  })
})

describe('app-wide notices', () => {
  it('a refused save stays on screen until dismissed, with an export of what is on screen', async () => {
    await startApp('/notes')
    vi.useFakeTimers()
    storage.refuse = () => quotaExceeded()

    const { note } = store.AppStore.addNote({ title: '存不下', content: '', tags: [] })
    await flushPromises()
    const notice = () => wrapper.find('.save-failure')
    expect(notice().attributes('role')).toBe('alert')
    expect(notice().text()).toContain('保存失败：存储空间不足，请导出数据后删除部分内容')
    expect(pageText()).toBe('NotesPage{}')
    vi.advanceTimersByTime(60_000)
    await nextTick()
    expect(notice().exists()).toBe(true)

    // The export holds the note that storage refused.
    const texts: string[] = []
    vi.spyOn(URL, 'createObjectURL').mockImplementation((blob) => {
      void (blob as Blob).text().then((text) => texts.push(text))
      return 'blob:x'
    })
    vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => {})
    await notice().find('.save-failure__export').trigger('click')
    vi.useRealTimers()
    await vi.waitFor(() => expect(texts).toHaveLength(1), WAIT)
    expect(JSON.parse(texts[0]).notes.map((n: { id: string }) => n.id)).toEqual([note.id])

    await notice().find('.save-failure__close').trigger('click')
    expect(notice().exists()).toBe(false)
  })
})
