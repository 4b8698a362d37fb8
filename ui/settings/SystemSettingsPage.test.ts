import { flushPromises, mount, type DOMWrapper, type VueWrapper } from '@vue/test-utils'
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { FakeStorage } from '../store/fakeStorage'
import type { SystemSettings } from '../store/types'
import { GRADIENT_PRESETS } from './presets'
import { sampleAllData, storedBefore } from './sampleData'

vi.mock('../backups/backupCommands', () => import('../backups/fakeBackupCommands'))

/** The backup folder the page's modules see (the mocked module of this document). */
async function fakeFolder() {
  const mocked = (await import('../backups/backupCommands')) as unknown
  return (mocked as typeof import('../backups/fakeBackupCommands')).fakeBackupFolder
}

type StoreModule = typeof import('../store/AppStore')

let storage: FakeStorage
let store: StoreModule
let page: VueWrapper
let updates: Partial<SystemSettings>[]
let toasts: import('../shared/noticeProbe').NoticeProbe | undefined

/** Opens the page in a fresh document over `stored`, as when the route is entered. */
async function openPage(stored: Record<string, string> = {}, settings?: Partial<SystemSettings>) {
  storage = new FakeStorage()
  for (const [key, text] of Object.entries(stored)) storage.setItem(key, text)
  vi.stubGlobal('localStorage', storage)
  vi.resetModules()
  store = await import('../store/AppStore')
  store.loadAppStore()
  if (settings) store.AppStore.updateSystemSettings(settings)
  updates = []
  const update = store.AppStore.updateSystemSettings.bind(store.AppStore)
  vi.spyOn(store.AppStore, 'updateSystemSettings').mockImplementation((changes) => {
    updates.push(structuredClone(changes))
    return update(changes)
  })
  const mocked = (await import('../backups/backupCommands')) as unknown
  ;(mocked as typeof import('../backups/fakeBackupCommands')).resetFakeBackupFolder()
  const { default: SystemSettingsPage } = await import('./SystemSettingsPage.vue')
  toasts?.unmount()
  toasts = (await import('../shared/noticeProbe')).probeNotices()
  page = mount(SystemSettingsPage, { attachTo: document.body })
  // The autostart switch and the backup list wait for the host's answers.
  await flushPromises()
  return page
}

const settings = () => store.AppStore.state.systemSettings
const saved = (): SystemSettings => JSON.parse(storage.getItem('systemSettings')!)
const input = (w: DOMWrapper<Element>) => w.element as HTMLInputElement

function rows() {
  return page.findAll('.reminder-row')
}

/** Each row as [enabled, hours, minutes, seconds, delete enabled]. */
function shownRows() {
  return rows().map((row) => [
    input(row.find('input[type="checkbox"]')).checked,
    ...row.findAll('input[type="number"]').map((field) => Number(input(field).value)),
    !row.find('.reminder-row__delete').attributes('disabled') &&
      row.find('.reminder-row__delete').attributes('disabled') !== '',
  ])
}

function button(text: string, within: VueWrapper | DOMWrapper<Element> = page) {
  const found = within.findAll('button').find((b) => b.element.textContent === text)
  if (!found) throw new Error(`no button "${text}"`)
  return found
}

// The first import compiles the page and everything it uses; on a busy
// machine that alone can outlast a test's time limit.
beforeAll(async () => {
  await import('./SystemSettingsPage.vue')
}, 120_000)

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

afterEach(async () => {
  page?.unmount()
  toasts?.unmount()
  toasts = undefined
  // A change's backup, due 3 s later, must not fire into the next test: it
  // would take the next test's planned backup failure for itself.
  ;(await import('../backups/backups')).autoBackup.flush()
  vi.restoreAllMocks()
  vi.unstubAllGlobals()
})

