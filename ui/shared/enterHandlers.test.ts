// Every Enter handler of the UI, pressed as a plain Enter and as the Enter
// that confirms an input-method candidate (pinyin): only the plain one acts.

import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import DashboardSearch from '../dashboard/DashboardSearch.vue'
import NoteForm from '../notes/NoteForm.vue'
import PlanDetail from '../plans/PlanDetail.vue'
import PlanDialog from '../plans/PlanDialog.vue'
import type { Plan } from '../plans/plans'
import TodoCard from '../todo/TodoCard.vue'

// The real editor needs a full browser; the form's other fields are what count here.
vi.mock('../notes/NoteMarkdownEditor.vue', () => ({
  __esModule: true,
  default: defineComponent(() => () => h('textarea')),
}))

const PLAN: Plan = { id: 1, createTime: 1, name: '计划', items: [], completed: 0 }

interface EnterHandler {
  /** Mounts the component and brings the field to where Enter is pressed. */
  open(): Promise<{ wrapper: VueWrapper; field: string }>
  /** Whether the component did what Enter asks for. */
  acted(wrapper: VueWrapper): boolean
}

const router = createRouter({
  history: createMemoryHistory(),
  routes: [{ path: '/:any(.*)*', component: { render: () => null } }],
})

const HANDLERS: Record<string, EnterHandler> = {
  'todo card title': {
    async open() {
      const wrapper = mount(TodoCard, {
        props: {
          todo: {
            id: 't',
            title: '旧',
            datetime: '',
            type: 'normal',
            tasks: [],
            icon: '',
            bgColor: '',
          },
        },
        attachTo: document.body,
      })
      await wrapper.find('.todo-card__title-area').trigger('dblclick')
      await wrapper.find('.todo-card__title-input').setValue('新')
      return { wrapper, field: '.todo-card__title-input' }
    },
    acted: (wrapper) => wrapper.emitted('update') !== undefined,
  },
  'plan dialog name': {
    async open() {
      const wrapper = mount(PlanDialog, { attachTo: document.body })
      await wrapper.find('.plan-dialog__name-input').setValue('新计划')
      return { wrapper, field: '.plan-dialog__name-input' }
    },
    acted: (wrapper) => wrapper.emitted('create') !== undefined,
  },
  'plan dialog new item': {
    async open() {
      const wrapper = mount(PlanDialog, { attachTo: document.body })
      await wrapper.find('.plan-dialog__add-input').setValue('一项')
      return { wrapper, field: '.plan-dialog__add-input' }
    },
    acted: (wrapper) => wrapper.findAll('.plan-checklist-row').length === 1,
  },
  'plan detail new item': {
    async open() {
      const wrapper = mount(PlanDetail, { props: { plan: PLAN }, attachTo: document.body })
      await wrapper.find('.plan-detail__add-input').setValue('一项')
      return { wrapper, field: '.plan-detail__add-input' }
    },
    acted: (wrapper) => wrapper.emitted('add-item') !== undefined,
  },
  'note form tag': {
    async open() {
      const wrapper = mount(NoteForm, {
        props: { note: null, availableTags: [] },
        attachTo: document.body,
      })
      await flushPromises()
      await wrapper.find('.note-form__tag-input').setValue('标签')
      return { wrapper, field: '.note-form__tag-input' }
    },
    acted: (wrapper) => wrapper.findAll('.note-form__selected-tags .note-form__tag').length === 1,
  },
  'dashboard search': {
    async open() {
      const wrapper = mount(DashboardSearch, {
        global: { plugins: [router] },
        attachTo: document.body,
      })
      await wrapper.find('.note-search__input').setValue('查')
      return { wrapper, field: '.note-search__input' }
    },
    acted: () => router.currentRoute.value.path === '/notes',
  },
}

const PRESSES: [string, KeyboardEventInit & { keyCode?: number }, boolean][] = [
  ['a plain Enter', { key: 'Enter', keyCode: 13 }, true],
  ['an Enter while composing', { key: 'Enter', isComposing: true, keyCode: 229 }, false],
  ['an Enter after the composition ended (key code 229)', { key: 'Enter', keyCode: 229 }, false],
]

let wrapper: VueWrapper | undefined

afterEach(async () => {
  wrapper?.unmount()
  wrapper = undefined
  vi.unstubAllGlobals()
  await router.replace('/')
})

describe.each(Object.entries(HANDLERS))('Enter in the %s', (_, handler) => {
  it.each(PRESSES)('%s acts: %s', async (_press, init, acts) => {
    vi.stubGlobal('alert', vi.fn())
    const opened = await handler.open()
    wrapper = opened.wrapper
    await wrapper.find(opened.field).trigger('keydown', init)
    await flushPromises()
    expect(handler.acted(wrapper)).toBe(acts)
  })
})
