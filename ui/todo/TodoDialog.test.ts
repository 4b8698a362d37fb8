import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { nextTick } from 'vue'
import { probeNotices, type NoticeProbe } from '../shared/noticeProbe'
import { AppStore } from '../store/AppStore'
import TodoDialog from './TodoDialog.vue'
import { initialDialogForm, validateDialogForm, type DialogForm } from './dialogForm'
import type { TodoDraft, TodoRecord } from './types'

// Sunday 4 May 2025, 09:08:07 local time.
const OPENED = new Date(2025, 4, 4, 9, 8, 7)

function confirmed(wrapper: VueWrapper): TodoDraft[] {
  return (wrapper.emitted('confirm') ?? []).map((args) => args[0] as TodoDraft)
}

async function chooseType(wrapper: VueWrapper, type: string): Promise<void> {
  await wrapper.find('.todo-dialog__type-select').setValue(type)
}

describe('TodoDialog', () => {
  let wrapper: VueWrapper
  let notices: NoticeProbe

  beforeEach(() => {
    notices = probeNotices()
    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime(OPENED)
    vi.spyOn(console, 'log').mockImplementation(() => undefined)
    AppStore.state.systemSettings.syncFirstTaskWithTitle = true
    wrapper = mount(TodoDialog, { attachTo: document.body })
  })

  afterEach(() => {
    wrapper.unmount()
    notices.unmount()
    vi.restoreAllMocks()
    vi.useRealTimers()
  })

  const toast = async () => {
    await flushPromises()
    return notices.shown()
  }

  it('opens with the caret in the title field', () => {
    expect(document.activeElement).toBe(wrapper.find('#todo-dialog-title').element)
  })

  it('opens with the clock of its opening and one empty task', () => {
    expect((wrapper.find('.todo-dialog__datetime-input').element as HTMLInputElement).value).toBe(
      '2025-05-04T09:08:07',
    )
    expect(wrapper.findAll('.todo-dialog__task')).toHaveLength(1)
    expect(wrapper.find<HTMLButtonElement>('.todo-dialog__task-remove').element.disabled).toBe(true)
  })

  it('submits a "normal" card untouched with its opening time, then starts afresh', async () => {
    await wrapper.find('.todo-dialog__title-input').setValue('  周报 ')
    await wrapper.find('.todo-dialog__confirm').trigger('click')
    const [data] = confirmed(wrapper)
    expect(Object.keys(data)).toEqual(['title', 'tasks', 'datetime', 'type'])
    expect(data).toEqual({
      title: '  周报 ',
      tasks: [{ content: '  周报 ', completed: false }],
      datetime: '2025-05-04 09:08:07',
      type: 'normal',
    })
    expect(console.log).not.toHaveBeenCalled()
    expect((wrapper.find('.todo-dialog__title-input').element as HTMLInputElement).value).toBe('')
    await nextTick()
    expect((wrapper.find('.todo-dialog__task-input').element as HTMLInputElement).value).toBe('')
  })

  it.each([
    ['a blank title', ['   '], [], '请输入待办标题'],
    ['rows 2 and 3 empty', ['标题'], ['', ' '], '第2项任务内容不能为空'],
    ['row 3 empty after a filled row 2', ['标题'], ['整理数据', ''], '第3项任务内容不能为空'],
  ])('refuses %s with a toast and keeps the form', async (_, [title], extraRows, message) => {
    await wrapper.find('.todo-dialog__title-input').setValue(title)
    for (const content of extraRows) {
      await wrapper.find('.todo-dialog__add-task').trigger('click')
      await wrapper.findAll('.todo-dialog__task-input').at(-1)!.setValue(content)
    }
    await wrapper.find('.todo-dialog__confirm').trigger('click')
    expect(wrapper.emitted('confirm')).toBeUndefined()
    expect(await toast()).toEqual({ type: 'error', message })
    expect((wrapper.find('.todo-dialog__title-input').element as HTMLInputElement).value).toBe(
      title,
    )
    expect(wrapper.findAll('.todo-dialog__task')).toHaveLength(1 + extraRows.length)
  })

  it('keeps the first task as typed when mirroring is off', async () => {
    AppStore.state.systemSettings.syncFirstTaskWithTitle = false
    await wrapper.find('.todo-dialog__title-input').setValue('标题')
    expect((wrapper.find('.todo-dialog__task-input').element as HTMLInputElement).value).toBe('')
    await wrapper.find('.todo-dialog__confirm').trigger('click')
    expect((await toast())?.message).toBe('第1项任务内容不能为空')
    // A title typed after the task leaves the task as it is.
    await wrapper.find('.todo-dialog__task-input').setValue('鸡蛋')
    await wrapper.find('.todo-dialog__title-input').setValue('买菜水果')
    expect((wrapper.find('.todo-dialog__task-input').element as HTMLInputElement).value).toBe(
      '鸡蛋',
    )
    await wrapper.find('.todo-dialog__confirm').trigger('click')
    expect(confirmed(wrapper)[0]).toMatchObject({
      title: '买菜水果',
      tasks: [{ content: '鸡蛋', completed: false }],
    })
  })

  it.each([
    ['empty', ''],
    ['0', '0'],
    ['32', '32'],
    ['-3', '-3'],
    ['0.5', '0.5'],
    ['not a number', 'abc'],
  ])('refuses a monthly card whose day is %s', async (_, day) => {
    await wrapper.find('.todo-dialog__title-input').setValue('交房租')
    await chooseType(wrapper, 'month')
    await wrapper.find('.todo-dialog__day-input').setValue(day)
    await wrapper.find('.todo-dialog__confirm').trigger('click')
    expect(wrapper.emitted('confirm')).toBeUndefined()
    expect((await toast())?.message).toBe('请输入每月待办的日期（1-31号）')
  })

  it.each([
    ['week', { weekdays: [] }, '请选择每周待办的星期'],
    ['week', { weekdays: [7] }, '请选择每周待办的星期'],
    ['week', { weekdays: [0] }, null],
    ['month', { day: '1' }, null],
    ['month', { day: 31 }, null],
    // A day is only asked of monthly cards.
    ['normal', { day: '', weekdays: [] }, null],
    ['month', { day: '', lastDay: true }, null],
    ['year', { month: '2', day: '29' }, null],
    ['year', { month: '2', day: '30' }, '请输入有效的每年日期'],
    ['year', { month: '4', day: '31' }, '请输入有效的每年日期'],
    ['day', { interval: '0' }, '重复间隔须为1-99的整数'],
    ['day', { interval: '2.5' }, '重复间隔须为1-99的整数'],
    ['week', { weekdays: [1], interval: '100' }, '重复间隔须为1-99的整数'],
    ['day', { interval: '2', startDate: '' }, '请选择开始日期'],
    [
      'day',
      { interval: '2', startDate: '2026-03-05', endDate: '2026-03-04' },
      '结束日期不能早于开始日期',
    ],
    ['day', { interval: '2', startDate: '2026-03-05', endDate: '2026-03-05' }, null],
  ] as const)('a %s card with %j → %s', (type, fields, complaint) => {
    const form: DialogForm = {
      ...initialDialogForm(OPENED),
      title: '例行',
      type,
      ...fields,
      weekdays: 'weekdays' in fields ? [...fields.weekdays] : [0],
    }
    form.tasks[0].content = '例行'
    expect(validateDialogForm(form)).toBe(complaint)
  })

  it('overwrites an edited first task on the next title change when mirroring is on', async () => {
    await wrapper.find('.todo-dialog__title-input').setValue('买')
    await wrapper.find('.todo-dialog__task-input').setValue('买牛奶')
    await wrapper.find('.todo-dialog__title-input').setValue('买菜')
    expect((wrapper.find('.todo-dialog__task-input').element as HTMLInputElement).value).toBe(
      '买菜',
    )
  })

  it('removes either of two rows and keeps ticks', async () => {
    await wrapper.find('.todo-dialog__title-input').setValue('一')
    await wrapper.find('.todo-dialog__add-task').trigger('click')
    await wrapper.findAll('.todo-dialog__task-input')[1].setValue('二')
    await wrapper.findAll('.todo-dialog__task-check')[1].setValue(true)
    expect(
      wrapper
        .findAll<HTMLButtonElement>('.todo-dialog__task-remove')
        .every((b) => !b.element.disabled),
    ).toBe(true)
    await wrapper.findAll('.todo-dialog__task-remove')[0].trigger('click')
    await wrapper.find('.todo-dialog__confirm').trigger('click')
    expect(confirmed(wrapper)[0].tasks).toEqual([{ content: '二', completed: true }])
  })

  it.each([
    ['day', {}, { datetime: '09:08:07', type: 'day' }],
    ['week', {}, { datetime: '09:08:07', type: 'week', dayOfWeek: 0 }],
    ['week', { weekday: '6', time: '18:30' }, { datetime: '18:30:00', type: 'week', dayOfWeek: 6 }],
    [
      'week',
      { weekday: '6', more: ['3'] },
      { datetime: '09:08:07', type: 'week', dayOfWeek: 3, weekdays: [3, 6] },
    ],
    ['month', { lastDay: true }, { datetime: '09:08:07', type: 'month', dayOfMonth: -1 }],
    [
      'year',
      { month: '2', day: '29' },
      { datetime: '09:08:07', type: 'year', dayOfMonth: 29, month: 2 },
    ],
    [
      'day',
      { interval: '2', start: '2025-05-10' },
      { datetime: '09:08:07', type: 'day', interval: 2, startDate: '2025-05-10' },
    ],
    ['month', {}, { datetime: '09:08:07', type: 'month', dayOfMonth: 4 }],
    ['month', { day: '31' }, { datetime: '09:08:07', type: 'month', dayOfMonth: 31 }],
    ['month', { day: '12.7' }, { datetime: '09:08:07', type: 'month', dayOfMonth: 12 }],
  ])(
    'submits a "%s" card %j',
    async (
      type,
      fields: {
        weekday?: string
        more?: string[]
        day?: string
        time?: string
        lastDay?: boolean
        month?: string
        interval?: string
        start?: string
      },
      expected,
    ) => {
      await wrapper.find('.todo-dialog__title-input').setValue('例行')
      await chooseType(wrapper, type)
      // The picker starts on today's weekday (a Sunday): a click takes it off.
      if (fields.weekday !== undefined) {
        await wrapper.find('.todo-dialog__weekday[data-weekday="0"]').trigger('click')
        await wrapper
          .find(`.todo-dialog__weekday[data-weekday="${fields.weekday}"]`)
          .trigger('click')
      }
      for (const day of fields.more ?? [])
        await wrapper.find(`.todo-dialog__weekday[data-weekday="${day}"]`).trigger('click')
      if (fields.lastDay) await wrapper.find('.todo-dialog__last-day').setValue(true)
      if (fields.month !== undefined)
        await wrapper.find('.todo-dialog__month-select').setValue(fields.month)
      if (fields.interval !== undefined)
        await wrapper.find('#todo-dialog-interval').setValue(fields.interval)
      if (fields.start !== undefined)
        await wrapper.find('#todo-dialog-start').setValue(fields.start)
      if (fields.day !== undefined)
        await wrapper.find('.todo-dialog__day-input').setValue(fields.day)
      if (fields.time !== undefined)
        await wrapper
          .find('.todo-dialog__recurrence .todo-dialog__time-input')
          .setValue(fields.time)
      await wrapper.find('.todo-dialog__confirm').trigger('click')
      const [data] = confirmed(wrapper)
      expect(data).toEqual({
        title: '例行',
        tasks: [{ content: '例行', completed: false }],
        ...expected,
      })
      expect(Object.keys(data).slice(0, 4)).toEqual(['title', 'tasks', 'datetime', 'type'])
    },
  )

  it('resets the date fields to the current time on every type change', async () => {
    await wrapper.find('.todo-dialog__datetime-input').setValue('2030-01-01T08:00:00')
    await chooseType(wrapper, 'month')
    await wrapper.find('.todo-dialog__day-input').setValue('20')
    vi.setSystemTime(new Date(2025, 4, 5, 10, 11, 12))
    await chooseType(wrapper, 'normal')
    expect((wrapper.find('.todo-dialog__datetime-input').element as HTMLInputElement).value).toBe(
      '2025-05-05T10:11:12',
    )
    await chooseType(wrapper, 'month')
    expect((wrapper.find('.todo-dialog__day-input').element as HTMLInputElement).value).toBe('5')
  })

  it('gives an emptied date-time field an empty datetime', async () => {
    await wrapper.find('.todo-dialog__title-input').setValue('随时')
    await wrapper.find('.todo-dialog__datetime-input').setValue('')
    await wrapper.find('.todo-dialog__confirm').trigger('click')
    expect(confirmed(wrapper)[0].datetime).toBe('')
  })

  it.each([['.todo-dialog__close'], ['.todo-dialog__cancel']])(
    'cancels with %s and resets',
    async (selector) => {
      await wrapper.find('.todo-dialog__title-input').setValue('草稿')
      await wrapper.find(selector).trigger('click')
      expect(wrapper.emitted('cancel')).toEqual([[]])
      expect((wrapper.find('.todo-dialog__title-input').element as HTMLInputElement).value).toBe('')
    },
  )

  it('Escape cancels; Ctrl+Enter submits as " 确认 " does; a plain Enter does neither', async () => {
    const title = wrapper.find('.todo-dialog__title-input')
    await title.setValue('周报')
    await title.trigger('keydown', { key: 'Enter' })
    expect(wrapper.emitted('confirm')).toBeUndefined()
    await title.trigger('keydown', { key: 'Enter', ctrlKey: true })
    expect(confirmed(wrapper).map((d) => d.title)).toEqual(['周报'])

    await title.trigger('keydown', { key: 'Enter', ctrlKey: true })
    expect((await toast())?.message).toBe('请输入待办标题')
    await title.trigger('keydown', { key: 'Escape' })
    expect(wrapper.emitted('cancel')).toEqual([[]])
  })

  it('cancels on a click on the overlay, not on one that began inside the box', async () => {
    const overlay = wrapper.find('.todo-dialog')
    await wrapper.find('.todo-dialog__panel').trigger('mousedown')
    await overlay.trigger('click')
    expect(wrapper.emitted('cancel')).toBeUndefined()
    await wrapper.find('.todo-dialog__panel').trigger('click')
    expect(wrapper.emitted('cancel')).toBeUndefined()
    await overlay.trigger('mousedown')
    await overlay.trigger('click')
    expect(wrapper.emitted('cancel')).toEqual([[]])
  })

  it('limits the title to 16 characters', () => {
    expect(wrapper.find('.todo-dialog__title-input').attributes('maxlength')).toBe('16')
  })
})

