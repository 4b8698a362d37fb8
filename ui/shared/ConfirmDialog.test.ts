import { mount } from '@vue/test-utils'
import { describe, expect, it } from 'vitest'
import ConfirmDialog from './ConfirmDialog.vue'

function mountDialog(props: { show: boolean; title?: string; message: string }) {
  return mount(ConfirmDialog, { props })
}

describe('ConfirmDialog', () => {
  it('draws nothing while hidden', () => {
    const wrapper = mountDialog({ show: false, message: 'm' })
    expect(wrapper.find('.confirm-dialog').exists()).toBe(false)
  })

  it('shows the default title, the message with its line breaks, and the two buttons in order', () => {
    const wrapper = mountDialog({ show: true, message: '第一行\n第二行' })
    expect(wrapper.find('h3').text()).toBe('确认操作')
    expect(wrapper.find('.confirm-dialog__message').element.textContent).toBe('第一行\n第二行')
    expect(wrapper.findAll('button').map((b) => b.text())).toEqual(['取消', '确认'])
  })

  it('shows a given title', () => {
    const wrapper = mountDialog({ show: true, title: '确认删除', message: 'm' })
    expect(wrapper.find('h3').text()).toBe('确认删除')
  })

  it.each([
    ['"取消"', '.confirm-dialog__cancel', 'cancel'],
    ['the overlay', '.confirm-dialog', 'cancel'],
    ['"确认"', '.confirm-dialog__confirm', 'confirm'],
  ])('a click on %s emits %s, once and only that', async (_, selector, event) => {
    const wrapper = mountDialog({ show: true, message: 'm' })
    await wrapper.find(selector).trigger('mousedown')
    await wrapper.find(selector).trigger('click')
    expect(wrapper.emitted()).toMatchObject({ [event]: [[]] })
    expect(wrapper.emitted(event === 'cancel' ? 'confirm' : 'cancel')).toBeUndefined()
  })

  it.each([
    ['the box', '.confirm-dialog__panel'],
    ['the message', '.confirm-dialog__message'],
  ])('a click inside %s answers nothing', async (_, selector) => {
    const wrapper = mountDialog({ show: true, message: 'm' })
    await wrapper.find(selector).trigger('click')
    expect(wrapper.emitted('cancel')).toBeUndefined()
    expect(wrapper.emitted('confirm')).toBeUndefined()
  })

  it.each([
    ['Escape', [[]]],
    ['Enter', undefined],
  ])('the %s key answers "取消": %j, and never "确认"', async (key, cancelled) => {
    const wrapper = mount(ConfirmDialog, {
      props: { show: true, message: 'm' },
      attachTo: document.body,
    })
    await wrapper.find('.confirm-dialog__confirm').trigger('keydown', { key })
    expect(wrapper.emitted('cancel')).toEqual(cancelled)
    expect(wrapper.emitted('confirm')).toBeUndefined()
    wrapper.unmount()
  })
})
