import { mount, type VueWrapper } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import PlanDialog from './PlanDialog.vue'
import { TEST_ZONES, inZone } from './inZone'
import type { Plan, PlanDraft, PlanEdit } from './plans'

const PLANNED = Date.UTC(2025, 5, 15)

function storedPlan(): Plan {
  return {
    id: 1000,
    createTime: 1000,
    name: '旅行',
    items: [
      { id: 1001, name: '订票', completed: 1, createTime: 1000, completedAt: 1500 },
      { id: 1002, name: '收拾行李', completed: 0, createTime: 1000 },
    ],
    completed: 0,
    plannedCompletionTime: PLANNED,
  }
}

let wrapper: VueWrapper | undefined

function open(props: { editMode?: boolean; plan?: Plan | null } = {}) {
  wrapper = mount(PlanDialog, { props, attachTo: document.body })
  return wrapper
}

async function addItem(w: VueWrapper, text: string) {
  await w.find('.plan-dialog__add-input').setValue(text)
  await w.find('.plan-dialog__add-button').trigger('click')
}

function itemNames(w: VueWrapper) {
  return w.findAll('.plan-checklist-row__name').map((node) => node.text())
}

const alertSpy = vi.fn()

beforeEach(() => {
  alertSpy.mockClear()
  vi.stubGlobal('alert', alertSpy)
})

afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  vi.unstubAllGlobals()
})

describe('PlanDialog in create mode', () => {
  it('starts empty with the name box focused', () => {
    const w = open()
    expect(w.find('.plan-dialog__heading').text()).toBe('创建新计划')
    expect(w.find('.plan-dialog__submit').text()).toBe('创建计划')
    expect(document.activeElement).toBe(w.find('.plan-dialog__name-input').element)
    expect(w.find('.plan-dialog__items-empty').text()).toBe('暂无待办项，请添加')
  })

  it.each(['', '   '])(
    'a blank name %j shows the message box and keeps the entries',
    async (name) => {
      const w = open()
      await w.find('.plan-dialog__name-input').setValue(name)
      await addItem(w, '第一项')
      await w.find('.plan-dialog__submit').trigger('click')
      expect(alertSpy).toHaveBeenCalledWith('请输入计划名称')
      expect(w.emitted('create')).toBeUndefined()
      expect(itemNames(w)).toEqual(['第一项'])
    },
  )

  it('adds, ticks and removes items, then creates with the trimmed name and date', async () => {
    const w = open()
    await w.find('.plan-dialog__name-input').setValue('  学习计划 ')
    await w.find('.plan-dialog__date-input').setValue('2025-06-15')
    await addItem(w, '  读书  ')
    await addItem(w, '   ')
    await w.find('.plan-dialog__add-input').setValue('跑步')
    await w.find('.plan-dialog__add-input').trigger('keydown', { key: 'Enter' })
    await addItem(w, '写作')
    expect(itemNames(w)).toEqual(['读书', '跑步', '写作'])
    expect((w.find('.plan-dialog__add-input').element as HTMLInputElement).value).toBe('')

    await w.findAll('.plan-checklist-row__check')[0].trigger('click')
    await w.findAll('.plan-checklist-row__delete')[1].trigger('click')
    expect(w.findAll('.plan-checklist-row--done')).toHaveLength(1)
    await w.find('.plan-dialog__submit').trigger('click')

    expect(w.emitted('create')).toEqual([
      [
        {
          name: '学习计划',
          items: [
            { name: '读书', completed: 1 },
            { name: '写作', completed: 0 },
          ],
          plannedCompletionTime: PLANNED,
        } satisfies PlanDraft,
      ],
    ])
  })

  it('leaves the date out when none is chosen, and submits on Enter in the name box', async () => {
    const w = open()
    await w.find('.plan-dialog__name-input').setValue('无日期')
    await w.find('.plan-dialog__name-input').trigger('keydown', { key: 'Enter' })
    const [[draft]] = w.emitted('create') as [[PlanDraft]]
    expect(draft).toEqual({ name: '无日期', items: [] })
    expect('plannedCompletionTime' in draft).toBe(false)
  })

  it('an Enter that confirms an input-method candidate adds and submits nothing', async () => {
    const w = open()
    await w.find('.plan-dialog__name-input').setValue('计划')
    await w.find('.plan-dialog__name-input').trigger('keydown', { key: 'Enter', isComposing: true })
    await w.find('.plan-dialog__add-input').setValue('du')
    await w.find('.plan-dialog__add-input').trigger('keydown', { key: 'Enter', keyCode: 229 })
    expect(itemNames(w)).toEqual([])
    expect(w.emitted('create')).toBeUndefined()
  })

  it.each([
    ['the close button', (w: VueWrapper) => w.find('.plan-dialog__close').trigger('click')],
    ['取消', (w: VueWrapper) => w.find('.plan-dialog__cancel').trigger('click')],
    [
      'Escape',
      (w: VueWrapper) => w.find('.plan-dialog__name-input').trigger('keydown', { key: 'Escape' }),
    ],
    [
      'a click on the backdrop',
      async (w: VueWrapper) => {
        await w.find('.plan-dialog').trigger('mousedown')
        await w.find('.plan-dialog').trigger('click')
      },
    ],
  ])('%s closes', async (_, action) => {
    const w = open()
    await action(w)
    expect(w.emitted('close')).toHaveLength(1)
  })

  it('Ctrl+Enter submits like the submit button; a blank name is refused the same way', async () => {
    const w = open()
    const name = w.find('.plan-dialog__name-input')
    await name.trigger('keydown', { key: 'Enter', ctrlKey: true })
    expect(alertSpy).toHaveBeenCalledTimes(1)
    expect(alertSpy).toHaveBeenCalledWith('请输入计划名称')
    await name.setValue(' 旅行 ')
    await w.find('.plan-dialog__add-input').setValue('订票')
    await w.find('.plan-dialog__add-input').trigger('keydown', { key: 'Enter', ctrlKey: true })
    expect(w.emitted('create')).toEqual([[{ name: '旅行', items: [] }]])
  })

  it('a press inside the panel released on the backdrop does not close', async () => {
    const w = open()
    await w.find('.plan-dialog__name-input').trigger('mousedown')
    await w.find('.plan-dialog').trigger('click')
    expect(w.emitted('close')).toBeUndefined()
  })
})

