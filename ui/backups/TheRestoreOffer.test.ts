import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { FakeStorage } from '../store/fakeStorage'
import { storedBefore } from '../settings/sampleData'

vi.mock('./backupCommands', () => import('./fakeBackupCommands'))

type Fake = typeof import('./fakeBackupCommands')

let storage: FakeStorage
let fake: Fake
let offer: VueWrapper

beforeAll(async () => {
  await import('./TheRestoreOffer.vue')
}, 120_000)

/** Starts on `stored` with the given backups in the folder, and mounts the offer. */
async function start(stored: Record<string, string>, backups: Record<string, string>[]) {
  storage = new FakeStorage()
  for (const [key, text] of Object.entries(stored)) storage.setItem(key, text)
  vi.stubGlobal('localStorage', storage)
  vi.resetModules()
  fake = (await import('./backupCommands')) as unknown as Fake
  fake.resetFakeBackupFolder()
  backups.forEach((documents, i) => fake.addFakeBackup(documents, 1_797_000_000_000 + i * 1000))
  const store = await import('../store/AppStore')
  store.loadAppStore()
  const list = vi.spyOn(fake, 'listBackups')
  const { default: TheRestoreOffer } = await import('./TheRestoreOffer.vue')
  offer = mount(TheRestoreOffer, { attachTo: document.body })
  await flushPromises()
  return { store, list }
}

const dialog = () => offer.find('.confirm-dialog')
const press = (text: string) =>
  dialog()
    .findAll('button')
    .find((b) => b.text() === text)!
    .trigger('click')

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

afterEach(() => {
  offer?.unmount()
  vi.restoreAllMocks()
  vi.unstubAllGlobals()
})

describe('after a wiped store', () => {
  const older = { notes: '[]' }
  const newest = storedBefore()

  it('offers the newest backup and restores it on yes', async () => {
    const { store } = await start({}, [older, newest])
    expect(dialog().text()).toContain('没有找到已保存的数据')
    expect(dialog().text()).toContain('待办 1、笔记 1、计划 1')
    await press('确认')
    await flushPromises()
    expect(dialog().exists()).toBe(false)
    for (const key of ['todoList', 'notes', 'plans'] as const) {
      expect(storage.getItem(key)).toBe(newest[key])
    }
    expect(store.AppStore.state.systemSettings.siteName).toBe('旧名字')
  })

  it('restores nothing without the yes', async () => {
    await start({}, [newest])
    await press('取消')
    expect(dialog().exists()).toBe(false)
    expect(storage.keys()).toEqual([])
  })

  it.each([
    ['any document is stored', { plans: '[]' }, [newest]],
    ['there is no backup', {}, []],
  ])('offers nothing when %s', async (_, stored, backups) => {
    await start(stored, backups)
    expect(dialog().exists()).toBe(false)
  })
})
