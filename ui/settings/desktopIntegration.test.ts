import { flushPromises } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { FakeStorage } from '../store/fakeStorage'

describe('background mode reaches the host', () => {
  let sent: unknown[]
  let stop: () => void

  beforeEach(() => {
    sent = []
    vi.stubGlobal('localStorage', new FakeStorage())
    vi.spyOn(console, 'error').mockImplementation(() => undefined)
    window.veskBridge = {
      invoke: (cmd: string, args?: unknown) => {
        if (cmd === 'set_background_mode') sent.push(args)
        return Promise.resolve(true)
      },
    }
    vi.resetModules()
  })

  afterEach(() => {
    stop?.()
    delete window.veskBridge
    vi.restoreAllMocks()
    vi.unstubAllGlobals()
  })

  async function start(stored?: object) {
    if (stored) localStorage.setItem('systemSettings', JSON.stringify(stored))
    const { AppStore, loadAppStore } = await import('../store/AppStore')
    loadAppStore()
    const { syncBackgroundMode } = await import('./desktopIntegration')
    stop = syncBackgroundMode()
    return AppStore
  }

  it('off at start-up by default, then after every change: page, reset, import', async () => {
    const store = await start()
    store.updateSystemSettings({ backgroundMode: true })
    await flushPromises()
    store.updateSystemSettings({ siteName: 'other fields send nothing' })
    await flushPromises()
    store.resetToDefaultSettings()
    await flushPromises()
    const { importText } = await import('./importData')
    importText(JSON.stringify({ systemSettings: { backgroundMode: true } }))
    await flushPromises()
    expect(sent).toEqual([
      { enabled: false },
      { enabled: true },
      { enabled: false },
      { enabled: true },
    ])
  })

  it('the stored setting at start-up', async () => {
    await start({ backgroundMode: true })
    expect(sent).toEqual([{ enabled: true }])
  })
})
