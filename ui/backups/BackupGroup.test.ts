import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { FakeStorage } from '../store/fakeStorage'
import { storedBefore } from '../settings/sampleData'

vi.mock('./backupCommands', () => import('./fakeBackupCommands'))

type Fake = typeof import('./fakeBackupCommands')

let storage: FakeStorage
let fake: Fake
let group: VueWrapper
let notices: typeof import('../shared/notices')
let toasts: import('../shared/noticeProbe').NoticeProbe

const OLD_PLANS = '[{"id":1,"createTime":1,"name":"旧计划","items":[],"completed":0}]'

beforeAll(async () => {
  await import('./BackupGroup.vue')
}, 120_000)

async function mountGroup(stored: Record<string, string> = storedBefore()) {
  storage = new FakeStorage()
  for (const [key, text] of Object.entries(stored)) storage.setItem(key, text)
  vi.stubGlobal('localStorage', storage)
  vi.resetModules()
  fake = (await import('./backupCommands')) as unknown as Fake
  fake.resetFakeBackupFolder()
  notices = await import('../shared/notices')
  toasts = (await import('../shared/noticeProbe')).probeNotices()
  const store = await import('../store/AppStore')
  store.loadAppStore()
  const { default: BackupGroup } = await import('./BackupGroup.vue')
  return { store, mount: () => (group = mount(BackupGroup, { attachTo: document.body })) }
}

const rows = () =>
  group
    .findAll('.backup-group__item')
    .map((row) => [
      row.find('.backup-group__time').text(),
      row.find('.backup-group__counts').text().replace(/\s+/g, ' '),
      row.find('.backup-group__size').text(),
    ])

function button(text: string, within: VueWrapper | ReturnType<VueWrapper['find']> = group) {
  const found = within.findAll('button').find((b) => b.text() === text)
  if (!found) throw new Error(`no button "${text}"`)
  return found
}

const stored = () => Object.fromEntries(storage.keys().map((k) => [k, storage.getItem(k)]))

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {})
  vi.spyOn(console, 'log').mockImplementation(() => {})
})

afterEach(async () => {
  group?.unmount()
  toasts?.unmount()
  // A change's backup, due 3 s later, must not fire into the next test's storage.
  ;(await import('./backups')).autoBackup.flush()
  vi.restoreAllMocks()
  vi.unstubAllGlobals()
})

describe('the list', () => {
  it('shows each backup newest first: local time, counts, size', async () => {
    const { mount } = await mountGroup()
    fake.addFakeBackup(
      { todoList: '[1,2,3]', notes: '[]' },
      new Date(2026, 11, 14, 9, 5, 7).getTime(),
    )
    fake.addFakeBackup(
      { systemSettings: '{}', todoList: '[]', notes: '[1]', plans: '[1,2]' },
      new Date(2026, 11, 14, 17, 33, 12).getTime(),
    )
    mount()
    await flushPromises()
    expect(rows()).toEqual([
      ['2026-12-14 17:33:12', '待办 0 · 笔记 1 · 计划 2', '83 B'],
      ['2026-12-14 09:05:07', '待办 3 · 笔记 0 · 计划 —', '53 B'],
    ])
    expect(group.text()).toContain('已用 ')
    expect(group.text()).toContain(' / 5 MB')
  })

  it('says when there are none, or when the host cannot list them', async () => {
    const { mount } = await mountGroup()
    mount()
    await flushPromises()
    expect(group.find('.backup-group__empty').text()).toBe('暂无备份')

    group.unmount()
    vi.spyOn(fake, 'listBackups').mockRejectedValue(new Error('backup_list: no backup folder'))
    mount()
    await flushPromises()
    expect(group.find('.backup-group__empty').text()).toBe('无法读取备份列表')
  })
})

describe('backing up now', () => {
  it('sends the stored texts, says so and lists the new backup; the same data again is no new file', async () => {
    const { mount } = await mountGroup({ ...storedBefore(), plans: OLD_PLANS })
    mount()
    await flushPromises()
    await button('立即备份').trigger('click')
    await flushPromises()
    expect(fake.fakeBackupFolder.files).toHaveLength(1)
    expect(fake.fakeBackupFolder.files[0].text).toBe(
      fake.backupText({ ...storedBefore(), plans: OLD_PLANS }),
    )
    expect(toasts.shown()).toEqual({ type: 'success', message: '备份完成' })
    expect(rows()).toHaveLength(1)

    await button('立即备份').trigger('click')
    await flushPromises()
    expect(fake.fakeBackupFolder.files).toHaveLength(1)
    expect(toasts.shown()).toEqual({
      type: 'info',
      message: '数据没有变化，最近的备份已是当前数据',
    })
  })

  it('a backup taken while the pointer is over the list shows only once it has left', async () => {
    const { mount } = await mountGroup()
    mount()
    await flushPromises()
    await button('立即备份').trigger('click')
    await flushPromises()
    expect(rows()).toHaveLength(1)

    const list = group.find('.backup-group__list')
    await list.trigger('mouseenter')
    const shown = rows()
    storage.setItem('todoList', '[]')
    await button('立即备份').trigger('click')
    await flushPromises()
    expect(fake.fakeBackupFolder.files).toHaveLength(2)
    expect(rows()).toEqual(shown)

    await list.trigger('mouseleave')
    await flushPromises()
    expect(rows()).toHaveLength(2)
  })

  it('tells a failed backup as such', async () => {
    const { mount } = await mountGroup()
    mount()
    await flushPromises()
    fake.fakeBackupFolder.failNext = new Error('backup_create: cannot write')
    await button('立即备份').trigger('click')
    await flushPromises()
    expect(toasts.shown()).toEqual({
      type: 'error',
      message: '备份失败，请检查磁盘空间或文件夹权限',
    })
  })
})

