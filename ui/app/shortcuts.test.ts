import { mount } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { installShortcuts, shortcutFor, usePageShortcut, type KeyContext } from './shortcuts'

const CALM: KeyContext = { dialogOpen: false, inFilledSearchField: false }
const DIALOG: KeyContext = { dialogOpen: true, inFilledSearchField: false }
const SEARCHING: KeyContext = { dialogOpen: false, inFilledSearchField: true }

function key(init: KeyboardEventInit & { keyCode?: number }): KeyboardEvent {
  const event = new KeyboardEvent('keydown', init)
  if (init.keyCode !== undefined) Object.defineProperty(event, 'keyCode', { value: init.keyCode })
  return event
}

describe('shortcutFor', () => {
  it.each<[string, KeyboardEventInit & { keyCode?: number }, KeyContext, unknown]>([
    [
      'Ctrl+1 opens the dashboard',
      { ctrlKey: true, key: '1', code: 'Digit1' },
      CALM,
      { kind: 'open-page', path: '/' },
    ],
    [
      'Ctrl+3 opens plans (navbar order)',
      { ctrlKey: true, key: '3', code: 'Digit3' },
      CALM,
      { kind: 'open-page', path: '/plans' },
    ],
    [
      'Ctrl+4 opens notes',
      { ctrlKey: true, key: '4', code: 'Digit4' },
      CALM,
      { kind: 'open-page', path: '/notes' },
    ],
    [
      'Ctrl+5 opens settings',
      { ctrlKey: true, key: '5', code: 'Digit5' },
      CALM,
      { kind: 'open-page', path: '/system-settings' },
    ],
    [
      'Ctrl+2 on the number pad',
      { ctrlKey: true, key: '2', code: 'Numpad2' },
      CALM,
      { kind: 'open-page', path: '/todo' },
    ],
    ['Ctrl+6 is nothing', { ctrlKey: true, key: '6', code: 'Digit6' }, CALM, null],
    [
      'Ctrl+N asks for new',
      { ctrlKey: true, key: 'n', code: 'KeyN' },
      CALM,
      { kind: 'page-action', action: 'new' },
    ],
    [
      'Ctrl+F asks for find',
      { ctrlKey: true, key: 'f', code: 'KeyF' },
      CALM,
      { kind: 'page-action', action: 'find' },
    ],
    [
      'Ctrl+F on another layout',
      { ctrlKey: true, key: 'u', code: 'KeyF' },
      CALM,
      { kind: 'page-action', action: 'find' },
    ],
    ['a plain 1 is typing', { key: '1', code: 'Digit1' }, CALM, null],
    [
      'Ctrl+Shift+N is not Ctrl+N',
      { ctrlKey: true, shiftKey: true, key: 'N', code: 'KeyN' },
      CALM,
      null,
    ],
    [
      'Ctrl+Alt+1 is not Ctrl+1',
      { ctrlKey: true, altKey: true, key: '1', code: 'Digit1' },
      CALM,
      null,
    ],
    ['Ctrl+1 while a dialog is open', { ctrlKey: true, key: '1', code: 'Digit1' }, DIALOG, null],
    ['Ctrl+N while a dialog is open', { ctrlKey: true, key: 'n', code: 'KeyN' }, DIALOG, null],
    [
      'Ctrl+1 while composing',
      { ctrlKey: true, key: '1', code: 'Digit1', isComposing: true },
      CALM,
      null,
    ],
    [
      'Ctrl+N with key code 229',
      { ctrlKey: true, key: 'n', code: 'KeyN', keyCode: 229 },
      CALM,
      null,
    ],
    ['Escape in a filled search field', { key: 'Escape' }, SEARCHING, { kind: 'clear-search' }],
    [
      'Escape in its field while a dialog is open',
      { key: 'Escape' },
      { dialogOpen: true, inFilledSearchField: true },
      { kind: 'clear-search' },
    ],
    ['Escape elsewhere', { key: 'Escape' }, CALM, null],
    ['Escape ending a composition', { key: 'Escape', isComposing: true }, SEARCHING, null],
  ])('%s', (_, init, context, expected) => {
    expect(shortcutFor(key(init), context)).toEqual(expected)
  })
})

describe('installShortcuts', () => {
  const push = vi.fn(() => Promise.resolve())
  let remove: () => void

  beforeEach(() => {
    push.mockClear()
    remove = installShortcuts({ push })
  })

  afterEach(() => {
    remove()
    document.body.innerHTML = ''
  })

  function press(target: EventTarget, init: KeyboardEventInit): KeyboardEvent {
    const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init })
    target.dispatchEvent(event)
    return event
  }

  it('opens pages through the router and takes the key from the web view', () => {
    const event = press(document.body, { ctrlKey: true, key: '2', code: 'Digit2' })
    expect(push).toHaveBeenCalledWith('/todo')
    expect(event.defaultPrevented).toBe(true)
  })

  it('runs the shown page’s action, and nothing once the page is gone', () => {
    const run = vi.fn()
    const Page = defineComponent(() => {
      usePageShortcut('new', run)
      return () => h('div')
    })
    const page = mount(Page)
    press(document.body, { ctrlKey: true, key: 'n', code: 'KeyN' })
    expect(run).toHaveBeenCalledTimes(1)
    page.unmount()
    const event = press(document.body, { ctrlKey: true, key: 'n', code: 'KeyN' })
    expect(run).toHaveBeenCalledTimes(1)
    expect(event.defaultPrevented).toBe(false)
  })

  it('does nothing while a dialog is open', () => {
    document.body.innerHTML = '<div role="dialog" aria-modal="true"></div>'
    press(document.body, { ctrlKey: true, key: '1', code: 'Digit1' })
    expect(push).not.toHaveBeenCalled()
  })

  it('Escape empties a search field as if the text were deleted; other fields keep theirs', () => {
    document.body.innerHTML = '<input data-search-field value="旧"><input class="other" value="留">'
    const [search, other] = [...document.querySelectorAll('input')]
    const typed = vi.fn()
    search.addEventListener('input', typed)
    press(other, { key: 'Escape' })
    expect(other.value).toBe('留')
    press(search, { key: 'Escape' })
    expect(search.value).toBe('')
    expect(typed).toHaveBeenCalledTimes(1)
  })
})
