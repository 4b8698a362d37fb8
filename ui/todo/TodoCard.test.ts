import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { defineComponent, h, nextTick, shallowRef } from 'vue'
import { AppStore } from '../store/AppStore'
import TodoCard from './TodoCard.vue'
import { applyPatch } from './records'
import type { TodoPatch, TodoRecord } from './types'

function record(extra: Partial<TodoRecord> = {}): TodoRecord {
  return {
    id: '1746000000000',
    title: '周报',
    datetime: '2025-05-04 09:30:00',
    type: 'normal',
    tasks: [
      { id: 't1', content: '收集数据', completed: false },
      { id: 't2', content: '写总结', completed: true },
    ],
    icon: '📝',
    bgColor: '#FFD6E7',
    ...extra,
  }
}

const mounted: VueWrapper[] = []

// Mounts the card inside an owner that merges every update, as the list does.
function mountCard(todo: TodoRecord, readonly = false) {
  const patches: TodoPatch[] = []
  const current = shallowRef(todo)
  const Owner = defineComponent(
    () => () =>
      h(TodoCard, {
        todo: current.value,
        readonly,
        onUpdate: (id: string, patch: TodoPatch) => {
          expect(id).toBe(todo.id)
          patches.push(patch)
          current.value = applyPatch(current.value, patch)
        },
      }),
  )
  const owner = mount(Owner, { attachTo: document.body })
  mounted.push(owner)
  return { wrapper: owner.findComponent(TodoCard), patches, current }
}

/** Goes to edit a task's text, as a click or Tab does, and returns its field. */
async function editTask(wrapper: VueWrapper, index: number) {
  await wrapper.findAll('.todo-card__task-field')[index].trigger('focus')
  await flushPromises()
  return wrapper.find('.todo-card__task-input')
}

function pressOn(target: EventTarget): void {
  target.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }))
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
  vi.spyOn(console, 'error').mockImplementation(() => undefined)
})

afterEach(() => {
  while (mounted.length) mounted.pop()!.unmount()
  AppStore.state.systemSettings.todoTasksWhiteBackground = false
  vi.restoreAllMocks()
  vi.useRealTimers()
})

