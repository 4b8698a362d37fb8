import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { FakeStorage } from '../store/fakeStorage'

let storage: FakeStorage

beforeEach(() => {
  storage = new FakeStorage()
  vi.stubGlobal('localStorage', storage)
  vi.resetModules()
})

afterEach(() => {
  vi.useRealTimers()
  vi.unstubAllGlobals()
})

const MIB = 1024 * 1024

describe('storage use', () => {
  it('counts as the import does and says "已用 … / 5 MB"', async () => {
    const use = await import('./storageUse')
    // Latin-1 text counts one byte a character, other text two.
    storage.setItem('plans', 'p'.repeat(MIB - 5))
    storage.setItem('notes', '记'.repeat(MIB / 2 - 5))
    const measured = await use.measureStorageUse()
    // The key names count too: 5 + 5 bytes.
    expect(measured).toMatchObject({ used: 2 * MIB - 5, total: 5 * MIB, onDisk: false })
    expect(use.storageUseText(measured)).toBe('已用 2 MB / 5 MB')
  })

  it('raises the nearly-full notice once a session, from 90 % on, after writes', async () => {
    vi.useFakeTimers()
    const notices = await import('../shared/notices')
    const { saveStored } = await import('../store/storage')
    const use = await import('./storageUse')
    use.watchStorageUse()
    expect(notices.latestNotice.value).toBeNull()

    saveStored('plans', ['p'.repeat(Math.ceil(4.5 * MIB))])
    await vi.advanceTimersByTimeAsync(1000)
    expect(notices.latestNotice.value).toMatchObject({ type: 'warning' })
    expect(notices.latestNotice.value?.message).toContain('存储空间即将用完')
    expect(notices.latestNotice.value?.message).toContain('备份与恢复')

    const first = notices.latestNotice.value
    saveStored('notes', [])
    await vi.advanceTimersByTimeAsync(1000)
    expect(notices.latestNotice.value).toBe(first)
  })
})
