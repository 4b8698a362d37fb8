import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createMemoryHistory, createRouter, type Router } from 'vue-router'
import { nextTick } from 'vue'
import type { Note } from '../store/types'
import type { TodoRecord, TodoTask } from '../todo/types'

// Saturday 14 June 2025, one second before midnight.
const LAST_SECOND = new Date(2025, 5, 14, 23, 59, 59)

function task(id: string, content: string, completed: boolean): TodoTask {
  return { id, content, completed }
}

const DAILY: TodoRecord = {
  id: '1',
  title: '每日',
  datetime: '08:00:00',
  type: 'day',
  tasks: [task('t1', '晨跑', true), task('t2', '读书', false), task('t3', '背单词', false)],
  icon: '⭐',
  bgColor: '#FFD6E7',
}
const SUNDAYS: TodoRecord = {
  id: '2',
  title: '周日',
  datetime: '07:00:00',
  type: 'week',
  dayOfWeek: 0,
  tasks: [task('s1', '打扫', false)],
  icon: '📌',
  bgColor: '#B5EAD7',
}
const STORED = [DAILY, SUNDAYS, 42]

function note(id: string, title: string, content = ''): Note {
  return { id, createdAt: 0, updatedAt: 0, title, content, tags: [] }
}

let wrapper: VueWrapper | undefined
let router: Router

/** A fresh page over fresh store and storage modules, as when the app opens it. */
async function openPage(notes: Note[] = [], renders?: Map<string, number>) {
  vi.resetModules()
  const { AppStore } = await import('../store/AppStore')
  AppStore.state.notes = notes
  const { default: DashboardPage } = await import('./DashboardPage.vue')
  const blank = { render: () => null }
  router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/', component: DashboardPage },
      { path: '/notes', component: blank },
      { path: '/todo', component: blank },
      { path: '/plans', component: blank },
    ],
  })
  await router.push('/')
  // Counts each component's renders after the first, by component name.
  const counting = renders && {
    updated(this: { $options: { __name?: string } }) {
      const name = this.$options.__name ?? '?'
      renders.set(name, (renders.get(name) ?? 0) + 1)
    },
  }
  wrapper = mount(DashboardPage, {
    global: { plugins: [router], mixins: counting ? [counting] : [] },
    attachTo: document.body,
  })
  return { w: wrapper, AppStore }
}

function storedTodos(): unknown {
  const text = localStorage.getItem('todoList')
  return text === null ? null : JSON.parse(text)
}

const clockText = (w: VueWrapper) =>
  `${w.find('.dashboard-clock__time').text()} ${w.find('.dashboard-clock__date').text()}`

beforeEach(() => {
  localStorage.clear()
  vi.useFakeTimers()
  vi.setSystemTime(LAST_SECOND)
})

afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe('a busy day', () => {
  it('draws the first cards, counts them all, and leads to the rest on the todo page', async () => {
    const many = Array.from({ length: 30 }, (_, i) => ({
      ...DAILY,
      id: `d${i}`,
      datetime: `${String(i % 24).padStart(2, '0')}:00:00`,
      tasks: [task(`d${i}t`, '事', i < 3)],
    }))
    localStorage.setItem('todoList', JSON.stringify(many))
    const { w } = await openPage()
    const drawn = w.findAll('.todo-card').map((c) => c.attributes('data-id'))
    expect(drawn).toHaveLength(12)
    expect(drawn.slice(0, 2)).toEqual(['d0', 'd24'])
    expect(w.find('.today__summary').text()).toBe('今日任务完成情况：3/30 (10%)')
    expect(w.find('.today__more-count').text()).toBe('还有 18 项今日待办')
    const link = w.find('.today__more-link')
    expect(link.text()).toBe('查看全部')
    expect(link.attributes('href')).toBe('/todo?date=2025-06-14')
  }, 30_000)
})