describe('TodoCard date', () => {
  it.each([
    [{ type: 'week', datetime: '09:30:00', dayOfWeek: 3 }, '周三 09:30:00'],
    [{ type: 'week', datetime: '09:30:00' }, '周日 09:30:00'],
    [{ type: 'month', datetime: '09:30:00', dayOfMonth: 15 }, '每月15号 09:30:00'],
    [{ type: 'month', datetime: '09:30:00', dayOfMonth: null }, '每月1号 09:30:00'],
    [{ type: 'day', datetime: '09:30:00' }, '每日 09:30:00'],
    [{ type: 'normal', datetime: '2025-05-04 09:30:00' }, '2025-05-04 09:30:00'],
    [{ type: 'normal', datetime: '' }, ''],
  ] as [Partial<TodoRecord>, string][])('%j reads "%s"', (extra, text) => {
    const { wrapper } = mountCard(record(extra))
    expect(wrapper.find('.todo-card__date').text()).toBe(text)
  })

  it.each(['Enter', ' '])('opens the editor from the keyboard (%j)', async (key) => {
    const { wrapper } = mountCard(record())
    const date = wrapper.find('.todo-card__date')
    expect([date.attributes('role'), date.attributes('tabindex')]).toEqual(['button', '0'])
    await date.trigger('keydown', { key })
    expect(wrapper.find('.todo-card__date-editor').exists()).toBe(true)
  })

  it('stores the same date-time when confirmed unchanged', async () => {
    const { wrapper, patches } = mountCard(record())
    await wrapper.find('.todo-card__date').trigger('click')
    // The field itself may drop zero seconds from what it shows.
    expect((wrapper.find('.todo-card__date-input').element as HTMLInputElement).value).toMatch(
      /^2025-05-04T09:30(:00)?$/,
    )
    await wrapper.find('.todo-card__date-confirm').trigger('click')
    expect(patches).toEqual([{ datetime: '2025-05-04 09:30:00' }])
    expect(wrapper.find('.todo-card__date-editor').exists()).toBe(false)
  })

  it('writes an edited date-time in stored form', async () => {
    const { wrapper, patches } = mountCard(record())
    await wrapper.find('.todo-card__date').trigger('click')
    await wrapper.find('.todo-card__date-input').setValue('2025-06-01T18:05')
    await wrapper.find('.todo-card__date-confirm').trigger('click')
    expect(patches).toEqual([{ datetime: '2025-06-01 18:05:00' }])
    expect(wrapper.find('.todo-card__date').text()).toBe('2025-06-01 18:05:00')
  })

  it('opens a date without a time empty, and stores an empty date-time', async () => {
    const { wrapper, patches } = mountCard(record({ datetime: '2025-05-04' }))
    await wrapper.find('.todo-card__date').trigger('click')
    expect(console.error).toHaveBeenCalledWith('日期格式转换失败', expect.any(Error))
    expect((wrapper.find('.todo-card__date-input').element as HTMLInputElement).value).toBe('')
    await wrapper.find('.todo-card__date-confirm').trigger('click')
    expect(patches).toEqual([{ datetime: '' }])
    expect(console.error).toHaveBeenCalledTimes(2)
  })

  it.each([
    [
      { type: 'week', datetime: '09:30:00', dayOfWeek: 3 },
      '.todo-card__weekday-select',
      '0',
      { datetime: '09:30:00', dayOfWeek: 0 },
    ],
    [
      { type: 'month', datetime: '09:30:00', dayOfMonth: 15 },
      '.todo-card__day-select',
      '31',
      { datetime: '09:30:00', dayOfMonth: 31 },
    ],
    [
      { type: 'day', datetime: '09:30:00' },
      '.todo-card__time-input',
      '07:15',
      { datetime: '07:15:00' },
    ],
  ] as [Partial<TodoRecord>, string, string, TodoPatch][])(
    'edits a %j card',
    async (extra, field, value, patch) => {
      const { wrapper, patches } = mountCard(record(extra))
      await wrapper.find('.todo-card__date').trigger('click')
      await wrapper.find(field).setValue(value)
      await wrapper.find('.todo-card__date-confirm').trigger('click')
      expect(patches).toEqual([patch])
    },
  )

  // Stored times without leading zeros come from older or hand-made data; the
  // fields accept only padded values and would open empty, saving an empty time.
  it.each([
    [{ type: 'day', datetime: '9:05' }, '.todo-card__time-input', { datetime: '09:05:00' }],
    [
      { type: 'week', datetime: '9:05:07', dayOfWeek: 2 },
      '.todo-card__time-input',
      { datetime: '09:05:07', dayOfWeek: 2 },
    ],
    [
      { type: 'month', datetime: '7:30', dayOfMonth: 9 },
      '.todo-card__time-input',
      { datetime: '07:30:00', dayOfMonth: 9 },
    ],
    [
      { type: 'normal', datetime: '2025-5-4 9:05' },
      '.todo-card__date-input',
      { datetime: '2025-05-04 09:05:00' },
    ],
  ] as [Partial<TodoRecord>, string, TodoPatch][])(
    'keeps the time of %j when opened and confirmed',
    async (extra, field, patch) => {
      const { wrapper, patches } = mountCard(record(extra))
      await wrapper.find('.todo-card__date').trigger('click')
      expect((wrapper.find(field).element as HTMLInputElement).value).not.toBe('')
      await wrapper.find('.todo-card__date-confirm').trigger('click')
      expect(patches).toEqual([patch])
    },
  )

  it('lists the days of the month as 1号 … 31号', async () => {
    const { wrapper } = mountCard(record({ type: 'month', datetime: '09:30:00', dayOfMonth: 2 }))
    await wrapper.find('.todo-card__date').trigger('click')
    const labels = wrapper.findAll('.todo-card__day-select option').map((o) => o.text())
    expect(labels).toHaveLength(31)
    expect([labels[0], labels[30]]).toEqual(['1号', '31号'])
    expect(
      (wrapper.find('.todo-card__day-select').element as HTMLSelectElement).selectedIndex,
    ).toBe(1)
  })

  it('cancels on a press outside the editor, not on one inside it', async () => {
    const { wrapper, patches } = mountCard(record())
    await wrapper.find('.todo-card__date').trigger('click')
    // The press that opened the editor is over before presses are watched.
    pressOn(document.body)
    await nextTick()
    expect(wrapper.find('.todo-card__date-editor').exists()).toBe(true)
    vi.runAllTimers()
    pressOn(wrapper.find('.todo-card__date-input').element)
    await nextTick()
    expect(wrapper.find('.todo-card__date-editor').exists()).toBe(true)
    pressOn(document.body)
    await nextTick()
    expect(wrapper.find('.todo-card__date-editor').exists()).toBe(false)
    expect(patches).toEqual([])
  })

  it('cancels with × and stops watching presses', async () => {
    const removed = vi.spyOn(window, 'removeEventListener')
    const { wrapper, patches } = mountCard(record())
    await wrapper.find('.todo-card__date').trigger('click')
    vi.runAllTimers()
    await wrapper.find('.todo-card__date-cancel').trigger('click')
    expect(wrapper.find('.todo-card__date-editor').exists()).toBe(false)
    expect(removed).toHaveBeenCalledWith('mousedown', expect.any(Function))
    expect(patches).toEqual([])
  })

  it('stops watching presses when removed while editing', async () => {
    const added = vi.spyOn(window, 'addEventListener')
    const removed = vi.spyOn(window, 'removeEventListener')
    const { wrapper } = mountCard(record())
    await wrapper.find('.todo-card__date').trigger('click')
    vi.runAllTimers()
    const listener = added.mock.calls.find((call) => call[0] === 'mousedown')![1]
    mounted.pop()!.unmount()
    expect(removed).toHaveBeenCalledWith('mousedown', listener)
  })
})

