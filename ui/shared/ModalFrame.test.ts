import { enableAutoUnmount, mount } from '@vue/test-utils'
import { afterEach, describe, expect, it } from 'vitest'
import { h } from 'vue'
import ModalFrame from './ModalFrame.vue'
import { frameKeyAction } from './modalKeys'

// An open frame listens on the window; none may outlive its test.
enableAutoUnmount(afterEach)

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

  describe('keys', () => {
    function openAttached(block: string) {
      const w = mount(ModalFrame, {
        props: { block, heading: block },
        slots: { default: () => h('input', { class: `${block}__field` }) },
        attachTo: document.body,
      })
      return w
    }

    function press(target: Element, init: KeyboardEventInit): KeyboardEvent {
      const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init })
      target.dispatchEvent(event)
      return event
    }

    it('go to the topmost frame only, and to the one below once it has closed', () => {
      const below = openAttached('below')
      const top = openAttached('top')
      const event = press(top.find('.top__field').element, { key: 'Escape' })
      expect(event.defaultPrevented).toBe(true)
      expect(top.emitted('close')).toHaveLength(1)
      expect(below.emitted('close')).toBeUndefined()

      top.unmount()
      press(document.body, { key: 'Escape' })
      expect(below.emitted('close')).toHaveLength(1)
    })

    it('Ctrl+Enter submits and Ctrl+S saves; a plain Enter is left to the control', () => {
      const w = openAttached('demo')
      const field = w.find('.demo__field').element
      expect(press(field, { key: 'Enter' }).defaultPrevented).toBe(false)
      press(field, { key: 'Enter', ctrlKey: true })
      press(field, { key: 's', code: 'KeyS', ctrlKey: true })
      expect(w.emitted('submit')).toHaveLength(1)
      expect(w.emitted('save')).toHaveLength(1)
      expect(w.emitted('close')).toBeUndefined()
    })

    it('stop listening once the last frame is gone', () => {
      const w = openAttached('demo')
      w.unmount()
      expect(press(document.body, { key: 'Escape' }).defaultPrevented).toBe(false)
    })

    it.each<[string, KeyboardEventInit, boolean, ReturnType<typeof frameKeyAction>]>([
      ['Escape', { key: 'Escape' }, false, 'close'],
      ['Escape used by a control', { key: 'Escape' }, true, null],
      ['Escape ending an input method', { key: 'Escape', isComposing: true }, false, null],
      ['Shift+Escape', { key: 'Escape', shiftKey: true }, false, null],
      ['Ctrl+Enter', { key: 'Enter', ctrlKey: true }, false, 'submit'],
      ['Ctrl+Enter while composing', { key: 'Enter', ctrlKey: true, keyCode: 229 }, false, null],
      ['Enter', { key: 'Enter' }, false, null],
      ['Ctrl+S', { key: 's', code: 'KeyS', ctrlKey: true }, false, 'save'],
      ['Ctrl+S on another layout', { key: 'ы', code: 'KeyS', ctrlKey: true }, false, 'save'],
      ['Ctrl+Shift+S', { key: 'S', code: 'KeyS', ctrlKey: true, shiftKey: true }, false, null],
      ['Alt+S', { key: 's', code: 'KeyS', altKey: true }, false, null],
    ])('%s → %s', (_, init, prevented, action) => {
      const event = new KeyboardEvent('keydown', { cancelable: true, ...init })
      if (prevented) event.preventDefault()
      expect(frameKeyAction(event)).toBe(action)
    })
  })
})