describe('restore', () => {
  it('asks first; on yes backs up the current data, then brings back all four documents', async () => {
    const old = { ...storedBefore(), plans: OLD_PLANS }
    const { mount, store } = await mountGroup(old)
    const backup = fake.addFakeBackup(old, Date.now() - 60_000)
    // The data changes after the backup: every document.
    store.AppStore.updateSystemSettings({ siteName: '新名字' })
    store.AppStore.replaceNotes([])
    storage.setItem('todoList', '[]')
    storage.removeItem('plans')
    const changed = stored()
    mount()
    await flushPromises()

    await button('恢复').trigger('click')
    const dialog = group.find('.confirm-dialog')
    expect(dialog.text()).toContain('当前数据会先备份')
    // It names the backup: its time and what it holds.
    expect(dialog.find('.confirm-dialog__message').text()).toContain(
      `将用 ${group.find('.backup-group__time').text()} 的备份（待办 `,
    )
    expect(dialog.find('.confirm-dialog__message').text()).toMatch(/笔记 \d+、计划 1）/)
    await button('取消', dialog).trigger('click')
    expect(stored()).toEqual(changed)

    await button('恢复').trigger('click')
    await button('确认', group.find('.confirm-dialog')).trigger('click')
    await flushPromises()

    expect(JSON.parse(storage.getItem('systemSettings')!)).toEqual(JSON.parse(old.systemSettings))
    for (const key of ['todoList', 'notes', 'plans'] as const) {
      expect(storage.getItem(key)).toBe(old[key])
    }
    expect(store.AppStore.state.systemSettings.siteName).toBe('旧名字')
    expect(store.AppStore.state.notes).toEqual(JSON.parse(old.notes))
    // The data as it was before the restore is the newest backup.
    const before = JSON.parse(fake.fakeBackupFolder.files.at(-1)!.text)
    expect(before.systemSettings.siteName).toBe('新名字')
    expect(before.plans).toBeUndefined()
    expect(fake.fakeBackupFolder.files[0].info.name).toBe(backup.name)
    expect(notices.latestNotice.value).toMatchObject({ type: 'success' })
    expect(notices.latestNotice.value?.message).toContain('恢复前的数据已另行备份')
  })

  it('names the settings the backup held wrong, which take their defaults', async () => {
    const { mount, store } = await mountGroup()
    const settings = {
      ...JSON.parse(storedBefore().systemSettings),
      siteName: { a: 1 },
      navbarBackgroundColor: 'url(http://127.0.0.1:9/bar.png)',
    }
    fake.addFakeBackup({ ...storedBefore(), systemSettings: JSON.stringify(settings) })
    mount()
    await flushPromises()
    await button('恢复').trigger('click')
    await button('确认', group.find('.confirm-dialog')).trigger('click')
    await flushPromises()

    const { systemSettings, defaultSettings } = store.AppStore.state
    expect(systemSettings.siteName).toBe(defaultSettings.siteName)
    expect(systemSettings.navbarBackgroundColor).toBe(defaultSettings.navbarBackgroundColor)
    expect(systemSettings.clockBackground).toBe(settings.clockBackground)
    expect(notices.latestNotice.value).toMatchObject({ type: 'success' })
    expect(notices.latestNotice.value?.message).toMatch(
      /恢复前的数据已另行备份。以下设置的值无效，已恢复为默认值：网站名称、顶部导航栏背景色$/,
    )
  })

  it.each([
    ['the current data cannot be backed up', 'notBacked', '恢复已取消：无法先备份当前数据'],
    ['the backup file is not JSON', 'torn', '恢复失败：无法读取备份文件'],
    ['the backup holds two notes of one id', 'duplicate', '恢复失败：备份文件中有重复的编号'],
  ])('changes nothing when %s', async (_, kind, message) => {
    const { mount } = await mountGroup()
    const backup = fake.addFakeBackup({ notes: '[]' })
    if (kind === 'torn') fake.fakeBackupFolder.files[0].text = '{"notes":[{"id":'
    if (kind === 'duplicate') {
      const note = JSON.parse(storedBefore().notes)[0]
      fake.fakeBackupFolder.files[0].text = JSON.stringify({ notes: [note, note] })
    }
    const before = stored()
    mount()
    await flushPromises()
    if (kind === 'notBacked') fake.fakeBackupFolder.failNext = new Error('backup_create: full')
    await group.find(`[data-name="${backup.name}"] button`).trigger('click')
    await button('确认', group.find('.confirm-dialog')).trigger('click')
    await flushPromises()
    if (kind === 'notBacked') {
      // The user is asked, and says no.
      const { backupFailureQuestion } = await import('./backupFailureQuestion')
      expect(backupFailureQuestion.value?.message).toBe(
        '无法先备份当前数据（backup_create: full）。仍要继续吗？',
      )
      backupFailureQuestion.value?.answer(false)
      await flushPromises()
    }
    expect(stored()).toEqual(before)
    expect(notices.latestNotice.value).toMatchObject({ type: 'error', message })
  })
})

describe('the backup folder', () => {
  it('opens it, and says so when it cannot', async () => {
    const { mount } = await mountGroup()
    mount()
    await flushPromises()
    await button('打开备份文件夹').trigger('click')
    await flushPromises()
    expect(fake.fakeBackupFolder.opened).toBe(1)

    fake.fakeBackupFolder.canOpen = false
    await button('打开备份文件夹').trigger('click')
    await flushPromises()
    expect(toasts.shown()).toEqual({ type: 'error', message: '无法打开备份文件夹' })
  })
})