describe('layout', () => {
  it('shows the groups, labels and notes in order', async () => {
    await openPage()
    expect(page.find('h2').text()).toBe('系统设置')
    expect(page.findAll('.settings-group__title').map((t) => t.text())).toEqual([
      '基本设置',
      '界面主题设置',
      '功能自定义',
      '提醒设置',
      '后台与启动',
      '数据导入导出',
      '备份与恢复',
      '同步',
      '回收站',
      '键盘快捷键',
    ])
    expect(page.findAll('.shortcut-list__key').map((k) => k.text())).toEqual([
      ...['Ctrl+1', 'Ctrl+2', 'Ctrl+3', 'Ctrl+4', 'Ctrl+5'],
      ...['Ctrl+N', 'Ctrl+F', 'Ctrl+K', 'Esc', 'Ctrl+Enter', 'Ctrl+S', 'Ctrl+Z'],
    ])
    expect(page.find('.shortcut-list__action').text()).toBe('打开“首页”')
    const text = page.text()
    for (const label of [
      '网站名称',
      '时钟背景颜色',
      '选择背景:',
      '待办事项卡片内容区域使用白色背景',
      '顶部导航栏背景色',
      '待办事项 - 时间轴顶部背景色',
      '待办事项 - 待办事项卡片顶部背景色',
      '新增待办时，自动将第一个任务内容与标题同步',
      '在这里设置提醒时间点，系统会在指定时间前提醒您。每个时间点可以独立启用或禁用。',
      '您可以导出和导入系统设置、待办事项、笔记和计划数据，方便备份和恢复。',
      '导出数据',
      '恢复数据',
      '导入数据的JSON文件。',
    ]) {
      expect(text).toContain(label)
    }
    expect(page.find('.settings-note__tip').element.textContent).toBe(
      ' 提示：请使用小时、分钟和秒的组合设置提醒时间。您也可以使用快捷按钮快速选择常用时间。 ',
    )
    for (const label of [
      ' 1小时 ',
      ' 30分钟 ',
      ' 3分钟 ',
      ' 删除 ',
      ' 添加提醒时间点 ',
      ' 导出系统设置 ',
      ' 导出待办事项 ',
      ' 导出笔记 ',
      ' 导出所有数据 ',
      ' 选择文件并导入 ',
      ' 重置为默认值 ',
    ]) {
      button(label)
    }
    const picker = input(page.find('input[type="file"]'))
    expect([picker.accept, picker.multiple]).toEqual(['.json', false])
  })

  it('shows the store record as the form', async () => {
    await openPage({}, { siteName: '我的', navbarBackgroundColor: '#102030' })
    expect(input(page.find('#settings-site-name')).value).toBe('我的')
    expect(input(page.find('[data-field="navbarBackgroundColor"]')).value).toBe('#102030')
    expect(input(page.find('[data-field="syncFirstTaskWithTitle"]')).checked).toBe(true)
    expect(shownRows()).toEqual([[true, 1, 0, 0, false]])
  })
})

