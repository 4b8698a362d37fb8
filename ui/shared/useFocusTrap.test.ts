import { enableAutoUnmount, mount } from '@vue/test-utils'
import { afterEach, describe, expect, it } from 'vitest'
import { h } from 'vue'
import ModalFrame from './ModalFrame.vue'
import { wrapTarget } from './useFocusTrap'

// Open dialogs form one stack for the whole window; none may outlive its test.
enableAutoUnmount(afterEach)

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

describe('a dialog opened over another', () => {
  afterEach(() => {
    document.body.innerHTML = ''
  })

  /** A frame with two fields; the lower one's second field opens the one above. */
  function openFrame(block: string, onClose?: () => void) {
    return mount(ModalFrame, {
      props: { block, heading: block, onClose },
      slots: {
        default: () => [
          h('input', { class: `${block}__first` }),
          h('button', { class: `${block}__opener` }, '打开'),
        ],
      },
      attachTo: document.body,
    })
  }

  const el = (w: ReturnType<typeof openFrame>, selector: string) =>
    w.find(selector).element as HTMLElement

  function press(init: KeyboardEventInit): KeyboardEvent {
    const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init })
    ;(document.activeElement ?? document.body).dispatchEvent(event)
    return event
  }

  it('the top one alone wraps Tab and Shift+Tab; the one below takes no part', () => {
    const below = openFrame('below')
    el(below, '.below__opener').focus()
    const top = openFrame('top')
    expect(el(top, '.top__panel').contains(document.activeElement)).toBe(true)

    el(top, '.top__opener').focus()
    expect(press({ key: 'Tab' }).defaultPrevented).toBe(true)
    expect(document.activeElement).toBe(el(top, '.top__close'))
    // In the middle the browser's own step is left alone, in the top dialog.
    el(top, '.top__first').focus()
    expect(press({ key: 'Tab' }).defaultPrevented).toBe(false)
    expect(document.activeElement).toBe(el(top, '.top__first'))
    el(top, '.top__close').focus()
    press({ key: 'Tab', shiftKey: true })
    expect(document.activeElement).toBe(el(top, '.top__opener'))
  })

  it('Escape closes the top one only; focus then returns to where it was in the one below', async () => {
    const below = openFrame('below')
    el(below, '.below__opener').focus()
    const top = openFrame('top', () => top.unmount())
    press({ key: 'Escape' })
    expect(below.emitted('close')).toBeUndefined()
    expect(document.activeElement).toBe(el(below, '.below__opener'))
    // The one below traps Tab again.
    el(below, '.below__opener').focus()
    press({ key: 'Tab' })
    expect(document.activeElement).toBe(el(below, '.below__close'))
  })

  it('when the control it came from is gone, focus goes to the dialog below, not behind it', async () => {
    const page = document.body.appendChild(document.createElement('button'))
    page.focus()
    const below = openFrame('below')
    const gone = document.createElement('button')
    el(below, '.below__panel').appendChild(gone)
    gone.focus()
    const top = openFrame('top')
    gone.remove()
    top.unmount()
    expect(document.activeElement).toBe(el(below, '.below__panel'))
    press({ key: 'Tab' })
    expect(document.activeElement).toBe(el(below, '.below__close'))
  })

  it('a focus from behind both dialogs comes back to the top one, and closing the lower first leaves focus on top', () => {
    const page = document.body.appendChild(document.createElement('button'))
    page.focus()
    const below = openFrame('below')
    const top = openFrame('top')
    // The reminder popup may open over a dialog while focus sat on the page.
    page.focus()
    press({ key: 'Tab' })
    expect(document.activeElement).toBe(el(top, '.top__close'))

    below.unmount()
    expect(el(top, '.top__panel').contains(document.activeElement)).toBe(true)
    top.unmount()
    expect(document.activeElement).toBe(page)
  })
})
