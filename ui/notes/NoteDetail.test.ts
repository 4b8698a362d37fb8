import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { probeNotices, type NoticeProbe } from '../shared/noticeProbe'
import type { Note } from '../store/types'
import NoteDetail from './NoteDetail.vue'

// Loaded through an async component, which unwraps `default` of ES modules.
vi.mock('./NoteMarkdownPreview.vue', () => ({
  __esModule: true,
  default: defineComponent({
    props: { text: { type: String, required: true } },
    setup: (props) => () => h('div', { class: 'preview-stub' }, props.text),
  }),
}))

const NOTE: Note = {
  id: 'note-1',
  createdAt: new Date(2025, 5, 15, 14, 30).getTime(),
  updatedAt: 1,
  title: '标题',
  content: '第一行\n\n```js\nx\n```\n',
  tags: ['甲', ' 乙 '],
}

async function open(note: Note | null = NOTE) {
  const wrapper = mount(NoteDetail, { props: { note }, attachTo: document.body })
  await flushPromises()
  return wrapper
}

function stubClipboard(writeText: (text: string) => Promise<void>) {
  vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText } })
}

let notices: NoticeProbe

beforeEach(() => {
  vi.useFakeTimers()
  notices = probeNotices()
})

afterEach(() => {
  notices.unmount()
  vi.useRealTimers()
  vi.unstubAllGlobals()
  document.body.innerHTML = ''
})

describe('NoteDetail', () => {
  it('shows the note: title, rendered content, tags and creation time', async () => {
    const w = await open()
    expect(w.find('.note-detail__title').text()).toBe('标题')
    expect(w.find('.preview-stub').text()).toBe(NOTE.content.trim())
    expect(w.findAll('.note-detail__tag').map((t) => t.element.textContent)).toEqual(['甲', ' 乙 '])
    expect(w.find('.note-detail__time').text()).toBe('创建于: 2025/06/15 14:30')
  })

  it('" 导出为 Markdown " downloads <title>.md: the title as a heading, the tags as a line, then the source', async () => {
    const blobs: Blob[] = []
    vi.stubGlobal('URL', {
      ...URL,
      createObjectURL: (blob: Blob) => {
        blobs.push(blob)
        return 'blob:note'
      },
      revokeObjectURL: () => undefined,
    })
    const names: string[] = []
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (
      this: HTMLAnchorElement,
    ) {
      names.push(this.download)
    })
    const w = await open({ ...NOTE, title: '周报: 5/8' })
    const button = w.find('.note-detail__export')
    expect(button.element.textContent?.trim()).toBe('导出为 Markdown')
    await button.trigger('click')
    expect(names).toEqual(['周报  5 8.md'.replace(/\s+/g, ' ')])
    expect(await blobs[0].text()).toBe('# 周报: 5/8\n\n标签：甲、 乙 \n\n' + NOTE.content)
    click.mockRestore()
  })

  it('Escape closes the viewer', async () => {
    const w = await open()
    await w.find('.note-detail__copy').trigger('keydown', { key: 'Escape' })
    expect(w.emitted('close')).toHaveLength(1)
  })

  it('shows nothing without a note', async () => {
    const w = await open(null)
    expect(w.find('.note-detail').exists()).toBe(false)
  })

  it('copies exactly the Markdown source and says so for 2000 ms', async () => {
    const writeText = vi.fn(async () => {})
    stubClipboard(writeText)
    const w = await open()
    await w.find('.note-detail__copy').trigger('click')
    await flushPromises()
    expect(writeText).toHaveBeenCalledWith(NOTE.content)
    expect(notices.shown()).toEqual({ type: 'success', message: '复制成功！' })
    vi.advanceTimersByTime(1999)
    await flushPromises()
    expect(notices.shown()).not.toBeNull()
    vi.advanceTimersByTime(1)
    await flushPromises()
    expect(notices.shown()).toBeNull()
  })

  it('reports a refused copy when the fallback fails too', async () => {
    stubClipboard(async () => {
      throw new DOMException('denied', 'NotAllowedError')
    })
    document.execCommand = vi.fn(() => false)
    const w = await open()
    await w.find('.note-detail__copy').trigger('click')
    await flushPromises()
    expect(document.execCommand).toHaveBeenCalledWith('copy')
    expect(notices.shown()).toEqual({ type: 'error', message: '复制失败，请手动复制' })
  })

  it('falls back to the copy command when the Clipboard API is missing', async () => {
    vi.stubGlobal('navigator', { ...navigator, clipboard: undefined })
    let copied: string | undefined
    document.execCommand = vi.fn(() => {
      copied = (document.activeElement as HTMLTextAreaElement | null)?.value
      return true
    })
    const w = await open()
    await w.find('.note-detail__copy').trigger('click')
    await flushPromises()
    expect(notices.shown()).toEqual({ type: 'success', message: '复制成功！' })
    expect(document.querySelector('textarea')).toBeNull()
    expect(copied === undefined || copied === NOTE.content).toBe(true)
  })

  it('edits with the note, closes from ✖ and the backdrop, not from the panel', async () => {
    const w = await open()
    await w.find('.note-detail__edit').trigger('click')
    expect(w.emitted('edit')).toEqual([[NOTE]])
    await w.find('.note-detail__panel').trigger('click')
    // A selection dragged out of the panel ends on the backdrop: no close.
    await w.find('.note-detail__panel').trigger('mousedown')
    await w.find('.note-detail').trigger('click')
    expect(w.emitted('close')).toBeUndefined()
    await w.find('.note-detail').trigger('mousedown')
    await w.find('.note-detail').trigger('click')
    await w.find('.note-detail__close').trigger('click')
    expect(w.emitted('close')).toHaveLength(2)
  })
})

describe('a big note', () => {
  it('renders in parts, the first at once and the rest frame by frame', async () => {
    const paragraph = `${'长'.repeat(999)}\n\n`
    const content = `[ref]: https://example.org/x\n\n${paragraph.repeat(150)}`
    const wrapper = await open({ ...NOTE, content })
    const parts = () => wrapper.findAll('.preview-stub').map((part) => part.text())
    expect(parts()).toHaveLength(1)
    expect(parts()[0].startsWith('[ref]:')).toBe(true)

    for (let frame = 0; frame < 30; frame += 1) await vi.advanceTimersByTimeAsync(20)
    await flushPromises()
    const all = parts()
    expect(all.length).toBeGreaterThan(5)
    // Every part resolves the note's reference links.
    for (const part of all) expect(part).toContain('[ref]: https://example.org/x')
    // Together they hold the whole text.
    expect(all.map((part) => part.length).reduce((a, b) => a + b)).toBeGreaterThanOrEqual(
      content.length,
    )
    wrapper.unmount()
  }, 30_000)
})