describe('each change is one save of the whole record', () => {
  it.each<[string, () => Promise<unknown>, Partial<SystemSettings>]>([
    [
      'a keystroke in the site name',
      () => page.find('#settings-site-name').setValue('新名字'),
      { siteName: '新名字' },
    ],
    [
      'emptying the site name',
      () => page.find('#settings-site-name').setValue(''),
      { siteName: '' },
    ],
    [
      'the white card background switch',
      () => page.find('[data-field="todoTasksWhiteBackground"]').setValue(true),
      { todoTasksWhiteBackground: true },
    ],
    [
      'the sync-title switch',
      () => page.find('[data-field="syncFirstTaskWithTitle"]').setValue(false),
      { syncFirstTaskWithTitle: false },
    ],
    [
      'the finished-cards switch',
      () => page.find('[data-field="muteFinishedTodos"]').setValue(false),
      { muteFinishedTodos: false },
    ],
    [
      'the due-time switch',
      () => page.find('[data-field="remindAtDue"]').setValue(false),
      { remindAtDue: false },
    ],
    [
      'the background switch',
      () => page.find('[data-field="backgroundMode"]').setValue(true),
      { backgroundMode: true },
    ],
    [
      'a colour reported by the navbar picker',
      () => page.find('[data-field="navbarBackgroundColor"]').setValue('#00ff7f'),
      { navbarBackgroundColor: '#00ff7f' },
    ],
    [
      'a colour reported by the timeline picker',
      () => page.find('[data-field="timelineHeaderBackgroundColor"]').setValue('#010203'),
      { timelineHeaderBackgroundColor: '#010203' },
    ],
    [
      'a colour reported by the card list picker',
      () => page.find('[data-field="todoListHeaderBackgroundColor"]').setValue('#fffffe'),
      { todoListHeaderBackgroundColor: '#fffffe' },
    ],
    [
      'a preset',
      () => page.findAll('.clock-preset')[6].trigger('click'),
      { clockBackground: GRADIENT_PRESETS[6].value },
    ],
    [
      'the enabled switch of a point',
      () => rows()[0].find('input[type="checkbox"]').setValue(false),
      { reminderTimes: [{ time: 3600, enabled: false }] },
    ],
    [
      'a quick time',
      () => button(' 30分钟 ').trigger('click'),
      { reminderTimes: [{ time: 1800, enabled: true }] },
    ],
  ])('%s', async (_, act, changed) => {
    await openPage({}, { extra: 'kept' } as Partial<SystemSettings>)
    const before = structuredClone(saved())

    await act()

    const expected = { ...before, ...changed }
    expect(updates).toEqual([expected])
    expect(saved()).toEqual(expected)
    // The logo and fields the page does not know pass through unchanged.
    expect(Object.keys(saved())).toEqual(Object.keys(before))
  })

  it('hands over a reminder list that the form does not share', async () => {
    await openPage()
    await button(' 3分钟 ').trigger('click')
    const stored = settings().reminderTimes
    await button(' 1小时 ').trigger('click')
    expect(stored).toEqual([{ time: 180, enabled: true }])
    expect(settings().reminderTimes).toEqual([{ time: 3600, enabled: true }])
    expect(store.AppStore.state.defaultSettings.reminderTimes).toEqual([
      { time: 3600, enabled: true },
    ])
  })

  it('takes text typed through an input method once, when the composition ends', async () => {
    await openPage()
    const field = page.find('#settings-site-name')
    await field.trigger('compositionstart')
    for (const text of ['b', 'bia', '便']) {
      input(field).value = text
      await field.trigger('input', { isComposing: true })
    }
    expect(updates).toEqual([])
    await field.trigger('compositionend')
    // Some engines send one more input event after the composition.
    await field.trigger('input')
    expect(updates.map((u) => u.siteName)).toEqual(['便'])
    expect(saved().siteName).toBe('便')
  })
})

describe('background and start-up', () => {
  type Answer = () => Promise<unknown>
  const answers = (get: Answer, set: Answer = () => Promise.resolve(true)) => {
    const calls: [string, unknown][] = []
    window.veskBridge = {
      invoke: (cmd: string, args?: unknown) => {
        calls.push([cmd, args])
        if (cmd === 'get_autostart') return get()
        if (cmd === 'set_autostart') return set()
        return Promise.resolve(null)
      },
    }
    return calls
  }
  afterEach(() => {
    delete window.veskBridge
  })

  const autostartBox = () => input(page.find('[data-field="autostart"]'))

  it('shows the switches off by default, 任务全部完成的待办不再提醒 and 到期时提醒 on', async () => {
    answers(() => Promise.resolve(false))
    await openPage()
    expect(page.text()).toContain('关闭窗口后在后台继续提醒')
    expect(page.text()).toContain('登录时自动启动')
    expect(page.text()).toContain('任务全部完成的待办不再提醒')
    expect(input(page.find('[data-field="backgroundMode"]')).checked).toBe(false)
    expect(input(page.find('[data-field="muteFinishedTodos"]')).checked).toBe(true)
    expect(page.find('[data-field="remindAtDue"]').element.closest('label')?.textContent).toContain(
      '到期时提醒',
    )
    expect(input(page.find('[data-field="remindAtDue"]')).checked).toBe(true)
    expect([autostartBox().checked, autostartBox().disabled]).toEqual([false, false])
  })

  it.each<[string, Answer, boolean]>([
    ['on', () => Promise.resolve(true), true],
    ['off', () => Promise.resolve(false), false],
    ['unknown (no host)', () => Promise.reject('command bridge unavailable'), false],
  ])('the login switch tells what the host says at page open: %s', async (_, get, checked) => {
    answers(get)
    await openPage()
    expect([autostartBox().checked, autostartBox().disabled]).toEqual([checked, false])
  })

  it.each<[string, Answer, boolean, string | null]>([
    ['the host sets it', () => Promise.resolve(true), true, null],
    [
      'the host refuses with a text',
      () => Promise.reject('无法写入自启动文件'),
      false,
      '无法更改登录时自动启动，请稍后再试',
    ],
    [
      'the host answers false',
      () => Promise.resolve(false),
      false,
      '无法更改登录时自动启动，请稍后再试',
    ],
  ])('switching it on when %s', async (_, set, checked, toastText) => {
    const calls = answers(() => Promise.resolve(false), set)
    await openPage()
    await page.find('[data-field="autostart"]').setValue(true)
    await flushPromises()
    expect(calls.filter(([cmd]) => cmd === 'set_autostart')).toEqual([
      ['set_autostart', { enabled: true }],
    ])
    expect(autostartBox().checked).toBe(checked)
    expect(toasts?.shown()?.message ?? null).toBe(toastText)
    expect(updates).toEqual([])
  })

  it('退出程序 asks the host to quit', async () => {
    const calls = answers(() => Promise.resolve(false))
    await openPage()
    await button('退出程序').trigger('click')
    expect(calls.map(([cmd]) => cmd)).toContain('quit_app')
  })
})

