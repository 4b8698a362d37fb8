import { mount } from '@vue/test-utils'
import { describe, expect, it } from 'vitest'
import { h } from 'vue'
import ModalFrame from './ModalFrame.vue'

function open(props: Record<string, unknown> = {}, slots: Record<string, () => unknown> = {}) {
  return mount(ModalFrame, {
    props: { block: 'demo', heading: '标题', ...props },
    slots: { default: () => h('p', { class: 'demo__body' }, '内容'), ...slots },
  })
}

describe('ModalFrame', () => {
  it('names its parts after the block and closes from " × "', async () => {
    const w = open()
    expect(w.classes()).toContain('demo')
    expect(w.find('.demo__panel').attributes()).toMatchObject({
      role: 'dialog',
      'aria-modal': 'true',
      'aria-label': '标题',
    })
    expect(w.find('h3.demo__heading').text()).toBe('标题')
    expect(w.find('.demo__close').element.textContent).toBe(' × ')
    expect(w.find('.demo__panel .demo__body').exists()).toBe(true)
    await w.find('.demo__close').trigger('click')
    expect(w.emitted('close')).toEqual([[]])
  })

  it.each([
    // where the press starts, where it ends, closes
    ['backdrop', 'backdrop', true],
    ['panel', 'backdrop', false],
    ['backdrop', 'panel', false],
    ['body', 'body', false],
  ])('a press from the %s to the %s closes: %s', async (from, to, closes) => {
    const w = open()
    const at = { backdrop: '.demo', panel: '.demo__panel', body: '.demo__body' } as const
    await w.find(at[from as keyof typeof at]).trigger('mousedown')
    await w.find(at[to as keyof typeof at]).trigger('click')
    expect(w.emitted('close') !== undefined).toBe(closes)
  })

  it('stays open on the backdrop when told to', async () => {
    const w = open({ closeOnBackdrop: false })
    await w.find('.demo').trigger('mousedown')
    await w.find('.demo').trigger('click')
    expect(w.emitted('close')).toBeUndefined()
  })

  it('has no header without a heading, and takes a header of the dialog’s own', () => {
    expect(open({ heading: undefined, label: '问' }).find('.demo__header').exists()).toBe(false)
    expect(
      open({ heading: undefined, label: '问' }).find('.demo__panel').attributes('aria-label'),
    ).toBe('问')
    const own = open({}, { header: () => h('header', { class: 'own' }, '自己的') })
    expect(own.find('.own').exists()).toBe(true)
    expect(own.find('.demo__close').exists()).toBe(false)
  })

  it('is labelled by the heading id when it has one', () => {
    const w = open({ headingId: 'demo-heading', role: 'alertdialog', headingTag: 'span' })
    expect(w.find('.demo__panel').attributes()).toMatchObject({
      role: 'alertdialog',
      'aria-labelledby': 'demo-heading',
    })
    expect(w.find('.demo__panel').attributes('aria-label')).toBeUndefined()
    expect(w.find('span#demo-heading').exists()).toBe(true)
  })
})