describe('TodoDialog editing a card', () => {
  const WORKDAY_CARD: TodoRecord = {
    id: '1',
    title: '上班打卡',
    datetime: '08:30:00',
    type: 'week',
    tasks: [{ id: 't', content: '打卡', completed: true }],
    icon: '⭐',
    bgColor: '#FFD6E7',
    dayOfWeek: 1,
    weekdays: [1, 2, 3, 4, 5],
    endDate: '2025-12-31',
    reminder: 'none',
  }

  let wrapper: VueWrapper
  let notices: NoticeProbe

  beforeEach(() => {
    notices = probeNotices()
    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime(OPENED)
    vi.spyOn(console, 'log').mockImplementation(() => undefined)
    wrapper = mount(TodoDialog, { props: { card: WORKDAY_CARD }, attachTo: document.body })
  })

  afterEach(() => {
    wrapper.unmount()
    notices.unmount()
    vi.restoreAllMocks()
    vi.useRealTimers()
  })

  const pressed = () =>
    wrapper
      .findAll('.todo-dialog__weekday')
      .filter((button) => button.attributes('aria-pressed') === 'true')
      .map((button) => button.attributes('data-weekday'))

  it('opens on the card: its rule, time, end date and reminder choice, no task rows', () => {
    expect(wrapper.find('.todo-dialog__heading').text()).toBe('编辑待办事项')
    expect(wrapper.findAll('.todo-dialog__task')).toHaveLength(0)
    expect(pressed()).toEqual(['1', '2', '3', '4', '5'])
    expect(wrapper.find('.todo-dialog__workdays').attributes('aria-pressed')).toBe('true')
    expect((wrapper.find('#todo-dialog-end').element as HTMLInputElement).value).toBe('2025-12-31')
    expect((wrapper.find('#todo-dialog-reminder').element as HTMLSelectElement).value).toBe('none')
    // A recurring card may take another rule, not become a one-time card.
    expect(wrapper.findAll('#todo-dialog-type option').map((o) => o.text())).toEqual([
      '每日待办',
      '每周待办',
      '每月待办',
      '每年待办',
    ])
  })

  it('hands over the new rule; a change of type keeps the time of day', async () => {
    await wrapper.find('.todo-dialog__weekday[data-weekday="2"]').trigger('click')
    await wrapper.find('#todo-dialog-interval').setValue('2')
    await wrapper.find('#todo-dialog-reminder').setValue('due')
    await wrapper.find('#todo-dialog-end').setValue('')
    await wrapper.find('.todo-dialog__confirm').trigger('click')
    expect(confirmed(wrapper)[0]).toEqual({
      title: '上班打卡',
      tasks: [],
      datetime: '08:30:00',
      type: 'week',
      dayOfWeek: 1,
      weekdays: [1, 3, 4, 5],
      reminder: 'due',
      interval: 2,
      startDate: '2025-05-04',
    })

    await chooseType(wrapper, 'month')
    await wrapper.find('.todo-dialog__last-day').setValue(true)
    await wrapper.find('.todo-dialog__confirm').trigger('click')
    expect(confirmed(wrapper)[1]).toMatchObject({
      datetime: '08:30:00',
      type: 'month',
      dayOfMonth: -1,
    })
  })

  it('keeps a one-time card one: only its date-time and reminder choice change', () => {
    wrapper.unmount()
    const once = { ...WORKDAY_CARD, type: 'normal' as const, datetime: '2025-06-01 10:00:00' }
    wrapper = mount(TodoDialog, { props: { card: once }, attachTo: document.body })
    const select = wrapper.find<HTMLSelectElement>('.todo-dialog__type-select')
    expect(select.element.disabled).toBe(true)
    expect(
      (wrapper.find('.todo-dialog__datetime-input').element as HTMLInputElement).value,
    ).toMatch(/^2025-06-01T10:00/)
  })
})