describe('clock background presets', () => {
  it('shows the fifteen presets with preview, caption and tooltip, the default marked', async () => {
    await openPage()
    const presets = page.findAll('.clock-preset')
    expect(
      presets.map((p) => [p.find('.clock-preset__caption').text(), p.attributes('title')]),
    ).toEqual(GRADIENT_PRESETS.map((p) => [p.caption, p.tooltip]))
    expect(presets[0].find('.clock-preset__preview').element.textContent).toBe(' 12:34:56 ')
    expect(page.findAll('.clock-preset--active').map((p) => p.text())).toEqual([
      '12:34:56 🌈 彩虹✓',
    ])
  })

  it('moves the mark to the clicked preset', async () => {
    await openPage()
    await page.findAll('.clock-preset')[14].trigger('click')
    expect(page.findAll('.clock-preset--active')).toHaveLength(1)
    expect(page.find('.clock-preset--active .clock-preset__caption').text()).toBe('🧙 魔幻')
    expect(page.findAll('.clock-preset__badge')).toHaveLength(1)
    expect(settings().clockBackground).toBe('linear-gradient(135deg, #8e2de2, #4a00e0)')
  })

  it.each([
    ['another background', 'red'],
    ['a preset written with other spacing', 'linear-gradient(135deg,#a866ee,#d495ff)'],
  ])('marks none for %s', async (_, background) => {
    await openPage({}, { clockBackground: background })
    expect(page.findAll('.clock-preset--active')).toHaveLength(0)
    expect(page.findAll('.clock-preset__badge')).toHaveLength(0)
  })
})

