import { afterEach, describe, expect, it } from 'vitest'
import { nextTick } from 'vue'
import { AppStore } from '../store/AppStore'
import { followTheme, themeFor, type ColorSchemeQuery } from './theme'

describe('themeFor', () => {
  it.each([
    ['system', false, 'light'],
    ['system', true, 'dark'],
    ['light', true, 'light'],
    ['dark', false, 'dark'],
    [undefined, true, 'dark'],
    ['blue', false, 'light'],
    [null, true, 'dark'],
  ])('%s with a dark desktop %s → %s', (appearance, systemDark, theme) => {
    expect(themeFor(appearance, systemDark)).toBe(theme)
  })
})

class FakeQuery implements ColorSchemeQuery {
  matches = false
  readonly listeners = new Set<() => void>()
  addEventListener(_: 'change', listener: () => void) {
    this.listeners.add(listener)
  }
  removeEventListener(_: 'change', listener: () => void) {
    this.listeners.delete(listener)
  }
  set(dark: boolean) {
    this.matches = dark
    this.listeners.forEach((l) => l())
  }
}

describe('followTheme', () => {
  let stop = () => {}
  afterEach(() => {
    stop()
    AppStore.resetToDefaultSettings()
  })

  it('follows desktop changes while set to 跟随系统, and the setting over them', async () => {
    const root = document.createElement('html')
    const query = new FakeQuery()
    stop = followTheme(root, query)
    expect(root.dataset.theme).toBe('light')

    query.set(true)
    await nextTick()
    expect(root.dataset.theme).toBe('dark')

    AppStore.updateSystemSettings({ appearance: 'light' })
    await nextTick()
    expect(root.dataset.theme).toBe('light')

    query.set(false)
    AppStore.updateSystemSettings({ appearance: 'dark' })
    await nextTick()
    expect(root.dataset.theme).toBe('dark')

    AppStore.updateSystemSettings({ appearance: 'system' })
    await nextTick()
    expect(root.dataset.theme).toBe('light')
  })

  it('lets go of the desktop when stopped', () => {
    const query = new FakeQuery()
    followTheme(document.createElement('html'), query)()
    expect(query.listeners.size).toBe(0)
  })
})