describe('TodoCard title', () => {
  it.each([
    ['a new title, Enter', '新标题', 'keydown.enter', [{ title: '新标题' }]],
    ['a title kept untrimmed, blur', ' 新 ', 'blur', [{ title: ' 新 ' }]],
    ['blanks only', '   ', 'blur', []],
  ])('%s', async (_, text, event, expected) => {
    const { wrapper, patches } = mountCard(record())
    await wrapper.find('.todo-card__title-area').trigger('dblclick')
    const input = wrapper.find('.todo-card__title-input')
    expect((input.element as HTMLInputElement).value).toBe('周报')
    expect(input.attributes('maxlength')).toBe('16')
    await input.setValue(text)
    await input.trigger(event)
    expect(patches).toEqual(expected)
    expect(wrapper.find('.todo-card__title-input').exists()).toBe(false)
  })

  it('puts the caret at the end of the title field on a double click', async () => {
    const { wrapper } = mountCard(record())
    await wrapper.find('.todo-card__title-area').trigger('dblclick')
    await flushPromises()
    const input = wrapper.find('.todo-card__title-input').element as HTMLInputElement
    expect(document.activeElement).toBe(input)
    expect([input.selectionStart, input.selectionEnd]).toEqual([2, 2])
  })

  it('commits on a press outside the field, as Enter does; a press inside keeps editing', async () => {
    const { wrapper, patches } = mountCard(record())
    await wrapper.find('.todo-card__title-area').trigger('dblclick')
    await flushPromises()
    const input = wrapper.find('.todo-card__title-input')
    await input.setValue('改过')
    await input.trigger('mousedown')
    expect(patches).toEqual([])
    await wrapper.find('.todo-card__tasks').trigger('mousedown')
    expect(patches).toEqual([{ title: '改过' }])
    expect(wrapper.find('.todo-card__title-input').exists()).toBe(false)
    // The edit is over: later presses change nothing.
    document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }))
    expect(patches).toHaveLength(1)
  })

  it('a second double click while editing keeps what was typed', async () => {
    const { wrapper } = mountCard(record())
    await wrapper.find('.todo-card__title-area').trigger('dblclick')
    await wrapper.find('.todo-card__title-input').setValue('半')
    await wrapper.find('.todo-card__title-area').trigger('dblclick')
    expect((wrapper.find('.todo-card__title-input').element as HTMLInputElement).value).toBe('半')
  })
})