describe('reminder points', () => {
  it.each<[string, number, string, string, number, number[]]>([
    ['90 minutes carry into an hour', 0, 'minutes', '90', 5400, [1, 30, 0]],
    ['2 hours keep the 30 minutes', 5400, 'hours', '2', 9000, [2, 30, 0]],
    ['an emptied hours field counts as 0', 3660, 'hours', '', 60, [0, 1, 0]],
    ['61 seconds carry into a minute', 0, 'seconds', '61', 61, [0, 1, 1]],
  ])('%s', async (_, time, field, text, stored, shown) => {
    await openPage({}, { reminderTimes: [{ time, enabled: true }] })
    await rows()[0].find(`.reminder-row__number--${field}`).setValue(text)
    // Applied once the field is left, not while it is typed into.
    expect(updates).toEqual([])
    await rows()[0].trigger('focusout')
    expect(saved().reminderTimes).toEqual([{ time: stored, enabled: true }])
    expect(shownRows()[0].slice(1, 4)).toEqual(shown)
    expect(updates).toHaveLength(1)
  })

  it('applies a typed value after a pause in the typing, and only then', async () => {
    await openPage()
    vi.useFakeTimers()
    try {
      const minutes = rows()[0].find('.reminder-row__number--minutes')
      await minutes.setValue('1')
      await vi.advanceTimersByTimeAsync(1000)
      await minutes.setValue('15')
      await vi.advanceTimersByTimeAsync(1499)
      expect(settings().reminderTimes).toEqual([{ time: 3600, enabled: true }])
      await vi.advanceTimersByTimeAsync(1)
      expect(updates.map((u) => u.reminderTimes)).toEqual([[{ time: 4500, enabled: true }]])
    } finally {
      vi.useRealTimers()
    }
  })

  it('a new point applies only once it has been set, and other changes leave it out', async () => {
    await openPage()
    await button(' 添加提醒时间点 ').trigger('click')
    expect(shownRows()).toHaveLength(2)
    const row = rows()[1]
    expect(document.activeElement).toBe(row.find('.reminder-row__number--minutes').element)
    await row.find('.reminder-row__number--minutes').setValue('2')
    await page.find('[data-field="muteFinishedTodos"]').setValue(false)
    expect(settings().reminderTimes).toEqual([{ time: 3600, enabled: true }])
    await row.trigger('focusout')
    expect(settings().reminderTimes).toEqual([
      { time: 3600, enabled: true },
      { time: 120, enabled: true },
    ])
  })

  it('sets the quick time whatever the fields show', async () => {
    await openPage()
    await button(' 3分钟 ').trigger('click')
    expect(shownRows()).toEqual([[true, 0, 3, 0, false]])
    expect(saved().reminderTimes).toEqual([{ time: 180, enabled: true }])
  })

  it("a row's quick time changes that point's time only", async () => {
    await openPage(
      {},
      {
        reminderTimes: [
          { time: 60, enabled: true },
          { time: 600, enabled: false },
        ],
      },
    )
    await button(' 3分钟 ', rows()[0]).trigger('click')
    expect(saved().reminderTimes).toEqual([
      { time: 180, enabled: true },
      { time: 600, enabled: false },
    ])
    await button(' 30分钟 ', rows()[1]).trigger('click')
    expect(saved().reminderTimes).toEqual([
      { time: 180, enabled: true },
      { time: 1800, enabled: false },
    ])
  })

  it('adds points at the end and never deletes the last one', async () => {
    await openPage()
    expect(shownRows()).toEqual([[true, 1, 0, 0, false]])
    await button(' 删除 ').trigger('click')
    expect(updates).toEqual([])

    await button(' 添加提醒时间点 ').trigger('click')
    await button(' 添加提醒时间点 ').trigger('click')
    await button(' 1小时 ', rows()[2]).trigger('click')
    await rows()[1].find('input[type="checkbox"]').setValue(false)
    expect(shownRows()).toEqual([
      [true, 1, 0, 0, true],
      [false, 0, 10, 0, true],
      [true, 1, 0, 0, true],
    ])

    await button(' 删除 ', rows()[0]).trigger('click')
    expect(saved().reminderTimes).toEqual([
      { time: 600, enabled: false },
      { time: 3600, enabled: true },
    ])
    await button(' 删除 ', rows()[1]).trigger('click')
    expect(shownRows()).toEqual([[false, 0, 10, 0, false]])
    expect(saved().reminderTimes).toEqual([{ time: 600, enabled: false }])
  })
})

