import { enableAutoUnmount, flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { defineComponent, h } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { AppStore } from '../store/AppStore'
import TheGlobalSearch from './TheGlobalSearch.vue'

enableAutoUnmount(afterEach)

const Page = defineComponent(() => () => h('p'))

function setUp() {
  const router = createRouter({
    history: createMemoryHistory(),
    routes: ['/', '/todo', '/plans', '/notes'].map((path) => ({ path, component: Page })),
  })
  const wrapper = mount(TheGlobalSearch, { global: { plugins: [router] }, attachTo: document.body })
  return { router, wrapper }
}

function press(init: KeyboardEventInit, target: EventTarget = document.body) {
  target.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init }))
}

beforeEach(() => {
  localStorage.clear()
  localStorage.setItem(
    'todoList',
    JSON.stringify([
      { id: 'c1', title: '周会', tasks: [{ id: 't', content: '整理报销', completed: false }] },
    ]),
  )
  localStorage.setItem('plans', JSON.stringify([{ id: 7, name: '报销计划', items: [] }]))
  AppStore.state.notes = [
    { id: 'n1', createdAt: 1, updatedAt: 1, title: '出差', content: '**报销**流程', tags: [] },
  ]
})

describe('TheGlobalSearch', () => {
  it('Ctrl+K finds a card, a plan and a note by one word, grouped, the match marked', async () => {
    const { wrapper } = setUp()
    press({ key: 'k', code: 'KeyK', ctrlKey: true })
    await flushPromises()
    const field = wrapper.find('.global-search__input')
    expect(document.activeElement).toBe(field.element)
    await field.setValue('报销')
    const groups = wrapper.findAll('.global-search__group')
    expect(groups.map((group) => group.attributes('data-kind'))).toEqual(['card', 'plan', 'note'])
    expect(groups.map((group) => group.find('.global-search__group-name').text())).toEqual([
      '待办',
      '计划',
      '笔记',
    ])
    // Screen readers hear each group as a list of hits named after it.
    expect(
      groups.map((group) => [
        group.find('[role="list"]').attributes('aria-label'),
        group.findAll('[role="list"] > [role="listitem"] > .global-search__hit').length,
      ]),
    ).toEqual([
      ['待办', 1],
      ['计划', 1],
      ['笔记', 1],
    ])
    expect(wrapper.findAll('mark').map((mark) => mark.text())).toEqual(['报销', '报销', '报销'])
    expect(wrapper.text()).not.toContain('**')
  })

  it.each([
    [0, '/todo?card=c1'],
    [1, '/plans?plan=7'],
    [2, '/notes?noteId=n1&view=1'],
  ])('Enter on hit %i opens %s and closes the search', async (downs, path) => {
    const { router, wrapper } = setUp()
    press({ key: 'k', code: 'KeyK', ctrlKey: true })
    await flushPromises()
    const field = wrapper.find('.global-search__input')
    await field.setValue('报销')
    for (let i = 0; i < downs; i += 1) await field.trigger('keydown', { key: 'ArrowDown' })
    await field.trigger('keydown', { key: 'Enter' })
    await flushPromises()
    expect(router.currentRoute.value.fullPath).toBe(path)
    expect(wrapper.find('.global-search__input').exists()).toBe(false)
  })

  it('Escape closes it without going anywhere', async () => {
    const { router, wrapper } = setUp()
    press({ key: 'k', code: 'KeyK', ctrlKey: true })
    await flushPromises()
    await wrapper.find('.global-search__input').trigger('keydown', { key: 'Escape' })
    expect(wrapper.find('.global-search__input').exists()).toBe(false)
    expect(router.currentRoute.value.fullPath).toBe('/')
  })
})