describe('clock', () => {
  it('shows the time at once, ticks across midnight and stops with the page', async () => {
    localStorage.setItem('todoList', JSON.stringify(STORED))
    const { w } = await openPage()
    expect(clockText(w)).toBe('23:59:59 2025-06-14 星期六')
    expect(w.findAll('.todo-card').map((c) => c.attributes('data-id'))).toEqual(['1'])

    await vi.advanceTimersByTimeAsync(1000)
    expect(clockText(w)).toBe('00:00:00 2025-06-15 星期日')
    // The Sunday card joins the agenda with the new day, in time order.
    expect(w.findAll('.todo-card').map((c) => c.attributes('data-id'))).toEqual(['2', '1'])

    await vi.advanceTimersByTimeAsync(1000)
    expect(clockText(w)).toBe('00:00:01 2025-06-15 星期日')

    w.unmount()
    wrapper = undefined
    // Only a repeating timer would still be waiting after this.
    await vi.advanceTimersByTimeAsync(10000)
    expect(vi.getTimerCount()).toBe(0)
  })

  it('a tick renders the clock alone, not the page, the search or the agenda', async () => {
    localStorage.setItem('todoList', JSON.stringify(STORED))
    vi.setSystemTime(new Date(2025, 5, 14, 10, 0, 0))
    const renders = new Map<string, number>()
    await openPage([], renders)
    await flushPromises()
    renders.clear()
    await vi.advanceTimersByTimeAsync(10_000)
    expect(Object.fromEntries(renders)).toEqual({ DashboardClock: 10 })
  })

  it('sleeps while the window is hidden and reads the time again when shown', async () => {
    const { w } = await openPage()
    let hidden = false
    vi.spyOn(document, 'hidden', 'get').mockImplementation(() => hidden)
    hidden = true
    document.dispatchEvent(new Event('visibilitychange'))
    await vi.advanceTimersByTimeAsync(5000)
    expect(clockText(w)).toBe('23:59:59 2025-06-14 星期六')

    vi.setSystemTime(new Date(2025, 5, 15, 8, 30, 15, 400))
    hidden = false
    document.dispatchEvent(new Event('visibilitychange'))
    await nextTick()
    expect(clockText(w)).toBe('08:30:15 2025-06-15 星期日')
    // The next tick lands on the turn of the second, not 1000 ms later.
    await vi.advanceTimersByTimeAsync(600)
    expect(clockText(w)).toBe('08:30:16 2025-06-15 星期日')
  })

  it.each([
    ['the stored background', 'rgb(1, 2, 3)', 'rgb(1, 2, 3)'],
    ['the default gradient for an empty one', '', 'linear-gradient'],
  ])('draws on %s, following the setting live', async (_, setting, expected) => {
    const { w, AppStore } = await openPage()
    AppStore.updateSystemSettings({ clockBackground: setting })
    await flushPromises()
    expect(w.find('.dashboard-clock').attributes('style')).toContain(expected)
  })
})