describe('reset', () => {
  it('restores the defaults after asking, says so, and keeps the other data', async () => {
    const before = storedBefore()
    await openPage(before)
    const confirm = vi.fn(() => true)
    vi.stubGlobal('confirm', confirm)
    await page.find('#settings-site-name').setValue('改过')
    await button(' 1小时 ').trigger('click')
    await rows()[0].find('.reminder-row__number--minutes').setValue('30')
    await page.findAll('.clock-preset')[3].trigger('click')
    await page.find('[data-field="navbarBackgroundColor"]').setValue('#000000')

    await button(' 重置为默认值 ').trigger('click')
    expect(page.find('.confirm-dialog__message').text()).toBe('确定要将所有设置恢复为默认值吗？')
    await page.find('.confirm-dialog__cancel').trigger('click')
    expect(settings().siteName).toBe('改过')
    await button(' 重置为默认值 ').trigger('click')
    await page.find('.confirm-dialog__confirm').trigger('click')

    expect(confirm).not.toHaveBeenCalled()
    await flushPromises()
    expect(toasts?.shown()).toEqual({ type: 'success', message: '已恢复默认设置' })
    const defaults = store.AppStore.state.defaultSettings
    expect(settings()).toEqual(defaults)
    expect(storage.getItem('systemSettings')).toBe(JSON.stringify(defaults))
    expect(input(page.find('#settings-site-name')).value).toBe('Vesk便利贴')
    expect(input(page.find('[data-field="navbarBackgroundColor"]')).value).toBe('#aa80c6')
    expect(page.find('.clock-preset--active .clock-preset__caption').text()).toBe('🌈 彩虹')
    expect(shownRows()).toEqual([[true, 1, 0, 0, false]])
    for (const key of ['todoList', 'notes', 'plans'] as const) {
      expect(storage.getItem(key)).toBe(before[key])
    }
  })
})

function sampleTodo() {
  return {
    id: '1',
    title: '卡',
    datetime: '2025-01-01 09:00:00',
    type: 'normal',
    tasks: [],
    icon: '⭐',
    bgColor: '#FFD6E7',
  }
}

