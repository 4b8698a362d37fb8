import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import ReminderModal from './ReminderModal.vue'
import { AudioManager } from './AudioManager'
import { ALARM_ICON_DATA_URI } from './alarmIcon'

describe('ReminderModal', () => {
  let playAudio: ReturnType<typeof vi.spyOn>

  beforeEach(() => {
    playAudio = vi.spyOn(AudioManager.getInstance(), 'playAudio').mockResolvedValue(undefined)
    vi.spyOn(console, 'log').mockImplementation(() => undefined)
    vi.spyOn(console, 'error').mockImplementation(() => undefined)
  })

  afterEach(() => {
    vi.restoreAllMocks()
  })

  const props = { title: '写周报', desc: '还有1小时0分钟0秒到期', soundSrc: '/sounds/dingdong.wav' }

  it('shows nothing and plays nothing while hidden', () => {
    const wrapper = mount(ReminderModal, { props: { ...props, visible: false } })
    expect(wrapper.find('.reminder-modal').exists()).toBe(false)
    expect(playAudio).not.toHaveBeenCalled()
  })

  it('plays once when shown, not on new texts, and not on closing', async () => {
    const wrapper = mount(ReminderModal, { props: { ...props, visible: false } })
    await wrapper.setProps({ visible: true })
    expect(playAudio).toHaveBeenCalledTimes(1)
    await flushPromises()
    expect(console.log).not.toHaveBeenCalled()

    await wrapper.setProps({ title: '第二张', desc: '还有10分钟0秒到期' })
    expect(wrapper.find('.reminder-modal__title').text()).toBe('第二张')
    expect(wrapper.find('.reminder-modal__desc').text()).toBe('还有10分钟0秒到期')
    await wrapper.setProps({ visible: false })
    expect(playAudio).toHaveBeenCalledTimes(1)
    await wrapper.setProps({ visible: true })
    expect(playAudio).toHaveBeenCalledTimes(2)
  })

  it('plays when created already shown', () => {
    mount(ReminderModal, { props: { ...props, visible: true } })
    expect(playAudio).toHaveBeenCalledWith('/sounds/dingdong.wav')
  })

  it('logs refused playback and stays shown', async () => {
    const refusal = new Error('refused')
    playAudio.mockRejectedValue(refusal)
    const wrapper = mount(ReminderModal, { props: { ...props, visible: true } })
    await flushPromises()
    expect(console.error).toHaveBeenCalledWith('播放音频失败:', refusal)
    expect(wrapper.find('.reminder-modal').exists()).toBe(true)
  })

  it('shows the texts, the icon and its defaults', () => {
    const wrapper = mount(ReminderModal, { props: { visible: true } })
    expect(wrapper.find('.reminder-modal__heading').text()).toBe('待办事项提醒')
    expect(wrapper.find('.reminder-modal__title').text()).toBe('测试待办事项')
    expect(wrapper.find('.reminder-modal__desc').text()).toBe('将在xx分钟后到期')
    expect(wrapper.find('.reminder-modal__ok').element.textContent).toBe(' 我知道了 ')
    const icon = wrapper.find('img')
    expect(icon.attributes('alt')).toBe('alarm')
    expect(icon.attributes('src')).toBe(ALARM_ICON_DATA_URI)
    expect(playAudio).toHaveBeenCalledWith('/sounds/dingdong.wav')
  })

  it('shows markup in the texts as plain text', () => {
    const wrapper = mount(ReminderModal, { props: { ...props, visible: true, title: '<b>x</b>' } })
    expect(wrapper.find('.reminder-modal__title').text()).toBe('<b>x</b>')
    expect(wrapper.find('b').exists()).toBe(false)
  })

  it.each([
    ['.reminder-modal__close', 'close', []],
    ['.reminder-modal__ok', 'close', []],
    ['.reminder-modal__snooze', 'snooze', [10]],
  ])('%s raises %s only', async (selector, event, payload) => {
    const wrapper = mount(ReminderModal, { props: { ...props, visible: true } })
    await wrapper.find(selector).trigger('click')
    expect(wrapper.emitted()).toMatchObject({ [event]: [payload] })
    expect(
      Object.keys(wrapper.emitted()).filter((name) => ['close', 'snooze'].includes(name)),
    ).toEqual([event])
  })

  it('offers 稍后提醒 before 我知道了', () => {
    const wrapper = mount(ReminderModal, { props: { ...props, visible: true } })
    const buttons = wrapper
      .findAll('.reminder-modal__footer button')
      .map((b) => b.element.textContent)
    expect(buttons).toEqual([' 稍后提醒 ', ' 我知道了 '])
    const minutes = wrapper.find<HTMLSelectElement>('.reminder-modal__minutes')
    expect(minutes.findAll('option').map((option) => option.text())).toEqual([
      '5分钟',
      '10分钟',
      '30分钟',
      '60分钟',
    ])
    expect(minutes.element.value).toBe('10')
  })

  it('stays quiet when shown again on request', async () => {
    const wrapper = mount(ReminderModal, { props: { ...props, visible: false, silent: true } })
    await wrapper.setProps({ visible: true })
    mount(ReminderModal, { props: { ...props, visible: true, silent: true } })
    expect(playAudio).not.toHaveBeenCalled()
  })

  it('ignores a click beside the box', async () => {
    const wrapper = mount(ReminderModal, { props: { ...props, visible: true } })
    await wrapper.find('.reminder-modal').trigger('click')
    expect(wrapper.emitted('close')).toBeUndefined()
  })
})

describe('alarm icon', () => {
  it('is a 48 × 48 RGBA PNG', () => {
    const text = atob(ALARM_ICON_DATA_URI.replace('data:image/png;base64,', ''))
    const bytes = new DataView(Uint8Array.from(text, (c) => c.charCodeAt(0)).buffer)
    expect(text.slice(1, 4)).toBe('PNG')
    expect(text.slice(12, 16)).toBe('IHDR')
    expect([
      bytes.getUint32(16),
      bytes.getUint32(20),
      bytes.getUint8(24),
      bytes.getUint8(25),
    ]).toEqual([48, 48, 8, 6])
  })
})