describe('TodoCard tasks', () => {
  it('ticks a task into a new record and leaves the others as they are', async () => {
    const todo = record()
    const { wrapper, patches } = mountCard(todo)
    await wrapper.findAll('.todo-card__task-check')[0].trigger('change')
    expect(patches[0].tasks).toEqual([{ ...todo.tasks[0], completed: true }, todo.tasks[1]])
    expect(patches[0].tasks![0]).not.toBe(todo.tasks[0])
    expect(patches[0].tasks![1]).toBe(todo.tasks[1])
  })

  it('updates on every keystroke and once more on leaving the field', async () => {
    const { wrapper, patches } = mountCard(record())
    const input = await editTask(wrapper, 0)
    await input.setValue('收集数据A')
    await input.setValue('收集数据AB')
    await input.trigger('blur')
    expect(patches.map((p) => p.tasks![0].content)).toEqual([
      '收集数据A',
      '收集数据AB',
      '收集数据AB',
    ])
  })

  it('waits for the input method to finish composing', async () => {
    const { wrapper, patches } = mountCard(record())
    const input = await editTask(wrapper, 0)
    ;(input.element as HTMLInputElement).value = '收集数据sh'
    await input.trigger('input', { isComposing: true })
    expect(patches).toEqual([])
    ;(input.element as HTMLInputElement).value = '收集数据书'
    await input.trigger('compositionend')
    expect(patches.map((p) => p.tasks![0].content)).toEqual(['收集数据书'])
  })

  it.each([
    [
      'emptied and left',
      async (w: VueWrapper) => {
        const input = await editTask(w, 0)
        await input.setValue(' ')
        await input.trigger('blur')
      },
    ],
    [
      'removed with ×',
      async (w: VueWrapper) => {
        await w.findAll('.todo-card__task-remove')[0].trigger('click')
      },
    ],
  ])('drops a task %s', async (_, act) => {
    const { wrapper, patches } = mountCard(record())
    await act(wrapper)
    expect(patches.at(-1)!.tasks!.map((t) => t.id)).toEqual(['t2'])
  })

  it('adds a task, focuses it, and drops it again when left empty', async () => {
    const { wrapper, patches, current } = mountCard(record())
    await wrapper.find('.todo-card__add-task').trigger('click')
    await nextTick()
    await nextTick()
    const added = patches[0].tasks!
    expect(added).toHaveLength(3)
    expect(added[2]).toEqual({
      id: expect.stringMatching(/^\d{13}[0-9a-z]{0,9}$/),
      content: '',
      completed: false,
    })
    const input = wrapper.find('.todo-card__task-input')
    expect(input.element.closest('[data-task-id]')?.getAttribute('data-task-id')).toBe(added[2].id)
    expect(document.activeElement).toBe(input.element)
    await input.trigger('blur')
    expect(current.value.tasks.map((t) => t.id)).toEqual(['t1', 't2'])
  })

  it('shows task texts as plain text until one is edited, then only that one as a field', async () => {
    const { wrapper } = mountCard(record())
    expect(wrapper.findAll('.todo-card__task-field').map((f) => f.text())).toEqual([
      '收集数据',
      '写总结',
    ])
    expect(wrapper.findAll('input[type="text"]')).toHaveLength(0)
    // Reachable by Tab, in task order.
    expect(wrapper.findAll('.todo-card__task-field').map((f) => f.attributes('tabindex'))).toEqual([
      '0',
      '0',
    ])

    const input = await editTask(wrapper, 1)
    expect((input.element as HTMLInputElement).value).toBe('写总结')
    expect(document.activeElement).toBe(input.element)
    expect((input.element as HTMLInputElement).selectionStart).toBe(3)
    expect(wrapper.findAll('.todo-card__task-field').map((f) => f.text())).toEqual(['收集数据'])

    await input.trigger('blur')
    expect(wrapper.findAll('.todo-card__task-input')).toHaveLength(0)
    expect(wrapper.findAll('.todo-card__task-field')).toHaveLength(2)
  })
})

