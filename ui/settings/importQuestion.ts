// Before an import replaces anything: what the file holds against what is
// there now, and, for a file that cannot be imported, what exactly is wrong
// with it, in words the user can act on.

import { readSections, type ImportSections } from './importSections'

export interface SectionCounts {
  settings: boolean
  todoList?: number
  notes?: number
  plans?: number
}

export type ImportInspection =
  | { ok: true; data: unknown; sections: ImportSections; counts: SectionCounts }
  | { ok: false; error: unknown; message: string }

/** Parses and checks a file's text without applying anything. */
export function inspectImport(text: string): ImportInspection {
  let data: unknown
  try {
    data = JSON.parse(text) as unknown
  } catch (error) {
    return { ok: false, error, message: describeImportError(error) }
  }
  try {
    const { sections } = readSections(data)
    return { ok: true, data, sections, counts: countsOf(sections) }
  } catch (error) {
    return { ok: false, error, message: describeImportError(error) }
  }
}

export function countsOf(sections: Partial<Record<keyof ImportSections, unknown>>): SectionCounts {
  const counts: SectionCounts = { settings: sections.systemSettings !== undefined }
  if (Array.isArray(sections.todoList)) counts.todoList = sections.todoList.length
  if (Array.isArray(sections.notes)) counts.notes = sections.notes.length
  if (Array.isArray(sections.plans)) counts.plans = sections.plans.length
  return counts
}

const LIST_NAMES = [
  ['todoList', '待办'],
  ['notes', '笔记'],
  ['plans', '计划'],
] as const

/**
 * "文件中：待办 12，笔记 30，计划 3；将替换当前的：待办 40，笔记 85，计划 5",
 * naming only what the file brings (and the settings when it holds them).
 */
export function importQuestion(file: SectionCounts, current: Required<SectionCounts>): string {
  const inFile: string[] = []
  const replaced: string[] = []
  for (const [key, name] of LIST_NAMES) {
    const count = file[key]
    if (count === undefined) continue
    inFile.push(`${name} ${count}`)
    replaced.push(`${name} ${current[key]}`)
  }
  if (file.settings) {
    inFile.push('系统设置')
    replaced.push('系统设置')
  }
  return `文件中：${inFile.join('，')}；将替换当前的：${replaced.join('，')}。\n导入前会自动备份当前数据。`
}

const SECTION_NAMES: Readonly<Record<string, string>> = {
  systemSettings: '系统设置',
  todoList: '待办事项',
  notes: '笔记',
  plans: '计划',
}

const PART_NAMES: Readonly<Record<string, string>> = {
  reminderTimes: '提醒时间',
  tasks: '任务',
  items: '待办项',
}

// What each checked field must hold, by its place: the record kind decides
// (a task's "completed" is true/false, a plan item's a number).
const EXPECTED: Readonly<Record<string, string>> = {
  'todoList.id': '文本',
  'todoList.title': '文本',
  'todoList.datetime': '文本',
  'todoList.type': '文本',
  'todoList.tasks': '列表',
  'todoList.icon': '文本',
  'todoList.bgColor': '文本',
  'todoList.dayOfWeek': '数字',
  'todoList.dayOfMonth': '数字',
  'tasks.id': '文本',
  'tasks.content': '文本',
  'tasks.completed': '“true”或“false”',
  'notes.id': '文本',
  'notes.createdAt': '数字（时间）',
  'notes.updatedAt': '数字（时间）',
  'notes.title': '文本',
  'notes.content': '文本',
  'notes.tags': '文本列表',
  'plans.id': '数字',
  'plans.name': '文本',
  'plans.items': '列表',
  'plans.createTime': '数字（时间）',
  'plans.completed': '数字',
  'plans.plannedCompletionTime': '数字（时间）',
  'items.id': '数字',
  'items.name': '文本',
  'items.completed': '数字（0 或 1）',
  'items.createTime': '数字（时间）',
  'items.completedAt': '数字（时间）',
  'reminderTimes.time': '数字（秒）',
  'reminderTimes.enabled': '“true”或“false”',
}

interface Place {
  /** "待办事项第 3 项的任务第 1 项" */
  text: string
  /** The innermost list or section, to look up what its fields must hold. */
  kind: string
}

/** "todoList[2].tasks[0]" as words. */
function placeOf(path: string): Place {
  let text = ''
  let kind = ''
  for (const step of path.split('.')) {
    const match = /^(\w+)((?:\[\d+\])*)$/.exec(step)
    if (!match) return { text: path, kind }
    const [, name, indexes] = match
    const label = SECTION_NAMES[name] ?? PART_NAMES[name]
    if (label === undefined) return { text: path, kind }
    text += text === '' ? label : `的${label}`
    kind = name
    for (const [, index] of indexes.matchAll(/\[(\d+)\]/g)) text += `第 ${Number(index) + 1} 项`
  }
  return { text, kind }
}

/** The message for a file that could not be imported. */
export function describeImportError(error: unknown): string {
  if (error instanceof SyntaxError)
    return '导入失败：文件不是有效的 JSON 文本，请检查文件格式是否正确'
  const text = error instanceof Error ? error.message : ''
  if (
    text === 'the file holds null' ||
    (error instanceof Error && error.name === 'ImportEmptyError')
  ) {
    return '导入失败：文件中没有可导入的数据（需要 systemSettings、todoList、notes 或 plans 之一）'
  }
  let match = /^(.+)\.(\w+) is (missing or )?of the wrong type$/.exec(text)
  if (match) {
    const place = placeOf(match[1])
    const expected = EXPECTED[`${place.kind}.${match[2]}`]
    const problem = match[3] ? '缺失或类型不对' : '类型不对'
    const wanted = expected ? `，应为${expected}` : ''
    return `导入失败：${place.text}的“${match[2]}”${problem}${wanted}`
  }
  match = /^(.+) is not (an object|a list)$/.exec(text)
  if (match) {
    const wanted = match[2] === 'a list' ? '列表' : '对象（{ … }）'
    return `导入失败：${placeOf(match[1]).text}应为${wanted}`
  }
  match = /^(\w+) holds the id (.*) twice$/.exec(text)
  if (match) {
    return `导入失败：${SECTION_NAMES[match[1]] ?? match[1]}中编号 ${match[2]} 出现了两次`
  }
  return '导入失败，请检查文件格式是否正确！'
}