describe('PlanDialog in edit mode', () => {
  for (const zone of TEST_ZONES) {
    inZone(zone, () => {
      it('takes the name, items and the chosen date from the plan', () => {
        const w = open({ editMode: true, plan: storedPlan() })
        expect(w.find('.plan-dialog__heading').text()).toBe('编辑计划')
        expect(w.find('.plan-dialog__submit').text()).toBe('保存修改')
        expect((w.find('.plan-dialog__name-input').element as HTMLInputElement).value).toBe('旅行')
        expect((w.find('.plan-dialog__date-input').element as HTMLInputElement).value).toBe(
          '2025-06-15',
        )
        expect(itemNames(w)).toEqual(['订票', '收拾行李'])
        expect(w.findAll('.plan-checklist-row--done')).toHaveLength(1)
      })

      it('saving unchanged keeps the date and every field of the plan', async () => {
        const plan = storedPlan()
        const w = open({ editMode: true, plan })
        await w.find('.plan-dialog__submit').trigger('click')
        const [[edit]] = w.emitted('update') as [[PlanEdit]]
        expect(edit.plannedCompletionTime).toBe(PLANNED)
        expect(edit).toMatchObject({ id: 1000, createTime: 1000, completed: 0, name: '旅行' })
        expect(edit.items).toEqual([
          { id: 1001, createTime: 1000, name: '订票', completed: 1 },
          { id: 1002, createTime: 1000, name: '收拾行李', completed: 0 },
        ])
      })
    })
  }

  it('clearing the date removes the key from the update', async () => {
    const w = open({ editMode: true, plan: storedPlan() })
    await w.find('.plan-dialog__date-input').setValue('')
    await w.find('.plan-dialog__submit').trigger('click')
    const [[edit]] = w.emitted('update') as [[PlanEdit]]
    expect('plannedCompletionTime' in edit).toBe(false)
  })

  it('removing and ticking items then cancelling leaves the plan unchanged', async () => {
    const plan = storedPlan()
    const before = structuredClone(plan)
    const w = open({ editMode: true, plan })
    await w.findAll('.plan-checklist-row__check')[1].trigger('click')
    await w.findAll('.plan-checklist-row__delete')[0].trigger('click')
    await w.find('.plan-dialog__name-input').setValue('改名')
    await w.find('.plan-dialog__cancel').trigger('click')
    expect(w.emitted('close')).toHaveLength(1)
    expect(w.emitted('update')).toBeUndefined()
    expect(plan).toEqual(before)
  })

  it('reports kept items with their ids and new ones without', async () => {
    const w = open({ editMode: true, plan: storedPlan() })
    await w.findAll('.plan-checklist-row__delete')[0].trigger('click')
    await addItem(w, '买保险')
    await w.find('.plan-dialog__submit').trigger('click')
    const [[edit]] = w.emitted('update') as [[PlanEdit]]
    expect(edit.items).toEqual([
      { id: 1002, createTime: 1000, name: '收拾行李', completed: 0 },
      { name: '买保险', completed: 0 },
    ])
  })
})
