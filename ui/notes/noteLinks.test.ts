// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest'
import { followNoteLink, linkAction } from './noteLinks'

describe('links in rendered notes', () => {
  it.each([
    ['https://example.org/a?b=1', { kind: 'browser', url: 'https://example.org/a?b=1' }],
    [' HTTP://example.org ', { kind: 'browser', url: 'HTTP://example.org' }],
    ['mailto:a@example.org', { kind: 'browser', url: 'mailto:a@example.org' }],
    ['#%E6%A0%87%E9%A2%98', { kind: 'heading', id: '标题' }],
    ['#100%', { kind: 'heading', id: '100%' }],
    ['#', { kind: 'none' }],
    ['/system-settings', { kind: 'none' }],
    ['notes.md', { kind: 'none' }],
    ['vesk://localhost/todo', { kind: 'none' }],
    ['javascript:alert(1)', { kind: 'none' }],
    [null, { kind: 'none' }],
  ])('%s → %j', (href, action) => {
    expect(linkAction(href)).toEqual(action)
  })

  function clickIn(html: string, selector: string) {
    const box = document.createElement('div')
    box.innerHTML = html
    document.body.append(box)
    const open = vi.fn()
    box.addEventListener('click', (e) => followNoteLink(e, open), { capture: true })
    const event = new MouseEvent('click', { bubbles: true, cancelable: true })
    box.querySelector(selector)!.dispatchEvent(event)
    box.remove()
    return { open, prevented: event.defaultPrevented, box }
  }

  it('hands web links to the browser and keeps the page where it is', () => {
    const { open, prevented } = clickIn('<a href="https://example.org/x"><b>外部</b></a>', 'b')
    expect(open).toHaveBeenCalledWith('https://example.org/x')
    expect(prevented).toBe(true)
  })

  it('follows nothing else, and scrolls to a heading of the same note', () => {
    const scroll = vi.fn()
    Element.prototype.scrollIntoView = scroll
    const html =
      '<h2 id="标题">标题</h2><a class="rel" href="/todo">相对</a><a class="bare">无地址</a>' +
      '<a class="jump" href="#%E6%A0%87%E9%A2%98">跳</a>'
    for (const selector of ['.rel', '.bare']) {
      const { open, prevented } = clickIn(html, selector)
      expect([open.mock.calls.length, prevented]).toEqual([0, true])
    }
    expect(scroll).not.toHaveBeenCalled()
    clickIn(html, '.jump')
    expect(scroll).toHaveBeenCalledTimes(1)
  })

  it('leaves clicks outside links alone', () => {
    const { open, prevented } = clickIn('<p>文字</p>', 'p')
    expect([open.mock.calls.length, prevented]).toEqual([0, false])
  })
})
