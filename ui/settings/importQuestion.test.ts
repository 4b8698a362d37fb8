import { describe, expect, it } from 'vitest'
import { describeImportError, importQuestion, inspectImport } from './importQuestion'

const NOTE = { id: 'n1', createdAt: 1, updatedAt: 1, title: 't', content: 'c', tags: [] }
const CARD = { id: 'c1', title: 't', datetime: '', type: 'normal', tasks: [] }

describe('importQuestion', () => {
  const current = { settings: true, todoList: 40, notes: 85, plans: 5 }

  it.each([
    [
      'all lists',
      { settings: false, todoList: 12, notes: 30, plans: 3 },
      '文件中：待办 12，笔记 30，计划 3；将替换当前的：待办 40，笔记 85，计划 5。',
    ],
    ['notes only', { settings: false, notes: 0 }, '文件中：笔记 0；将替换当前的：笔记 85。'],
    ['settings only', { settings: true }, '文件中：系统设置；将替换当前的：系统设置。'],
  ])('%s', (_, file, first) => {
    expect(importQuestion(file, current).split('\n')[0]).toBe(first)
  })
})

describe('inspectImport: what a file holds, or what is wrong with it', () => {
  it('counts the sections of a good file and applies nothing', () => {
    const inspection = inspectImport(
      JSON.stringify({ notes: [NOTE], todoList: [CARD, { ...CARD, id: 'c2' }] }),
    )
    expect(inspection.ok && inspection.counts).toEqual({ settings: false, todoList: 2, notes: 1 })
  })

  it.each([
    ['not JSON', '{', '导入失败：文件不是有效的 JSON 文本，请检查文件格式是否正确'],
    [
      'null',
      'null',
      '导入失败：文件中没有可导入的数据（需要 systemSettings、todoList、notes 或 plans 之一）',
    ],
    [
      'a list',
      '[1]',
      '导入失败：文件中没有可导入的数据（需要 systemSettings、todoList、notes 或 plans 之一）',
    ],
    ['notes not a list', '{"notes": {"a": 1}}', '导入失败：笔记应为列表'],
    [
      'a note without tags',
      JSON.stringify({ notes: [NOTE, { ...NOTE, id: 'n2', tags: undefined }] }),
      '导入失败：笔记第 2 项的“tags”缺失或类型不对，应为文本列表',
    ],
    [
      'a note with a text date',
      JSON.stringify({ notes: [{ ...NOTE, createdAt: '昨天' }] }),
      '导入失败：笔记第 1 项的“createdAt”缺失或类型不对，应为数字（时间）',
    ],
    [
      'a task ticked as text',
      JSON.stringify({
        todoList: [{ ...CARD, tasks: [{ id: 't', content: 'x', completed: 'yes' }] }],
      }),
      '导入失败：待办事项第 1 项的任务第 1 项的“completed”缺失或类型不对，应为“true”或“false”',
    ],
    [
      'a card with a text day',
      JSON.stringify({ todoList: [{ ...CARD, dayOfWeek: '一' }] }),
      '导入失败：待办事项第 1 项的“dayOfWeek”类型不对，应为数字',
    ],
    [
      'a plan item of another shape',
      JSON.stringify({ plans: [{ id: 1, name: 'p', items: [{ id: 'x', name: 'i' }] }] }),
      '导入失败：计划第 1 项的待办项第 1 项的“id”缺失或类型不对，应为数字',
    ],
    [
      'two cards of one id',
      JSON.stringify({ todoList: [CARD, CARD] }),
      '导入失败：待办事项中编号 c1 出现了两次',
    ],
  ])('%s', (_, text, message) => {
    const inspection = inspectImport(text)
    expect(inspection.ok).toBe(false)
    if (!inspection.ok) expect(inspection.message).toBe(message)
  })

  it('a wrong settings field is no failure: it takes its default when imported', () => {
    const text = JSON.stringify({
      systemSettings: { reminderTimes: [{ time: '1h', enabled: true }] },
    })
    expect(inspectImport(text).ok).toBe(true)
  })

  it('an unknown failure keeps the general message', () => {
    expect(describeImportError(new Error('something else'))).toBe(
      '导入失败，请检查文件格式是否正确！',
    )
  })
})
