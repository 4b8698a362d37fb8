import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

const service = vi.hoisted(() => ({
  configureSync: vi.fn(async () => undefined),
  syncNow: vi.fn(async () => undefined),
}))
const host = vi.hoisted(() => ({
  chooseFolder: vi.fn(async (): Promise<string | null> => '/home/li/同步盘/vesk'),
  setPassword: vi.fn(async (): Promise<'keyring' | 'session'> => 'session'),
  passwordState: vi.fn(async () => ({ known: false, where: null, keyringAvailable: true })),
}))

vi.mock('./syncService', async () => {
  const { shallowRef } = await import('vue')
  return {
    ...service,
    syncStatus: shallowRef({ running: false, last: null }),
  }
})
vi.mock('./hostTransport', () => host)

import SyncGroup from './SyncGroup.vue'
import { syncStatus } from './syncService'
import { SESSION_PASSWORD_TEXT } from './syncTexts'

beforeEach(() => {
  vi.clearAllMocks()
  syncStatus.value = { running: false, last: null }
})

afterEach(() => {
  document.body.innerHTML = ''
})

describe('the settings group 同步', () => {
  it('a chosen folder becomes the target; a cancelled chooser changes nothing', async () => {
    const group = mount(SyncGroup, { attachTo: document.body })
    expect(group.text()).toContain('尚未同步')
    await group.find('#sync-kind').setValue('folder')
    await group.find('.sync-group__button').trigger('click')
    await flushPromises()
    expect(service.configureSync).toHaveBeenCalledWith({
      target: { kind: 'folder', path: '/home/li/同步盘/vesk' },
    })
    host.chooseFolder.mockResolvedValueOnce(null)
    await group.find('.sync-group__button').trigger('click')
    await flushPromises()
    expect(service.configureSync).toHaveBeenCalledTimes(1)
    group.unmount()
  })

  it('a server: the password goes to the host once, the field is emptied, and a session-only keep is said', async () => {
    const group = mount(SyncGroup, { attachTo: document.body })
    await group.find('#sync-kind').setValue('webdav')
    await group.find('#sync-url').setValue('ftp://dav.example')
    await group.findAll('.sync-group__button').at(-1)!.trigger('click')
    expect(group.find('.sync-group__problem').text()).toContain('http://')
    await group.find('#sync-url').setValue('https://dav.example/dav')
    await group.find('#sync-user').setValue('li')
    await group.find('#sync-password').setValue('s3cret')
    await group.findAll('.sync-group__button').at(-1)!.trigger('click')
    await flushPromises()
    expect(host.setPassword).toHaveBeenCalledWith(
      expect.anything(),
      { url: 'https://dav.example/dav', user: 'li' },
      's3cret',
    )
    expect((group.find('#sync-password').element as HTMLInputElement).value).toBe('')
    expect(group.text()).toContain(SESSION_PASSWORD_TEXT)
    expect(service.configureSync).toHaveBeenCalledWith({
      target: { kind: 'webdav', url: 'https://dav.example/dav', user: 'li' },
    })
    group.unmount()
  })

  it.each([
    [{ question: 'setUpFresh' } as const, { setUpFresh: true }],
    [{ question: 'join', syncId: 'x' } as const, { join: true }],
    [{ question: 'removals', removed: 60, total: 100 } as const, { removals: true }],
  ])('a question of the round is asked, and yes answers it: %o', async (question, consent) => {
    const group = mount(SyncGroup, { attachTo: document.body })
    syncStatus.value = { running: false, last: { kind: 'ask', ...question } }
    await flushPromises()
    // The round the answer starts is still running: the question is gone already.
    service.syncNow.mockReturnValueOnce(new Promise(() => undefined))
    await group.find('.confirm-dialog__confirm').trigger('click')
    await flushPromises()
    expect(service.syncNow).toHaveBeenCalledWith(consent)
    expect(group.find('.confirm-dialog__confirm').exists()).toBe(false)
    group.unmount()
  })

  it('no to a question: nothing runs', async () => {
    const group = mount(SyncGroup, { attachTo: document.body })
    syncStatus.value = { running: false, last: { kind: 'ask', question: 'setUpFresh' } }
    await flushPromises()
    await group.find('.confirm-dialog__cancel').trigger('click')
    await flushPromises()
    expect(service.syncNow).not.toHaveBeenCalled()
    expect(group.find('.confirm-dialog__confirm').exists()).toBe(false)
    group.unmount()
  })
})
