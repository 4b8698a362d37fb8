import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { AppStore, rebuildTagIndex } from '../store/AppStore'
import type { Note } from '../store/types'
import NotesPage from './NotesPage.vue'

// Only bounds a hang: lazy modules load slowly on a busy machine.
const WAIT = { timeout: 30_000, interval: 20 }

// Loaded through async components, which unwrap `default` of ES modules.
vi.mock('./NoteMarkdownPreview.vue', () => ({
  __esModule: true,
  default: defineComponent({
    props: { text: { type: String, required: true } },
    setup: (props) => () => h('div', { class: 'preview-stub' }, props.text),
  }),
}))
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

function note(id: string, minute: number, fields: Partial<Note> = {}): Note {
  const createdAt = new Date(2025, 5, 15, 9, minute).getTime()
  return {
    id,
    createdAt,
    updatedAt: createdAt,
    title: id,
    content: `${id} 内容`,
    tags: [],
    ...fields,
  }
}

const NOTES = [
  note('first', 1, { title: 'Vue 入门', tags: ['前端'] }),
  note('second', 2, { title: '购物', content: '牛奶  鸡蛋', tags: ['生活', '前端'] }),
  note('third', 3, { title: '随想' }),
]

function seed(notes: Note[]): void {
  AppStore.state.notes = notes.map((n) => ({ ...n, tags: [...n.tags] }))
  AppStore.state.availableTags = rebuildTagIndex(notes)
}

async function openPage(url = '/notes'): Promise<VueWrapper> {
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/notes', name: 'notes', component: NotesPage }],
  })
  await router.push(url)
  await router.isReady()
  const wrapper = mount(NotesPage, { global: { plugins: [router] }, attachTo: document.body })
  await flushPromises()
  return wrapper
}

/** Waits for an overlay: the form and the viewer load on first use. */
async function shown(w: VueWrapper, selector: string): Promise<void> {
  await vi.waitFor(() => {
    if (!w.find(selector).exists()) throw new Error(`${selector} not shown`)
  }, WAIT)
}

const titles = (w: VueWrapper) => w.findAll('.note-item__title').map((t) => t.text())
const chips = (w: VueWrapper) => w.findAll('.notes-page__chip')
const selectedChip = (w: VueWrapper) => w.find('.notes-page__chip--selected').text()

beforeEach(() => {
  localStorage.clear()
  seed(NOTES)
  AppStore.state.notesSortOrder = 'desc'
  AppStore.state.notesGroupByTag = false
  Element.prototype.scrollIntoView = vi.fn()
})