describe('TodoCard delete', () => {
  it('asks first and deletes on 确认 only', async () => {
    const { wrapper } = mountCard(record())
    await wrapper.find('.todo-card__delete').trigger('click')
    expect(wrapper.find('.confirm-dialog__title').text()).toBe('确认删除')
    expect(wrapper.find('.confirm-dialog__message').text()).toBe(
      '确定要删除这个待办事项吗？删除后可在回收站中恢复（保留30天）。',
    )
    await wrapper.find('.confirm-dialog__cancel').trigger('click')
    expect(wrapper.emitted('delete')).toBeUndefined()
    await wrapper.find('.todo-card__delete').trigger('click')
    await wrapper.find('.confirm-dialog__confirm').trigger('click')
    expect(wrapper.emitted('delete')).toEqual([['1746000000000']])
    expect(wrapper.find('.confirm-dialog__title').exists()).toBe(false)
  })
})

describe('TodoCard read-only', () => {
  it('offers no editing, but ticks by box and by text', async () => {
    const todo = record()
    const { wrapper, patches } = mountCard(todo, true)
    expect(wrapper.find('.todo-card__delete').exists()).toBe(false)
    expect(wrapper.find('.todo-card__add-task').exists()).toBe(false)
    expect(wrapper.find('.todo-card__task-remove').exists()).toBe(false)
    expect(wrapper.find('.todo-card__task-input').exists()).toBe(false)
    await wrapper.find('.todo-card__date').trigger('click')
    await wrapper.find('.todo-card__title-area').trigger('dblclick')
    expect(wrapper.find('.todo-card__date-editor').exists()).toBe(false)
    expect(wrapper.find('.todo-card__title-input').exists()).toBe(false)

    await wrapper.findAll('.todo-card__task-check')[0].trigger('change')
    expect(patches[0].tasks).toEqual([{ ...todo.tasks[0], completed: true }, todo.tasks[1]])
    await wrapper.findAll('.todo-card__task-text')[1].trigger('click')
    expect(patches[1].tasks!.map((t) => t.completed)).toEqual([true, false])
    expect(wrapper.findAll('.todo-card__task')[0].classes()).toContain('todo-card__task--completed')
  })
})

describe('TodoCard look', () => {
  it('follows the white-background setting at once', async () => {
    const { wrapper } = mountCard(record())
    expect(wrapper.find('.todo-card__content').classes()).not.toContain('todo-card__content--white')
    AppStore.state.systemSettings.todoTasksWhiteBackground = true
    await nextTick()
    expect(wrapper.find('.todo-card__content').classes()).toContain('todo-card__content--white')
  })

  it('draws its colour, or light grey without one', () => {
    expect(mountCard(record()).wrapper.attributes('style')).toContain('background-color: #FFD6E7')
    expect(mountCard(record({ bgColor: '' })).wrapper.attributes('style')).toContain(
      'background-color: #f5f5f5',
    )
  })
})