describe("today's agenda", () => {
  it("counts and shows only the ticks of today's occurrence", async () => {
    const yesterday = { ...DAILY, occurrenceDate: '2025-06-13' }
    localStorage.setItem('todoList', JSON.stringify([yesterday]))
    const { w } = await openPage()
    expect(w.find('.today__summary').text()).toBe('今日任务完成情况：0/3 (0%)')
    await w.find('[data-task-id="t2"] .todo-card__task-text').trigger('click')
    expect(storedTodos()).toEqual([
      {
        ...DAILY,
        tasks: [task('t1', '晨跑', false), task('t2', '读书', true), DAILY.tasks[2]],
        occurrenceDate: '2025-06-14',
      },
    ])
  })

  it('shows the summary and read-only cards; ticking writes the whole list and names the task', async () => {
    // Midday, so the day's occurrence lasts the whole test.
    vi.setSystemTime(new Date(2025, 5, 14, 12, 0, 0))
    localStorage.setItem('todoList', JSON.stringify(STORED))
    const { TodoReminderChecker } = await import('../todo/TodoReminderChecker')
    const reset = vi.spyOn(TodoReminderChecker.prototype, 'resetCheckedTodos')
    const { w } = await openPage()
    expect(w.find('.today__summary').text()).toBe('今日任务完成情况：1/3 (33%)')
    expect(w.find('.today__bar-fill').attributes('style')).toContain('width: 33%')
    expect(w.find('.todo-card__delete').exists()).toBe(false)
    expect(localStorage.getItem('todoList')).toBe(JSON.stringify(STORED))

    await w.find('[data-task-id="t2"] .todo-card__task-text').trigger('click')
    // The ticks are written with the date of the occurrence they belong to.
    expect(storedTodos()).toEqual([
      {
        ...DAILY,
        tasks: [DAILY.tasks[0], task('t2', '读书', true), DAILY.tasks[2]],
        occurrenceDate: '2025-06-14',
      },
      SUNDAYS,
      42,
    ])
    expect(w.find('.today__summary').text()).toBe('今日任务完成情况：2/3 (67%)')
    expect(w.find('.dashboard__feedback').text().replace(/\s+/g, ' ')).toBe('✓ 任务"读书"已完成！')

    await vi.advanceTimersByTimeAsync(1999)
    expect(w.find('.dashboard__feedback').exists()).toBe(true)
    await vi.advanceTimersByTimeAsync(1)
    expect(w.find('.dashboard__feedback').exists()).toBe(false)

    // Unticking is saved too, without a message.
    await w.find('[data-task-id="t1"] .todo-card__task-check').setValue(false)
    expect((storedTodos() as TodoRecord[])[0].tasks.map((t) => t.completed)).toEqual([
      false,
      true,
      false,
    ])
    expect(w.find('.dashboard__feedback').exists()).toBe(false)
    expect(reset).not.toHaveBeenCalled()
  })

  it('a second message gets its own full 2000 ms', async () => {
    localStorage.setItem('todoList', JSON.stringify(STORED))
    const { w } = await openPage()
    await w.find('[data-task-id="t2"] .todo-card__task-text').trigger('click')
    await vi.advanceTimersByTimeAsync(1500)
    await w.find('[data-task-id="t3"] .todo-card__task-text').trigger('click')
    await vi.advanceTimersByTimeAsync(1500)
    expect(w.find('.dashboard__feedback').text()).toContain('任务"背单词"已完成！')
    await vi.advanceTimersByTimeAsync(500)
    expect(w.find('.dashboard__feedback').exists()).toBe(false)
  })

  it.each([
    ['nothing stored', null],
    ['an empty list', '[]'],
    ['no card due today', JSON.stringify([SUNDAYS])],
  ])('shows the empty state for %s', async (_, text) => {
    if (text !== null) localStorage.setItem('todoList', text)
    const { w } = await openPage()
    expect(w.find('.today__empty-text').text()).toBe('今天暂无待办事项')
    expect(w.find('.today__add').attributes('href')).toBe('/todo')
    expect(w.find('.today__all').attributes('href')).toBe('/todo')
    expect(w.find('.today__summary').exists()).toBe(false)
    expect(localStorage.getItem('todoList')).toBe(text)
  })

  it('cards without tasks give 0/0 and an empty bar, and the grid is still shown', async () => {
    localStorage.setItem('todoList', JSON.stringify([{ ...DAILY, tasks: [] }]))
    const { w } = await openPage()
    expect(w.find('.today__summary').text()).toBe('今日任务完成情况：0/0 (0%)')
    expect(w.find('.today__bar-fill').attributes('style')).toContain('width: 0%')
    expect(w.findAll('.todo-card')).toHaveLength(1)
  })

  it.each([
    ['text that is no JSON', '[{"id":"1",'],
    ['JSON that is no list', '{"id":"1"}'],
  ])('keeps %s: empty state, search and clock work, nothing written', async (_, text) => {
    localStorage.setItem('todoList', text)
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    const { w } = await openPage([note('n1', '周报')])
    expect(w.find('.today__empty-text').exists()).toBe(true)
    expect(error).toHaveBeenCalledWith('Failed to parse todo list:', expect.anything())
    await vi.advanceTimersByTimeAsync(1000)
    expect(clockText(w)).toContain('00:00:00')
    await w.find('.note-search__input').setValue('周')
    expect(w.findAll('.note-search__result')).toHaveLength(1)
    expect(localStorage.getItem('todoList')).toBe(text)
    expect(Object.keys(localStorage).sort()).toEqual(['todoList'])
  })
})