describe('import through the page', () => {
  /** Picks a file; a file that can be imported is then answered " 导入 " (or "取消"). */
  async function choose(text: string, answer: 'import' | 'cancel' | 'none' = 'import') {
    const picker = page.find('input[type="file"]')
    const element = input(picker)
    const file = new File([text], 'data.json', { type: 'application/json' })
    Object.defineProperty(element, 'files', { value: [file], configurable: true })
    const cleared = vi.fn()
    Object.defineProperty(element, 'value', {
      set: cleared,
      get: () => 'C:\\fakepath\\data.json',
      configurable: true,
    })
    await picker.trigger('change')
    await flushPromises()
    const question = page.find('.data-transfer__question')
    if (question.exists() && answer !== 'none') {
      await question
        .find(answer === 'import' ? '.confirm-dialog__confirm' : '.confirm-dialog__cancel')
        .trigger('click')
      await flushPromises()
    }
    return cleared
  }

  function storedNow() {
    return Object.fromEntries(storage.keys().map((k) => [k, storage.getItem(k)]))
  }

  it('asks first, with what the file holds against what is there now; "取消" changes nothing', async () => {
    await openPage(storedBefore())
    const before = storedNow()
    const backupsBefore = (await fakeFolder()).files.length
    const file = sampleAllData()
    await choose(JSON.stringify(file), 'none')
    const question = page.find('.data-transfer__question')
    const counts = (data: Record<string, unknown>) =>
      ['todoList', 'notes', 'plans'].map((key) => {
        const list = data[key]
        return Array.isArray(list) ? list.length : 0
      })
    const [cards, notes, plans] = counts(file as unknown as Record<string, unknown>)
    const current = counts(
      Object.fromEntries(
        ['todoList', 'notes', 'plans'].map((key) => [key, JSON.parse(before[key] ?? '[]')]),
      ),
    )
    const planPart = 'plans' in file ? `，计划 ${plans}` : ''
    const currentPlanPart = 'plans' in file ? `，计划 ${current[2]}` : ''
    expect(question.find('.confirm-dialog__message').text()).toContain(
      `文件中：待办 ${cards}，笔记 ${notes}${planPart}，系统设置；` +
        `将替换当前的：待办 ${current[0]}，笔记 ${current[1]}${currentPlanPart}，系统设置。`,
    )
    expect(question.find('.confirm-dialog__confirm').text()).toBe('导入')
    expect(storedNow()).toEqual(before)

    await question.find('.confirm-dialog__cancel').trigger('click')
    await flushPromises()
    expect(page.find('.data-transfer__question').exists()).toBe(false)
    expect(toast()).toBeNull()
    expect(storedNow()).toEqual(before)
    expect((await fakeFolder()).files).toHaveLength(backupsBefore)
  })

  const toast = () => toasts?.shown() ?? null

  it('applies the file, refreshes the form, says so for 3 s and clears the picker', async () => {
    vi.useFakeTimers()
    try {
      await openPage(storedBefore())
      const cleared = await choose(JSON.stringify(sampleAllData()))

      expect(toast()).toEqual({
        type: 'success',
        message: '数据导入成功！导入前的数据已自动备份，可在“备份与恢复”中恢复。',
      })
      expect(cleared).toHaveBeenCalledWith('')
      // The data as it was went to a backup before the import.
      const fakeBackupFolder = await fakeFolder()
      expect(JSON.parse(fakeBackupFolder.files[0].text).systemSettings.siteName).toBe('旧名字')
      expect(input(page.find('#settings-site-name')).value).toBe('导入的便利贴 📒')
      expect(shownRows()).toEqual([
        [true, 0, 30, 0, true],
        [false, 0, 3, 0, true],
      ])
      expect(page.find('.clock-preset--active .clock-preset__caption').text()).toBe('🧙 魔幻')

      vi.advanceTimersByTime(2999)
      await flushPromises()
      expect(toast()).not.toBeNull()
      vi.advanceTimersByTime(1)
      await flushPromises()
      await vi.runAllTimersAsync()
      expect(toast()).toBeNull()
    } finally {
      vi.useRealTimers()
    }
  })

  it('reports a bad file, keeps the form and clears the selection for another try', async () => {
    await openPage(storedBefore())
    const before = Object.fromEntries(storage.keys().map((k) => [k, storage.getItem(k)]))
    const file = sampleAllData() as unknown as { notes: Record<string, unknown>[] }
    delete file.notes[0].tags
    const cleared = await choose(JSON.stringify(file))

    expect(toast()).toEqual({
      type: 'error',
      message: '导入失败：笔记第 1 项的“tags”缺失或类型不对，应为文本列表',
    })
    expect(page.find('.data-transfer__question').exists()).toBe(false)
    expect(cleared).toHaveBeenCalledWith('')
    expect(input(page.find('#settings-site-name')).value).toBe('旧名字')
    expect(Object.fromEntries(storage.keys().map((k) => [k, storage.getItem(k)]))).toEqual(before)
    expect(console.error).toHaveBeenCalledWith('Import error:', expect.any(Error))
  })

  it.each([
    ['text that is no JSON', () => '{"notes": [', /^导入失败：文件不是有效的 JSON 文本/],
    [
      'no section at all',
      () => '[1, 2]',
      /^导入失败：文件中没有可导入的数据（需要 systemSettings、todoList、notes 或 plans 之一）$/,
    ],
    [
      'two notes of one id',
      () => {
        const file = sampleAllData()
        return JSON.stringify({ ...file, notes: [file.notes[0], { ...file.notes[0] }] })
      },
      /^导入失败：笔记中编号 \S+ 出现了两次$/,
    ],
    [
      'a task that is no object',
      () => JSON.stringify({ todoList: [{ ...sampleTodo(), tasks: ['买菜'] }] }),
      /^导入失败：待办事项第 1 项的任务第 1 项应为对象/,
    ],
    [
      'more than the storage holds',
      () =>
        JSON.stringify({
          todoList: [],
          notes: [{ ...sampleAllData().notes[0], content: '长'.repeat(3_000_000) }],
        }),
      /^导入失败：文件中的数据超出了存储空间$/,
    ],
  ])(
    'refuses a file with %s, with its own message, and changes nothing',
    async (_, text, message) => {
      await openPage(storedBefore())
      const before = Object.fromEntries(storage.keys().map((k) => [k, storage.getItem(k)]))
      const cleared = await choose(text())
      expect(toast()?.type).toBe('error')
      expect(String(toast()?.message)).toMatch(message)
      expect(cleared).toHaveBeenCalledWith('')
      expect(Object.fromEntries(storage.keys().map((k) => [k, storage.getItem(k)]))).toEqual(before)
    },
  )

  it('says so when storage refuses the write, and puts back what was written', async () => {
    await openPage(storedBefore())
    const before = Object.fromEntries(storage.keys().map((k) => [k, storage.getItem(k)]))
    storage.refuse = (key) => (key === 'notes' ? new DOMException('denied', 'SecurityError') : null)
    await choose(JSON.stringify(sampleAllData()))
    expect(toast()).toEqual({
      type: 'error',
      message: '导入失败：数据未能写入存储，原有数据保持不变',
    })
    storage.refuse = null
    expect(Object.fromEntries(storage.keys().map((k) => [k, storage.getItem(k)]))).toEqual(before)
  })

  it.each([
    ['no: imports nothing', false],
    ['yes: imports all the same', true],
  ])('asks when the data as it is cannot be backed up first; %s', async (_, goOn) => {
    await openPage(storedBefore())
    const fakeBackupFolder = await fakeFolder()
    const { backupFailureQuestion } = await import('../backups/backupFailureQuestion')
    fakeBackupFolder.failNext = new Error('backup_create: cannot write')
    const before = Object.fromEntries(storage.keys().map((k) => [k, storage.getItem(k)]))
    await choose(JSON.stringify(sampleAllData()))
    expect(backupFailureQuestion.value?.message).toBe(
      '无法先备份当前数据（backup_create: cannot write）。仍要继续吗？',
    )
    expect(toast()).toBeNull()
    backupFailureQuestion.value?.answer(goOn)
    await flushPromises()
    expect(backupFailureQuestion.value).toBeNull()
    const after = Object.fromEntries(storage.keys().map((k) => [k, storage.getItem(k)]))
    if (goOn) {
      expect(toast()?.type).toBe('success')
      expect(after).not.toEqual(before)
    } else {
      expect(toast()).toEqual({ type: 'error', message: '导入已取消：无法先备份当前数据' })
      expect(after).toEqual(before)
    }
  })

  it('does nothing when the picker reports no file', async () => {
    await openPage()
    const picker = page.find('input[type="file"]')
    Object.defineProperty(picker.element, 'files', { value: [] })
    await picker.trigger('change')
    await flushPromises()
    expect(toast()).toBeNull()
  })

  it('opens the hidden picker from the import button', async () => {
    await openPage()
    const click = vi
      .spyOn(input(page.find('input[type="file"]')), 'click')
      .mockImplementation(() => {})
    await button(' 选择文件并导入 ').trigger('click')
    expect(click).toHaveBeenCalledOnce()
  })
})