afterEach(() => {
  vi.useRealTimers()
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

describe('NotesPage list', () => {
  it('lists newest first and toggles to oldest first, naming the order in force', async () => {
    const w = await openPage()
    expect(titles(w)).toEqual(['随想', '购物', 'Vue 入门'])
    expect(w.find('.notes-page__sort').text()).toContain('时间倒序')
    await w.find('.notes-page__sort').trigger('click')
    expect(titles(w)).toEqual(['Vue 入门', '购物', '随想'])
    expect(w.find('.notes-page__sort').text()).toContain('时间正序')
    expect(w.find('.note-item__time').text()).toBe('2025/06/15 09:01')
  })

  it.each([
    ['vue', ['Vue 入门']],
    ['  ', ['购物']],
    ['内容', ['随想', 'Vue 入门']],
  ])('search %j shows %j', async (text, expected) => {
    const w = await openPage()
    await w.find('.notes-page__search').setValue(text)
    expect(titles(w)).toEqual(expected)
  })

  it('filters by one tag chip; the selected chip stays selected; 全部 clears', async () => {
    const w = await openPage()
    expect(chips(w).map((c) => c.text())).toEqual(['全部', '前端', '生活'])
    expect(selectedChip(w)).toBe('全部')
    await chips(w)[2].trigger('click')
    expect(titles(w)).toEqual(['购物'])
    await chips(w)[2].trigger('click')
    expect(selectedChip(w)).toBe('生活')
    await chips(w)[0].trigger('click')
    expect(titles(w)).toHaveLength(3)
  })

  it('groups under 未分类 first and every tag of a note; the toggle is named after its effect', async () => {
    const w = await openPage()
    await w.find('.notes-page__group').trigger('click')
    expect(w.find('.notes-page__group').text()).toContain('取消分组')
    expect(w.findAll('.notes-page__group-heading').map((g) => g.text())).toEqual([
      '未分类',
      '前端',
      '生活',
    ])
    expect(titles(w)).toEqual(['随想', '购物', 'Vue 入门', '购物'])
  })

  it('is one list of notes to screen readers, or one list per group, each named and each note in its place', async () => {
    const w = await openPage()
    const lists = () =>
      w
        .findAll('.notes-page__grid [role="list"]')
        .map((list) => [
          list.attributes('aria-label'),
          list
            .findAll('[role="listitem"]')
            .map((item) => [
              item.find('.note-item__title').text(),
              `${item.attributes('aria-posinset')}/${item.attributes('aria-setsize')}`,
            ]),
        ])
    expect(lists()).toEqual([
      [
        '笔记列表',
        [
          ['随想', '1/3'],
          ['购物', '2/3'],
          ['Vue 入门', '3/3'],
        ],
      ],
    ])
    await w.find('.notes-page__group').trigger('click')
    expect(lists()).toEqual([
      ['未分类的笔记', [['随想', '1/1']]],
      [
        '前端的笔记',
        [
          ['购物', '1/2'],
          ['Vue 入门', '2/2'],
        ],
      ],
      ['生活的笔记', [['购物', '1/1']]],
    ])
  })

  it.each([
    ['no notes at all', [], null, false, '暂无笔记，点击"新建笔记"按钮创建第一条笔记'],
    ['no notes, grouped', [], null, true, '暂无笔记，点击"新建笔记"按钮创建第一条笔记'],
    [
      'a search that matches nothing',
      NOTES,
      null,
      false,
      '暂无笔记，点击"新建笔记"按钮创建第一条笔记',
    ],
    ['with a tag selected', NOTES, 1, false, '没有包含标签"前端"的笔记'],
    ['with a tag selected, grouped', NOTES, 1, true, '暂无笔记，点击"新建笔记"按钮创建第一条笔记'],
  ])('empty text: %s', async (_, notes, chip, grouped, text) => {
    seed(notes)
    AppStore.state.notesGroupByTag = grouped
    const w = await openPage()
    if (chip !== null) await chips(w)[chip].trigger('click')
    await w.find('.notes-page__search').setValue('不存在的内容')
    expect(w.find('.notes-page__empty').text()).toBe(text)
    expect(w.findAll('.note-item')).toHaveLength(0)
  })
})

describe('NotesPage actions', () => {
  it('deletes only after the blocking question is answered OK, closing the viewer of that note', async () => {
    const confirm = vi.fn().mockReturnValueOnce(false).mockReturnValueOnce(true)
    window.confirm = confirm
    const w = await openPage()
    await w.find('[data-note-id="second"] .note-item__delete').trigger('click')
    expect(confirm).toHaveBeenCalledWith('确定要删除这条笔记吗？')
    expect(AppStore.state.notes).toHaveLength(3)
    expect(w.find('.note-detail').exists()).toBe(false)

    await w.find('[data-note-id="second"]').trigger('click')
    await shown(w, '.note-detail__title')
    expect(w.find('.note-detail__title').text()).toBe('购物')
    // The viewer covers the list; delete the viewed note as a card would.
    w.findComponent({ name: 'NoteItem' }).vm.$emit('delete', 'second')
    await flushPromises()
    expect(w.find('.note-detail').exists()).toBe(false)
    expect(AppStore.state.notes.map((n) => n.id)).toEqual(['first', 'third'])
    expect(AppStore.state.availableTags).toEqual(['前端'])
    expect(JSON.parse(localStorage.getItem('notes')!).map((n: Note) => n.id)).toEqual([
      'first',
      'third',
    ])
  })

  it('creates a note through the form and shows its new tag as a chip', async () => {
    const w = await openPage()
    await w.find('.notes-page__new').trigger('click')
    await shown(w, '.editor-stub')
    expect(w.find('.note-form__heading').text()).toBe('新建笔记')
    await w.find('.note-form__title-input').setValue('新的')
    await w.find('.editor-stub').setValue('**正文**')
    await w.find('.note-form__tag-input').setValue('新标签')
    await w.find('.note-form__tag-add').trigger('click')
    await w.find('.note-form__save').trigger('click')
    await flushPromises()
    expect(w.find('.note-form').exists()).toBe(false)
    const added = AppStore.state.notes.at(-1)!
    expect([added.title, added.content, added.tags]).toEqual(['新的', '**正文**', ['新标签']])
    expect(chips(w).map((c) => c.text())).toEqual(['全部', '前端', '生活', '新标签'])
    expect(titles(w)[0]).toBe('新的')
  })

  it('edits from the viewer: the viewer closes and the form saves into the same note', async () => {
    const w = await openPage()
    await w.find('[data-note-id="first"]').trigger('click')
    await shown(w, '.note-detail__edit')
    await w.find('.note-detail__edit').trigger('click')
    await shown(w, '.editor-stub')
    expect(w.find('.note-detail').exists()).toBe(false)
    expect(w.find('.note-form__heading').text()).toBe('编辑笔记')
    await w.find('.note-form__title-input').setValue('Vue 进阶')
    await w.find('.note-form__save').trigger('click')
    await flushPromises()
    expect(AppStore.state.notes.map((n) => n.title)).toEqual(['Vue 进阶', '购物', '随想'])
    expect(AppStore.state.notes[0].id).toBe('first')
  })

  it('cancelling the form changes nothing', async () => {
    const w = await openPage()
    await w.find('[data-note-id="third"] .note-item__edit').trigger('click')
    await shown(w, '.editor-stub')
    await w.find('.note-form__title-input').setValue('改了')
    await w.find('.note-form__cancel').trigger('click')
    await flushPromises()
    expect(w.find('.note-form').exists()).toBe(false)
    expect(AppStore.state.notes[2].title).toBe('随想')
    expect(localStorage.getItem('notes')).toBeNull()
  })
})

describe('NotesPage hand-over from the dashboard', () => {
  it('fills the search box, then after 100 ms scrolls to and highlights the note for 3000 ms', async () => {
    vi.useFakeTimers()
    const w = await openPage('/notes?q=%E5%86%85%E5%AE%B9&noteId=first')
    expect((w.find('.notes-page__search').element as HTMLInputElement).value).toBe('内容')
    expect(titles(w)).toEqual(['随想', 'Vue 入门'])
    expect(w.find('.note-item--highlighted').exists()).toBe(false)
    await vi.advanceTimersByTimeAsync(100)
    expect(w.find('.note-item--highlighted').attributes('data-note-id')).toBe('first')
    expect(Element.prototype.scrollIntoView).toHaveBeenCalledWith({
      behavior: 'smooth',
      block: 'center',
    })
    await vi.advanceTimersByTimeAsync(2999)
    expect(w.find('.note-item--highlighted').exists()).toBe(true)
    await vi.advanceTimersByTimeAsync(1)
    expect(w.find('.note-item--highlighted').exists()).toBe(false)
  })

  it('highlights only the first card of a note listed in several groups', async () => {
    vi.useFakeTimers()
    AppStore.state.notesGroupByTag = true
    const w = await openPage('/notes?noteId=second')
    await vi.advanceTimersByTimeAsync(100)
    const cards = w.findAll('[data-note-id="second"]')
    expect(cards.map((c) => c.classes().includes('note-item--highlighted'))).toEqual([true, false])
  })

  it('opens the viewer of a note the search names while the page is shown', async () => {
    const router = createRouter({
      history: createMemoryHistory(),
      routes: [{ path: '/notes', name: 'notes', component: NotesPage }],
    })
    await router.push('/notes')
    await router.isReady()
    const w = mount(NotesPage, { global: { plugins: [router] }, attachTo: document.body })
    await flushPromises()
    expect(w.find('.note-detail').exists()).toBe(false)
    await router.push('/notes?noteId=second&view=1')
    await shown(w, '.note-detail__title')
    const second = AppStore.state.notes.find((note) => note.id === 'second')
    expect(w.find('.note-detail__title').text()).toBe(second?.title)
    w.unmount()
  })

  it.each([
    ['a note filtered out by the search', '/notes?q=%E8%B4%AD%E7%89%A9&noteId=first'],
    ['a note that does not exist', '/notes?noteId=gone'],
    ['an empty search text', '/notes?q=&noteId=gone'],
  ])('ignores %s', async (_, url) => {
    vi.useFakeTimers()
    const w = await openPage(url)
    await vi.advanceTimersByTimeAsync(200)
    expect(w.find('.note-item--highlighted').exists()).toBe(false)
    expect(Element.prototype.scrollIntoView).not.toHaveBeenCalled()
  })
})
