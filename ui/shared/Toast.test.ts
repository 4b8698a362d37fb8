import { mount } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import Toast from './Toast.vue'
import type { ToastType } from './toast'

let log: ReturnType<typeof vi.spyOn>

beforeEach(() => {
  vi.useFakeTimers()
  log = vi.spyOn(console, 'log').mockImplementation(() => {})
})

afterEach(() => {
  vi.useRealTimers()
  vi.restoreAllMocks()
})

interface ToastProps {
  message: string
  type?: ToastType
  duration?: number
  show: boolean
}

function mountToast(props: ToastProps) {
  return mount(Toast, { props })
}

describe('Toast', () => {
  it.each<[string, ToastType | undefined, string, string]>([
    ['no type', undefined, 'ℹ️', 'rgb(23, 162, 184)'],
    ['success', 'success', '✅', 'rgb(40, 167, 69)'],
    ['error', 'error', '❌', 'rgb(220, 53, 69)'],
    ['warning', 'warning', '⚠️', 'rgb(255, 193, 7)'],
    ['info', 'info', 'ℹ️', 'rgb(23, 162, 184)'],
  ])('%s: icon %s and its colours', (_, type, icon, border) => {
    const wrapper = mountToast({ message: '已保存', type, show: true })
    expect(wrapper.find('.toast__icon').text()).toBe(icon)
    expect(wrapper.find('.toast__message').text()).toBe('已保存')
    const style = (wrapper.find('.toast').element as HTMLElement).style
    expect(normaliseColour(style.borderColor)).toBe(border)
  })

  it.each([
    ['absent', undefined, 2000],
    ['zero', 0, 2000],
    ['3000', 3000, 3000],
  ])('duration %s: closes after %s ms', (_, duration, ms) => {
    const wrapper = mountToast({ message: 'm', duration, show: true })
    vi.advanceTimersByTime(ms - 1)
    expect(wrapper.emitted('update:show')).toBeUndefined()
    vi.advanceTimersByTime(1)
    expect(wrapper.emitted('update:show')).toEqual([[false]])
  })

  it('a new message while shown does not restart the timer', async () => {
    const wrapper = mountToast({ message: 'first', show: true })
    vi.advanceTimersByTime(1500)
    await wrapper.setProps({ message: 'second' })
    expect(wrapper.find('.toast__message').text()).toBe('second')
    vi.advanceTimersByTime(500)
    expect(wrapper.emitted('update:show')).toEqual([[false]])
  })

  it('clearing show early cancels the timer silently; showing again starts a new one', async () => {
    const wrapper = mountToast({ message: 'm', show: true })
    vi.advanceTimersByTime(1000)
    await wrapper.setProps({ show: false })
    expect(wrapper.find('.toast').exists()).toBe(false)
    vi.advanceTimersByTime(5000)
    expect(wrapper.emitted('update:show')).toBeUndefined()

    await wrapper.setProps({ show: true })
    vi.advanceTimersByTime(2000)
    expect(wrapper.emitted('update:show')).toEqual([[false]])
  })

  it('created hidden: no timer until shown', async () => {
    const wrapper = mountToast({ message: 'm', show: false })
    expect(wrapper.find('.toast').exists()).toBe(false)
    vi.advanceTimersByTime(10_000)
    expect(wrapper.emitted('update:show')).toBeUndefined()
  })

  it('writes nothing to the console over a whole show and hide', async () => {
    const wrapper = mountToast({ message: 'm', show: true })
    await wrapper.setProps({ show: false })
    await wrapper.setProps({ show: true })
    vi.advanceTimersByTime(2000)
    expect(log).not.toHaveBeenCalled()
  })

  it('destroying the toast cancels its timer', () => {
    const wrapper = mountToast({ message: 'm', show: true })
    wrapper.unmount()
    expect(vi.getTimerCount()).toBe(0)
  })
})

/** happy-dom may keep a colour as written; compare in rgb() form. */
function normaliseColour(colour: string): string {
  const hex = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(colour)
  if (!hex) return colour
  const [r, g, b] = hex.slice(1).map((part) => parseInt(part, 16))
  return `rgb(${r}, ${g}, ${b})`
}
