import { mount } from '@vue/test-utils'
import { afterEach, describe, expect, it } from 'vitest'
import { h } from 'vue'
import ModalFrame from './ModalFrame.vue'
import { wrapTarget } from './useFocusTrap'

describe('wrapTarget', () => {
  const [a, b, c] = ['a', 'b', 'c'].map(() => document.createElement('button'))
  const controls = [a!, b!, c!]
  const outside = document.createElement('button')
  it.each([
    ['Tab on the last wraps to the first', c, false, a],
    ['Shift+Tab on the first wraps to the last', a, true, c],
    ['Tab in the middle is left alone', b, false, null],
    ['Shift+Tab in the middle is left alone', b, true, null],
    ['Tab from outside comes in at the first', outside, false, a],
    ['Shift+Tab from nowhere comes in at the last', null, true, c],
  ])('%s', (_, current, backwards, target) => {
    expect(wrapTarget(controls, current ?? null, backwards as boolean)).toBe(target)
  })

  it('does nothing in a dialog without controls', () => {
    expect(wrapTarget([], outside, false)).toBeNull()
  })
})

describe('ModalFrame focus', () => {
  afterEach(() => {
    document.body.innerHTML = ''
  })

  function openFrom(opener: HTMLElement, body: () => unknown) {
    opener.focus()
    return mount(ModalFrame, {
      props: { block: 'demo', heading: '标题' },
      slots: { default: body },
      attachTo: document.body,
    })
  }

  it('takes focus inside, keeps Tab inside and gives focus back when closed', async () => {
    const opener = document.body.appendChild(document.createElement('button'))
    const w = openFrom(opener, () => h('input', { class: 'demo__field' }))
    const panel = w.find('.demo__panel').element as HTMLElement
    expect(panel.contains(document.activeElement)).toBe(true)

    const field = w.find('.demo__field').element as HTMLInputElement
    field.focus()
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Tab', bubbles: true }))
    expect(document.activeElement).toBe(w.find('.demo__close').element)

    w.unmount()
    expect(document.activeElement).toBe(opener)
  })

  it('lets the autofocus field have the caret', () => {
    const opener = document.body.appendChild(document.createElement('button'))
    const w = openFrom(opener, () => h('input', { class: 'demo__field', 'data-autofocus': '' }))
    expect(document.activeElement).toBe(w.find('.demo__field').element)
    w.unmount()
  })
})