describe('search', () => {
  const NOTES = [
    note('n1', '项目计划', 'x'.repeat(51)),
    note('n2', '周报', '# 进度\n\n**项目**进度见[设计文档](https://example.com/doc)'),
    ...Array.from({ length: 5 }, (_, i) => note(`m${i}`, `项目 ${i}`)),
  ]
  const CARD = { ...DAILY, id: 'c1', title: '报销单', tasks: [task('r1', '整理项目票据', false)] }
  const PLAN = { id: 7, name: '年度', items: [{ id: 1, name: '项目复盘', completed: false }] }

  function seedCardsAndPlans(): void {
    localStorage.setItem('todoList', JSON.stringify([CARD]))
    localStorage.setItem('plans', JSON.stringify([PLAN]))
  }

  const shown = (w: VueWrapper) =>
    w.findAll('.note-search__group').map((group) => ({
      kind: group.attributes('data-kind'),
      name: group.find('.note-search__group-name').text(),
      ids: group.findAll('.note-search__result').map((row) => row.attributes('data-id')),
    }))

  it('drops down cards, plans and notes by kind with the match marked, or a no-match text', async () => {
    seedCardsAndPlans()
    const { w } = await openPage(NOTES)
    const input = w.find('.note-search__input')
    expect(input.attributes('placeholder')).toBe('搜索待办、计划和笔记...')
    expect(w.find('.note-search__more').attributes('title')).toBe('前往笔记页面')

    await input.setValue('   ')
    expect(w.find('.note-search__dropdown').exists()).toBe(false)

    await input.setValue('项目')
    expect(shown(w)).toEqual([
      { kind: 'card', name: '待办', ids: ['c1'] },
      { kind: 'plan', name: '计划', ids: ['7'] },
      // Titles starting with the text first, at most five.
      { kind: 'note', name: '笔记', ids: ['n1', 'm0', 'm1', 'm2', 'm3'] },
    ])
    const marks = w.findAll('mark').map((mark) => mark.text())
    expect(marks.every((mark) => mark === '项目')).toBe(true)
    const card = w.find('.note-search__result[data-id="c1"]')
    expect(card.find('.note-search__title').text()).toBe('报销单')
    expect(card.find('.note-search__excerpt').text()).toBe('整理项目票据')
    // A title match shows the start of the text under it.
    expect(w.find('[data-id="n1"] .note-search__excerpt').text()).toBe(`${'x'.repeat(50)}...`)
    expect(w.find('.note-search__all').text()).toBe('查看更多结果...')

    // A match in a note's text shows text, not Markdown.
    await input.setValue('进度见')
    const excerpt = w.find('[data-id="n2"] .note-search__excerpt').text()
    expect(excerpt).toBe('进度 项目进度见设计文档')
    expect(w.find('[data-id="n2"] mark').text()).toBe('进度见')

    await input.setValue('没有这个')
    expect(w.find('.note-search__none').text()).toBe('未找到匹配的内容')
    expect(w.find('.note-search__all').exists()).toBe(false)

    // Escape and a press outside put the drop-down away; focus brings it back.
    await input.trigger('keydown', { key: 'Escape' })
    expect(w.find('.note-search__dropdown').exists()).toBe(false)
    await input.trigger('focus')
    expect(w.find('.note-search__dropdown').exists()).toBe(true)
    document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }))
    await flushPromises()
    expect(w.find('.note-search__dropdown').exists()).toBe(false)
  })

  it.each([
    ['a card', '报销', '.note-search__result[data-id="c1"]', '/todo?card=c1'],
    ['a plan', '复盘', '.note-search__result[data-id="7"]', '/plans?plan=7'],
    [
      'a note',
      '周报',
      '.note-search__result[data-id="n2"]',
      '/notes?q=%E5%91%A8%E6%8A%A5&noteId=n2&view=1',
    ],
    ['the last row', '周报', '.note-search__all', '/notes?q=%E5%91%A8%E6%8A%A5'],
    ['the more button', '周报 ', '.note-search__more', '/notes?q=%E5%91%A8%E6%8A%A5+'],
    ['the more button, blank text', '  ', '.note-search__more', '/notes'],
  ])('%s: opens where it lives and clears the search', async (_, text, target, url) => {
    seedCardsAndPlans()
    const { w } = await openPage(NOTES)
    await w.find('.note-search__input').setValue(text)
    await w.find(target).trigger('click')
    await flushPromises()
    expect(router.currentRoute.value.fullPath).toBe(url)
    expect((w.find('.note-search__input').element as HTMLInputElement).value).toBe('')
    expect(w.find('.note-search__dropdown').exists()).toBe(false)
  })

  it('Enter opens the marked hit (arrows move the mark), not while an input method is composing', async () => {
    seedCardsAndPlans()
    const { w } = await openPage(NOTES)
    const input = w.find('.note-search__input')
    await input.setValue('项目')
    await input.trigger('keydown', { key: 'Enter', isComposing: true })
    await flushPromises()
    expect(router.currentRoute.value.path).toBe('/')
    const active = () => w.find('.note-search__result--active').attributes('data-id')
    expect(active()).toBe('c1')
    await input.trigger('keydown', { key: 'ArrowDown' })
    expect(active()).toBe('7')
    await input.trigger('keydown', { key: 'ArrowUp' })
    await input.trigger('keydown', { key: 'ArrowUp' })
    expect(active()).toBe('m3')
    await input.trigger('keydown', { key: 'ArrowDown' })
    await input.trigger('keydown', { key: 'ArrowDown' })
    await input.trigger('keydown', { key: 'Enter' })
    await flushPromises()
    expect(router.currentRoute.value.fullPath).toBe('/plans?plan=7')
  })

  it('Enter with nothing found searches on the notes page', async () => {
    const { w } = await openPage(NOTES)
    const input = w.find('.note-search__input')
    await input.setValue('没有这个')
    await input.trigger('keydown', { key: 'Enter' })
    await flushPromises()
    expect(router.currentRoute.value.fullPath).toBe(`/notes?q=${encodeURIComponent('没有这个')}`)
  })

  it('finds a card changed after the first search', async () => {
    seedCardsAndPlans()
    const { w } = await openPage(NOTES)
    const input = w.find('.note-search__input')
    await input.setValue('报销')
    expect(w.findAll('.note-search__result').map((row) => row.attributes('data-id'))).toEqual([
      'c1',
    ])
    const { documents } = await import('../store/documents')
    await documents.todoList.save([{ ...CARD, id: 'c2', title: '差旅报销' }])
    await input.setValue('报')
    await input.setValue('报销')
    expect(w.findAll('.note-search__result').map((row) => row.attributes('data-id'))).toEqual([
      'c2',
    ])
  })
})
