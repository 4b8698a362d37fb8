import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { createMemoryHistory, createRouter, RouterView } from 'vue-router'
import { probeNotices, type NoticeProbe } from '../shared/noticeProbe'
import type { Note } from '../store/types'
import NoteForm from './NoteForm.vue'

// The real editor needs a full browser; a text area stands in for it.
// Loaded through an async component, which unwraps `default` of ES modules.
vi.mock('./NoteMarkdownEditor.vue', () => ({
  __esModule: true,
  default: defineComponent({
    props: { modelValue: { type: String, required: true } },
    emits: ['update:modelValue'],
    setup(props, { emit }) {
      return () =>
        h('textarea', {
          class: 'editor-stub',
          value: props.modelValue,
          onInput: (e: Event) => emit('update:modelValue', (e.target as HTMLTextAreaElement).value),
        })
    },
  }),
}))

const NOTE: Note = {
  id: 'note-1',
  createdAt: 1,
  updatedAt: 1,
  title: '旧标题',
  content: '# 内容',
  tags: ['工作'],
}

async function open(props: { note?: Note | null; availableTags?: string[] } = {}) {
  const wrapper = mount(NoteForm, {
    props: { note: props.note ?? null, availableTags: props.availableTags ?? [] },
    attachTo: document.body,
  })
  await flushPromises()
  return wrapper
}

const selected = (w: VueWrapper) =>
  w.findAll('.note-form__tag-text').map((t) => t.element.textContent)
const offered = (w: VueWrapper) => w.findAll('.note-form__tag--offered').map((t) => t.text())

let notices: NoticeProbe

beforeEach(() => {
  vi.useFakeTimers()
  notices = probeNotices()
})

afterEach(() => {
  notices.unmount()
  vi.useRealTimers()
  document.body.innerHTML = ''
})

