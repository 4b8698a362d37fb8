// What an import file holds: the sections it brings, each checked against
// the shape the rest of the program relies on. A file is taken whole or not
// at all, so every present section is checked before anything is written.

import type { Plan } from '../plans/plans'
import { isRecord } from '../shared/isRecord'
import { EXPORTED_KEYS } from '../store/registry'
import { checkSettingsFields, type SettingsField } from '../store/settingsFields'
import type { Note, SystemSettings } from '../store/types'
import type { TodoRecord } from '../todo/types'

export interface ImportSections {
  /** The known settings fields that passed their checks. */
  systemSettings?: Partial<SystemSettings>
  todoList?: TodoRecord[]
  notes?: Note[]
  plans?: Plan[]
}

/** The sections of a file, and the settings fields it held wrong (they take their defaults). */
export interface ReadSections {
  sections: ImportSections
  resetFields: SettingsField[]
}

/** The documents an import file may bring, in the registry's order. */
export const SECTION_KEYS = EXPORTED_KEYS

/** Thrown for a file whose content has not the expected shape. */
export class ImportFormatError extends Error {
  override name = 'ImportFormatError'
}

/** Thrown for a file that holds none of the sections. */
export class ImportEmptyError extends Error {
  override name = 'ImportEmptyError'
}

/** Thrown for a list with two records of one id: editing one would overwrite the other. */
export class ImportDuplicateIdError extends Error {
  override name = 'ImportDuplicateIdError'
}

/** A section counts when its key holds anything but null, false, zero or an empty text. */
export function isPresent(value: unknown): boolean {
  return value !== undefined && value !== null && value !== false && value !== 0 && value !== ''
}

/**
 * The present sections of a parsed file. Throws `ImportFormatError` when one
 * is malformed, `ImportDuplicateIdError` when a list holds an id twice, and
 * `ImportEmptyError` when there is no section at all.
 */
export function readSections(data: unknown): ReadSections {
  if (data === null) throw new ImportFormatError('the file holds null')
  const sections: ImportSections = {}
  let resetFields: SettingsField[] = []
  if (isRecord(data)) {
    const settings = sectionOf(data, 'systemSettings')
    const todoList = sectionOf(data, 'todoList')
    const notes = sectionOf(data, 'notes')
    const plans = sectionOf(data, 'plans')
    if (settings !== undefined) {
      if (!isRecord(settings)) throw new ImportFormatError('systemSettings is not an object')
      const checked = checkSettingsFields(settings)
      sections.systemSettings = checked.fields
      resetFields = checked.reset
    }
    if (todoList !== undefined) sections.todoList = unique('todoList', checkTodoList(todoList))
    if (notes !== undefined) sections.notes = unique('notes', checkNotes(notes))
    if (plans !== undefined) sections.plans = unique('plans', checkPlans(plans))
  }
  if (Object.keys(sections).length === 0) throw new ImportEmptyError('the file holds no section')
  return { sections, resetFields }
}

function unique<T extends { id: unknown }>(where: string, list: T[]): T[] {
  const seen = new Set<unknown>()
  for (const record of list) {
    if (seen.has(record.id)) {
      throw new ImportDuplicateIdError(`${where} holds the id ${String(record.id)} twice`)
    }
    seen.add(record.id)
  }
  return list
}

function sectionOf(file: Record<string, unknown>, key: keyof ImportSections): unknown {
  if (!Object.hasOwn(file, key)) return undefined
  const value = file[key]
  return isPresent(value) ? value : undefined
}

type Check = (value: unknown) => boolean

const isText: Check = (value) => typeof value === 'string'
const isFlag: Check = (value) => typeof value === 'boolean'
// JSON numbers past the double range parse as Infinity and would be saved as null.
const isNumber: Check = (value) => typeof value === 'number' && Number.isFinite(value)
const isNumberOrNull: Check = (value) => value === null || isNumber(value)

/** Checks the members of `record` named in `required` (must be there) and `optional` (where there). */
function checkMembers(
  where: string,
  record: unknown,
  required: Readonly<Record<string, Check>>,
  optional: Readonly<Record<string, Check>> = {},
): Record<string, unknown> {
  if (!isRecord(record)) throw new ImportFormatError(`${where} is not an object`)
  for (const [member, check] of Object.entries(required)) {
    if (!Object.hasOwn(record, member) || !check(record[member])) {
      throw new ImportFormatError(`${where}.${member} is missing or of the wrong type`)
    }
  }
  for (const [member, check] of Object.entries(optional)) {
    if (Object.hasOwn(record, member) && !check(record[member])) {
      throw new ImportFormatError(`${where}.${member} is of the wrong type`)
    }
  }
  return record
}

function checkList<T>(
  where: string,
  value: unknown,
  checkEntry: (where: string, entry: unknown) => T,
): T[] {
  if (!Array.isArray(value)) throw new ImportFormatError(`${where} is not a list`)
  value.forEach((entry, index) => checkEntry(`${where}[${index}]`, entry))
  return value as T[]
}

const TODO_TASK = { id: isText, content: isText, completed: isFlag }

function checkTodoList(value: unknown): TodoRecord[] {
  return checkList('todoList', value, (where, entry) => {
    const card = checkMembers(
      where,
      entry,
      { id: isText, title: isText, datetime: isText, type: isText, tasks: Array.isArray },
      { icon: isText, bgColor: isText, dayOfWeek: isNumberOrNull, dayOfMonth: isNumberOrNull },
    )
    checkList(`${where}.tasks`, card.tasks, (taskWhere, task) =>
      checkMembers(taskWhere, task, TODO_TASK),
    )
    return card as unknown as TodoRecord
  })
}

const isTextList: Check = (value) => Array.isArray(value) && value.every(isText)

const NOTE = {
  id: isText,
  createdAt: isNumber,
  updatedAt: isNumber,
  title: isText,
  content: isText,
  tags: isTextList,
}

function checkNotes(value: unknown): Note[] {
  return checkList(
    'notes',
    value,
    (where, entry) => checkMembers(where, entry, NOTE) as unknown as Note,
  )
}

const PLAN_ITEM = { id: isNumber, name: isText }
const PLAN_ITEM_OPTIONAL = { completed: isNumber, createTime: isNumber, completedAt: isNumber }

function checkPlans(value: unknown): Plan[] {
  return checkList('plans', value, (where, entry) => {
    const plan = checkMembers(
      where,
      entry,
      { id: isNumber, name: isText, items: Array.isArray },
      { createTime: isNumber, completed: isNumber, plannedCompletionTime: isNumber },
    )
    checkList(`${where}.items`, plan.items, (itemWhere, item) =>
      checkMembers(itemWhere, item, PLAN_ITEM, PLAN_ITEM_OPTIONAL),
    )
    return plan as unknown as Plan
  })
}