describe('export buttons', () => {
  it.each([
    [' 导出待办事项 ', 'todoList', '导出失败：已保存的待办事项无法读取，文件未导出'],
    [' 导出所有数据 ', 'todoList', '导出失败：已保存的待办事项无法读取，文件未导出'],
    [' 导出笔记 ', 'notes', '导出失败：已保存的笔记无法读取，文件未导出'],
    [' 导出所有数据 ', 'notes', '导出失败：已保存的笔记无法读取，文件未导出'],
  ])('%s with unreadable stored %s writes no file and says so', async (label, key, message) => {
    await openPage({ ...storedBefore(), [key]: '[{"id": broken' })
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => {})
    await button(label).trigger('click')
    expect(click).not.toHaveBeenCalled()
    expect(toasts?.shown()).toEqual({ type: 'error', message })
  })

  it.each([
    [' 导出系统设置 ', 'system-settings.json'],
    [' 导出待办事项 ', 'todo-list.json'],
    [' 导出笔记 ', 'notes.json'],
    [' 导出所有数据 ', 'all-data.json'],
  ])('%s downloads "%s" and changes nothing', async (label, fileName) => {
    await openPage(storedBefore())
    const names: string[] = []
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (
      this: HTMLAnchorElement,
    ) {
      names.push(this.download)
    })
    const before = page.html()
    await button(label).trigger('click')
    expect(names).toEqual([fileName])
    expect(page.html()).toBe(before)
    expect(updates).toEqual([])
  })
})
