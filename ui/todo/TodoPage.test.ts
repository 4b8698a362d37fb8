import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type DOMWrapper, type VueWrapper } from '@vue/test-utils'
import { reactive } from 'vue'
import { routeLocationKey } from 'vue-router'
import TodoPage from './TodoPage.vue'
import TodoDialog from './TodoDialog.vue'
import { TodoReminderChecker } from './TodoReminderChecker'
import { AudioManager } from './AudioManager'
import type { TodoRecord } from './types'

function card(
  id: string,
  type: TodoRecord['type'],
  datetime: string,
  extra: Partial<TodoRecord> = {},
): TodoRecord {
  return {
    id,
    title: `卡${id}`,
    datetime,
    type,
    tasks: [{ id: `${id}-t`, content: '事', completed: false }],
    icon: '⭐',
    bgColor: '#FFD6E7',
    ...extra,
  }
}

function stored(): TodoRecord[] {
  return JSON.parse(localStorage.getItem('todoList') ?? 'null') as TodoRecord[]
}

const storedIds = () => stored().map((c) => c.id)

describe('TodoPage', () => {
  let wrapper: VueWrapper
  let reset: ReturnType<typeof vi.spyOn>

  function open(value?: unknown): VueWrapper {
    if (value !== undefined) {
      localStorage.setItem('todoList', typeof value === 'string' ? value : JSON.stringify(value))
    }
    wrapper = mount(TodoPage, { attachTo: document.body })
    return wrapper
  }

  beforeEach(() => {
    localStorage.clear()
    vi.spyOn(AudioManager.getInstance(), 'preloadAudio').mockReturnValue(new Audio())
    reset = vi.spyOn(TodoReminderChecker.getInstance(), 'resetCheckedTodos')
    vi.spyOn(console, 'error').mockImplementation(() => undefined)
    vi.spyOn(console, 'log').mockImplementation(() => undefined)
  })

  afterEach(() => {
    wrapper?.unmount()
    vi.restoreAllMocks()
  })

  it('shows both empty states and writes nothing without a todoList', () => {
    open()
    expect(wrapper.find('.todo-list__recurring-row .todo-list__empty').text()).toBe('暂无待办')
    expect(wrapper.find('.todo-list__empty--dated').text()).toBe(
      '暂无待办事项，点击右上角"新增待办"添加',
    )
    expect(localStorage.getItem('todoList')).toBeNull()
    expect(reset).not.toHaveBeenCalled()
  })

  async function createCard(title: string): Promise<void> {
    await wrapper.find('.todo-list__add').trigger('click')
    await wrapper.find('.todo-dialog__title-input').setValue(title)
    await wrapper.find('.todo-dialog__confirm').trigger('click')
  }

  it('orders earliest first on opening, recurring cards after in stored order, and writes that order with the first change only', async () => {
    open([
      card('w', 'week', '08:00:00', { dayOfWeek: 1 }),
      card('late', 'normal', '2025-03-02 08:00:00'),
      card('d', 'day', '07:00:00'),
      card('early', 'normal', '2025-03-01 09:00:00'),
    ])
    expect(storedIds()).toEqual(['w', 'late', 'd', 'early'])
    expect(reset).not.toHaveBeenCalled()
    await createCard('新卡')
    expect(storedIds().slice(1)).toEqual(['early', 'late', 'w', 'd'])
    expect(localStorage.getItem('todoList')).not.toMatch(/\n|": /)
    expect(reset).toHaveBeenCalledTimes(1)
  })

  it.each([
    ['unreadable text', '[{"id":'],
    ['a value that is no list', '{"id":"1"}'],
  ])('shows no cards for %s and keeps that text before the first write', async (_, text) => {
    open(text)
    expect(console.error).toHaveBeenCalledWith('Failed to parse todo list:', expect.anything())
    expect(wrapper.findAll('.todo-card')).toHaveLength(0)
    expect(localStorage.getItem('todoList')).toBe(text)
    await wrapper.find('.todo-list__add').trigger('click')
    await wrapper.find('.todo-dialog__title-input').setValue('新卡')
    await wrapper.find('.todo-dialog__confirm').trigger('click')
    expect(localStorage.getItem('todoList.unreadable')).toBe(text)
    expect(stored().map((c) => c.title)).toEqual(['新卡'])
  })

  it('keeps the text aside when its first write drops entries that are no card', async () => {
    const text = JSON.stringify([null, card('a', 'normal', '2025-03-01 09:00:00'), 5])
    open(text)
    expect(localStorage.getItem('todoList.unreadable')).toBeNull()
    await createCard('新卡')
    expect(localStorage.getItem('todoList.unreadable')).toBe(text)
    expect(storedIds().slice(1)).toEqual(['a'])
  })

  it('creates a card at the front and closes the dialog', async () => {
    open([card('a', 'normal', '2025-03-01 09:00:00'), card('b', 'normal', '2025-03-02 09:00:00')])
    await wrapper.find('.todo-list__add').trigger('click')
    expect(wrapper.findComponent(TodoDialog).exists()).toBe(true)
    await wrapper.find('.todo-dialog__title-input').setValue('新卡')
    await wrapper.find('.todo-dialog__datetime-input').setValue('2025-01-01T08:00:00')
    await wrapper.find('.todo-dialog__confirm').trigger('click')
    const [created, ...rest] = stored()
    expect(rest.map((c) => c.id)).toEqual(['a', 'b'])
    expect(created).toMatchObject({
      id: expect.stringMatching(/^\d{13}$/),
      title: '新卡',
      datetime: '2025-01-01 08:00:00',
      type: 'normal',
      tasks: [
        { id: expect.stringMatching(/^\d{13}[0-9a-z]{0,9}$/), content: '新卡', completed: false },
      ],
    })
    expect(Object.keys(created)).toEqual([
      'id',
      'title',
      'datetime',
      'type',
      'tasks',
      'icon',
      'bgColor',
    ])
    expect(wrapper.findComponent(TodoDialog).exists()).toBe(false)
  })

  describe('quick add', () => {
    beforeEach(() => {
      vi.useFakeTimers({ toFake: ['Date'] })
      // Wednesday 2025-05-07, 10:00.
      vi.setSystemTime(new Date(2025, 4, 7, 10, 0, 0))
    })
    afterEach(() => vi.useRealTimers())

    const field = () => wrapper.find('.todo-quick-add__input')

    it('shows chips while typing; Enter stores the card at the front and empties the line', async () => {
      open([card('a', 'normal', '2025-03-01 09:00:00')])
      await field().setValue('明天下午3点 开会')
      expect(
        wrapper.findAll('.todo-quick-add__chip').map((c) => c.attributes('data-kind')),
      ).toEqual(['date', 'time'])
      await field().trigger('keydown', { key: 'Enter' })
      const [created, ...rest] = stored()
      expect(rest.map((c) => c.id)).toEqual(['a'])
      expect(created).toMatchObject({
        title: '开会',
        datetime: '2025-05-08 15:00:00',
        type: 'normal',
        tasks: [{ content: '开会', completed: false }],
      })
      expect((field().element as HTMLInputElement).value).toBe('')
      expect(reset).toHaveBeenCalled()
    })

    it('a dropped chip goes back into the title; 工作日 makes one card on Monday to Friday', async () => {
      open()
      await field().setValue('每天 读书')
      await wrapper.find('.todo-quick-add__chip-remove').trigger('click')
      await field().trigger('keydown', { key: 'Enter' })
      expect(stored()[0]).toMatchObject({ title: '每天 读书', type: 'normal' })

      await field().setValue('工作日 9点 站会')
      await field().trigger('keydown', { key: 'Enter' })
      const weekly = stored().filter((c) => c.type === 'week')
      expect(weekly.map((c) => c.weekdays)).toEqual([[1, 2, 3, 4, 5]])
      expect(new Set(stored().map((c) => c.id)).size).toBe(2)
    })

    it('says what is missing instead of creating, and Enter while composing does nothing', async () => {
      open()
      await field().setValue('明天下午3点')
      await field().trigger('keydown', { key: 'Enter', isComposing: true })
      expect(wrapper.find('.todo-quick-add__complaint').exists()).toBe(false)
      await field().trigger('keydown', { key: 'Enter' })
      expect(wrapper.find('.todo-quick-add__complaint').text()).toBe('请输入待办标题')
      expect(localStorage.getItem('todoList')).toBeNull()
    })
  })

  it('re-sorts latest first after a date edit, and not after other edits', async () => {
    open([
      card('a', 'normal', '2025-03-01 09:00:00'),
      card('b', 'normal', '2025-03-02 09:00:00'),
      card('d', 'day', '07:00:00'),
    ])
    const cardA = () => wrapper.find('.todo-card[data-id="a"]')
    await cardA().find('.todo-card__title-area').trigger('dblclick')
    await cardA().find('.todo-card__title-input').setValue('改')
    await cardA().find('.todo-card__title-input').trigger('blur')
    expect(storedIds()).toEqual(['a', 'b', 'd'])
    expect(stored()[0].title).toBe('改')

    await cardA().find('.todo-card__date').trigger('click')
    await cardA().find('.todo-card__date-confirm').trigger('click')
    expect(storedIds()).toEqual(['b', 'a', 'd'])
  })

  it('saves every keystroke in a task and empties the checker’s record', async () => {
    open([card('a', 'normal', '2025-03-01 09:00:00')])
    reset.mockClear()
    await wrapper.find('.todo-card__task-field').trigger('focus')
    await flushPromises()
    const input = wrapper.find('.todo-card__task-input')
    await input.setValue('事1')
    expect(stored()[0].tasks[0].content).toBe('事1')
    await input.setValue('事12')
    expect(stored()[0].tasks[0].content).toBe('事12')
    expect(reset).toHaveBeenCalledTimes(2)
  })

  it('deletes a card after confirmation', async () => {
    open([card('a', 'normal', '2025-03-01 09:00:00'), card('b', 'day', '07:00:00')])
    await wrapper.find('.todo-card[data-id="a"] .todo-card__delete').trigger('click')
    await wrapper.find('.confirm-dialog__confirm').trigger('click')
    expect(storedIds()).toEqual(['b'])
    expect(wrapper.find('.todo-card[data-id="a"]').exists()).toBe(false)
  })

  it('groups dated cards by day, earliest first, in both views', () => {
    open([
      card('m2', 'normal', '2025-03-01 18:00:00'),
      card('f', 'normal', '2025-02-28 10:00:00'),
      card('m1', 'normal', '2025-03-01 08:00:00'),
    ])
    const listDates = wrapper.findAll('.todo-list__group').map((g) => g.attributes('data-date'))
    const timelineDates = wrapper
      .findAll('.todo-timeline__group')
      .map((g) => g.attributes('data-date'))
    expect(listDates).toEqual(['2025-02-28', '2025-03-01'])
    expect(timelineDates).toEqual(listDates)
    const march = wrapper.findAll('.todo-timeline__group')[1]
    expect(march.findAll('.todo-timeline__item').map((i) => i.text())).toEqual([
      '1. 卡m1',
      '2. 卡m2',
    ])
    expect(
      wrapper
        .findAll('.todo-list__group')[1]
        .findAll('.todo-card')
        .map((c) => c.attributes('data-id')),
    ).toEqual(['m1', 'm2'])
  })

  it('gives screen readers lists: the days, and each day’s and each recurring type’s cards, named', async () => {
    open([
      card('m2', 'normal', '2025-03-01 18:00:00'),
      card('f', 'normal', '2025-02-28 10:00:00'),
      card('m1', 'normal', '2025-03-01 08:00:00'),
      card('w', 'week', '09:00:00', { dayOfWeek: 1 }),
      card('d', 'day', '08:00:00'),
    ])
    const place = (item: DOMWrapper<Element>) =>
      `${item.attributes('aria-posinset')}/${item.attributes('aria-setsize')}`
    const days = wrapper.find('.todo-list__groups')
    expect([days.attributes('role'), days.attributes('aria-label')]).toEqual([
      'list',
      '按日期排列的待办',
    ])
    expect(days.findAll('.todo-list__group').map((g) => [g.attributes('role'), place(g)])).toEqual([
      ['listitem', '1/2'],
      ['listitem', '2/2'],
    ])
    const rows = () =>
      wrapper
        .findAll('.todo-card-row__track')
        .map((list) => [
          list.attributes('role'),
          list.attributes('aria-label'),
          list
            .findAll('[role="listitem"]')
            .map((item) => [item.find('.todo-card').attributes('data-id'), place(item)]),
        ])
    expect(rows()).toEqual([
      ['list', '每日待办', [['d', '1/1']]],
      ['list', '2025-02-28 的待办', [['f', '1/1']]],
      [
        'list',
        '2025-03-01 的待办',
        [
          ['m1', '1/2'],
          ['m2', '2/2'],
        ],
      ],
    ])
    await wrapper.find('.todo-list__type[data-type="week"]').trigger('click')
    expect(rows()[0]).toEqual(['list', '每周待办', [['w', '1/1']]])
  })

  it('hides finished cards from the timeline until asked, never from the list', async () => {
    const done = card('done', 'normal', '2025-03-01 08:00:00', {
      tasks: [{ id: 'x', content: '完', completed: true }],
    })
    open([done, card('empty', 'normal', '2025-03-02 08:00:00', { tasks: [] })])
    const toggle = wrapper.find('.todo-timeline__toggle')
    expect(toggle.text()).toBe('已隐藏已完成')
    expect(wrapper.findAll('.todo-timeline__group')).toHaveLength(0)
    expect(wrapper.findAll('.todo-list .todo-card')).toHaveLength(2)
    await toggle.trigger('click')
    expect(toggle.text()).toBe('不隐藏已完成')
    expect(wrapper.findAll('.todo-timeline__group')).toHaveLength(2)
  })

  it('selects a day: list title, highlight and scroll', async () => {
    const scrollTo = vi.spyOn(HTMLElement.prototype, 'scrollTo').mockImplementation(() => undefined)
    open([card('a', 'normal', '2025-03-01 09:00:00'), card('b', 'normal', '2025-03-02 09:00:00')])
    expect(wrapper.find('.todo-list__heading').text()).toBe('待办事项详情')
    await wrapper.findAll('.todo-timeline__group')[1].trigger('click')
    await flushPromises()
    expect(wrapper.find('.todo-list__heading').text()).toBe('待办事项详情 - 2025-03-02')
    expect(wrapper.find('.todo-list__group--selected').attributes('data-date')).toBe('2025-03-02')
    expect(wrapper.find('.todo-timeline__group--selected').attributes('data-date')).toBe(
      '2025-03-02',
    )
    expect(scrollTo).toHaveBeenCalledWith(expect.objectContaining({ behavior: 'smooth' }))
  })

  it('shows each recurring type in its own order and collapses the bar', async () => {
    open([
      card('sun', 'week', '08:00:00', { dayOfWeek: 0 }),
      card('sat', 'week', '08:00:00', { dayOfWeek: 6 }),
      card('mon', 'week', '09:00:00', { dayOfWeek: 1 }),
      card('d2', 'day', '09:00:00'),
      card('d1', 'day', '08:00:00'),
    ])
    const row = () =>
      wrapper.findAll('.todo-list__recurring-row .todo-card').map((c) => c.attributes('data-id'))
    expect(row()).toEqual(['d1', 'd2'])
    await wrapper.find('.todo-list__type[data-type="week"]').trigger('click')
    expect(row()).toEqual(['mon', 'sat', 'sun'])
    await wrapper.find('.todo-list__type[data-type="month"]').trigger('click')
    expect(wrapper.find('.todo-list__recurring-row').text()).toBe('暂无待办')
    const collapse = wrapper.find('.todo-list__collapse')
    expect(collapse.text()).toBe('收起')
    await collapse.trigger('click')
    expect(collapse.text()).toBe('展开')
    expect(wrapper.find('.todo-list__recurring').classes()).toContain(
      'todo-list__recurring--collapsed',
    )
  })

  describe('a card the search opens (?card=<id>)', () => {
    const route = reactive({ query: {} as Record<string, string> })

    function openAt(cards: TodoRecord[], query: Record<string, string>): void {
      route.query = query
      localStorage.setItem('todoList', JSON.stringify(cards))
      wrapper = mount(TodoPage, {
        attachTo: document.body,
        global: { provide: { [routeLocationKey as symbol]: route } },
      })
    }

    const tile = (id: string) => wrapper.find(`.todo-card[data-id="${id}"]`)

    beforeEach(() => {
      Element.prototype.scrollIntoView = vi.fn()
      Element.prototype.scrollTo = vi.fn() as typeof Element.prototype.scrollTo
    })

    afterEach(() => {
      const prototype: Partial<Element> = Element.prototype
      delete prototype.scrollIntoView
      delete prototype.scrollTo
    })

    it('is drawn and scrolled to when it sits far along its day', async () => {
      const sameDay = Array.from({ length: 30 }, (_, i) =>
        card(`n${i}`, 'normal', `2025-03-01 ${String(i % 24).padStart(2, '0')}:00:00`),
      )
      openAt(sameDay, { card: 'n29' })
      await flushPromises()
      expect(tile('n29').exists()).toBe(true)
      expect(Element.prototype.scrollIntoView).toHaveBeenCalled()
      expect(tile('n29').classes()).toContain('todo-page__found')
    })

    it('opens the collapsed recurring row on its type while the page is shown', async () => {
      const weekly = Array.from({ length: 30 }, (_, i) =>
        card(`w${i}`, 'week', `${String(6 + (i % 12)).padStart(2, '0')}:00:00`, { dayOfWeek: 1 }),
      )
      openAt([card('d1', 'day', '08:00:00'), ...weekly], {})
      await flushPromises()
      await wrapper.find('.todo-list__collapse').trigger('click')
      expect(tile('w29').exists()).toBe(false)

      route.query = { card: 'w29' }
      await flushPromises()
      expect(wrapper.find('.todo-list__collapse').attributes('aria-expanded')).toBe('true')
      expect(wrapper.find('.todo-list__type--active').attributes('data-type')).toBe('week')
      expect(wrapper.find('.todo-list__recurring-row .todo-card[data-id="w29"]').exists()).toBe(
        true,
      )
      expect(tile('w29').classes()).toContain('todo-page__found')
    })
  })
})