describe('NoteForm', () => {
  it('opens with the caret in the title field', async () => {
    const w = await open()
    expect(document.activeElement).toBe(w.find('.note-form__title-input').element)
  })

  it('starts empty for a new note and from the note when editing', async () => {
    const blank = await open()
    expect(blank.find('.note-form__heading').text()).toBe('新建笔记')
    expect((blank.find('.note-form__title-input').element as HTMLInputElement).value).toBe('')

    const edit = await open({ note: NOTE })
    expect(edit.find('.note-form__heading').text()).toBe('编辑笔记')
    expect((edit.find('.note-form__title-input').element as HTMLInputElement).value).toBe('旧标题')
    expect((edit.find('.editor-stub').element as HTMLTextAreaElement).value).toBe('# 内容')
    expect(selected(edit)).toEqual(['工作'])
  })

  it.each(['', '   ', '\t \n'])(
    'refuses the blank title %j for 3000 ms and emits nothing',
    async (title) => {
      const w = await open()
      await w.find('.note-form__title-input').setValue(title)
      await w.find('.note-form__save').trigger('click')
      expect(w.emitted('submit')).toBeUndefined()
      await flushPromises()
      expect(notices.shown()).toEqual({ type: 'error', message: '标题不能为空' })
      vi.advanceTimersByTime(2999)
      await flushPromises()
      expect(notices.shown()).not.toBeNull()
      vi.advanceTimersByTime(1)
      await flushPromises()
      expect(notices.shown()).toBeNull()
      expect(w.find('.note-form').exists()).toBe(true)
    },
  )

  it('submits the title as typed, the content and the tags in selection order', async () => {
    const w = await open({ availableTags: ['甲', '乙'] })
    await w.find('.note-form__title-input').setValue('  标题  ')
    await w.find('.editor-stub').setValue('正文\n第二行')
    await w.find('.note-form__tag-input').setValue(' 新 ')
    await w.find('.note-form__tag-input').trigger('keydown', { key: 'Enter' })
    await w.findAll('.note-form__tag--offered')[1].trigger('click')
    await w.find('.note-form__save').trigger('click')
    expect(w.emitted('submit')).toEqual([
      [{ title: '  标题  ', content: '正文\n第二行', tags: [' 新 ', '乙'] }],
    ])
  })

  it('the content may be empty', async () => {
    const w = await open()
    await w.find('.note-form__title-input').setValue('t')
    await w.find('.note-form__save').trigger('click')
    expect(w.emitted('submit')).toEqual([[{ title: 't', content: '', tags: [] }]])
  })

  it('adds typed tags with the button or Enter, keeps a repeat in the box, ignores empty text', async () => {
    const w = await open({ note: NOTE })
    const input = w.find('.note-form__tag-input')
    await input.setValue('工作')
    await w.find('.note-form__tag-add').trigger('click')
    expect(selected(w)).toEqual(['工作'])
    expect((input.element as HTMLInputElement).value).toBe('工作')

    await input.setValue('  ')
    await input.trigger('keydown', { key: 'Enter' })
    expect(selected(w)).toEqual(['工作', '  '])
    expect((input.element as HTMLInputElement).value).toBe('')

    await w.find('.note-form__tag-add').trigger('click')
    expect(selected(w)).toEqual(['工作', '  '])
  })

  it('Enter that confirms an input-method candidate adds nothing', async () => {
    const w = await open()
    const input = w.find('.note-form__tag-input')
    await input.setValue('zhong')
    await input.trigger('keydown', { key: 'Enter', isComposing: true })
    expect(selected(w)).toEqual([])
  })

  it('moves tags between the available pills and the selection', async () => {
    const w = await open({ availableTags: ['甲', '乙', '丙'] })
    expect(w.find('.note-form__available-label').text()).toBe('可用标签：')
    expect(offered(w)).toEqual(['甲', '乙', '丙'])
    await w.findAll('.note-form__tag--offered')[1].trigger('click')
    expect(selected(w)).toEqual(['乙'])
    expect(offered(w)).toEqual(['甲', '丙'])
    await w.find('.note-form__tag-remove').trigger('click')
    expect(selected(w)).toEqual([])
    expect(offered(w)).toEqual(['甲', '乙', '丙'])
  })

  it('keeps the label when every indexed tag is selected, and shows none without an index', async () => {
    const all = await open({ note: NOTE, availableTags: ['工作'] })
    expect(all.find('.note-form__available-label').exists()).toBe(true)
    expect(offered(all)).toEqual([])

    const none = await open({ availableTags: [] })
    expect(none.find('.note-form__available').exists()).toBe(false)
  })

  it('cancels from × and 取消; a click on the backdrop does nothing', async () => {
    const w = await open()
    await w.find('.note-form').trigger('click')
    expect(w.emitted('cancel')).toBeUndefined()
    await w.find('.note-form__close').trigger('click')
    await w.find('.note-form__cancel').trigger('click')
    expect(w.emitted('cancel')).toHaveLength(2)
  })

  describe('unsaved changes', () => {
    const dialog = (w: VueWrapper) => w.find('.confirm-dialog')

    it.each([
      ['the title', (w: VueWrapper) => w.find('.note-form__title-input').setValue('新标题')],
      ['the content', (w: VueWrapper) => w.find('.editor-stub').setValue('# 内容\n多一行')],
      ['a tag removed', (w: VueWrapper) => w.find('.note-form__tag-remove').trigger('click')],
      ['a tag added', (w: VueWrapper) => w.find('.note-form__tag--offered').trigger('click')],
    ])('× asks before dropping %s; 取消 drops it at once', async (_, change) => {
      const w = await open({ note: NOTE, availableTags: ['工作', '生活'] })
      await change(w)
      await w.find('.note-form__close').trigger('click')
      expect(w.emitted('cancel')).toBeUndefined()
      expect(dialog(w).text()).toContain('未保存的修改')

      await w.find('.confirm-dialog__cancel').trigger('click')
      expect(dialog(w).exists()).toBe(false)
      expect(w.emitted('cancel')).toBeUndefined()

      await w.find('.note-form__close').trigger('click')
      await w.find('.confirm-dialog__confirm').trigger('click')
      expect(w.emitted('cancel')).toHaveLength(1)

      await w.find('.note-form__cancel').trigger('click')
      expect(w.emitted('cancel')).toHaveLength(2)
    })

    it('Escape asks like ×; Escape in the question answers "取消" and keeps the form', async () => {
      const w = await open({ note: NOTE })
      const title = w.find('.note-form__title-input')
      await title.setValue('新标题')
      expect(document.activeElement).toBe(title.element)
      await title.trigger('keydown', { key: 'Escape' })
      expect(dialog(w).exists()).toBe(true)
      // The question has the keyboard: focus in it, Tab wraps inside it.
      const question = w.find('.confirm-dialog__panel').element
      expect(question.contains(document.activeElement)).toBe(true)
      ;(w.find('.confirm-dialog__confirm').element as HTMLElement).focus()
      document.activeElement!.dispatchEvent(
        new KeyboardEvent('keydown', { key: 'Tab', bubbles: true, cancelable: true }),
      )
      expect(document.activeElement).toBe(w.find('.confirm-dialog__cancel').element)
      await w.find('.confirm-dialog__cancel').trigger('keydown', { key: 'Escape' })
      expect(dialog(w).exists()).toBe(false)
      expect(w.emitted('cancel')).toBeUndefined()
      expect((title.element as HTMLInputElement).value).toBe('新标题')
      // Back in the form, where the caret was.
      expect(document.activeElement).toBe(title.element)

      await title.trigger('keydown', { key: 'Escape' })
      await w.find('.confirm-dialog__confirm').trigger('click')
      expect(w.emitted('cancel')).toHaveLength(1)
    })

    it('Ctrl+S saves what is entered, from any field; a blank title is refused as with "保存"', async () => {
      const w = await open({ note: NOTE })
      await w.find('.editor-stub').setValue('新内容')
      await w.find('.editor-stub').trigger('keydown', { key: 's', code: 'KeyS', ctrlKey: true })
      expect(w.emitted('submit')).toEqual([
        [{ title: '旧标题', content: '新内容', tags: ['工作'] }],
      ])

      await w.find('.note-form__title-input').setValue('  ')
      await w.find('.note-form__title-input').trigger('keydown', { key: 's', ctrlKey: true })
      expect(w.emitted('submit')).toHaveLength(1)
      await flushPromises()
      expect(notices.shown()?.message).toBe('标题不能为空')
    })

    it('× closes at once when everything is as it was', async () => {
      const w = await open({ note: NOTE })
      await w.find('.note-form__title-input').setValue('别的')
      await w.find('.note-form__title-input').setValue('旧标题')
      await w.find('.note-form__close').trigger('click')
      expect(w.emitted('cancel')).toHaveLength(1)
      expect(dialog(w).exists()).toBe(false)
    })

    it('leaving the page asks first, and goes only when the user agrees', async () => {
      const router = createRouter({
        history: createMemoryHistory(),
        routes: [
          {
            path: '/notes',
            component: defineComponent(() => () => h(NoteForm, { note: NOTE, availableTags: [] })),
          },
          { path: '/todo', component: defineComponent(() => () => h('p', '待办')) },
        ],
      })
      await router.push('/notes')
      const w = mount(RouterView, { global: { plugins: [router] }, attachTo: document.body })
      await flushPromises()

      // Untouched: leaves without a word.
      await router.push('/todo')
      expect(router.currentRoute.value.path).toBe('/todo')
      await router.push('/notes')
      await flushPromises()

      await w.find('.note-form__title-input').setValue('改了')
      await router.push('/todo')
      await flushPromises()
      expect(router.currentRoute.value.path).toBe('/notes')
      await w.find('.confirm-dialog__cancel').trigger('click')
      await flushPromises()
      expect(router.currentRoute.value.path).toBe('/notes')
      expect((w.find('.note-form__title-input').element as HTMLInputElement).value).toBe('改了')

      await router.push('/todo')
      await flushPromises()
      await w.find('.confirm-dialog__confirm').trigger('click')
      await flushPromises()
      expect(router.currentRoute.value.path).toBe('/todo')
      expect(w.find('.note-form').exists()).toBe(false)
    })
  })
})
