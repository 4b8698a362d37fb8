// The trash as the pages use it: a delete hands the whole record here and
// gets an undo toast; the trash view restores or deletes for good; expired
// items are purged at start-up and every hour after.

import { toRaw } from 'vue'
import { plansDocument } from '../plans/plansDocument'
import { restoreItem, type Plan, type PlanItem } from '../plans/plans'
import { showNotice } from '../shared/notices'
import { AppStore } from '../store/AppStore'
import { documents } from '../store/documents'
import type { Note } from '../store/types'
import { todoListDocument } from '../todo/todoDocument'
import { mergeCardPatch, withCurrentTicks } from '../todo/occurrenceTicks'
import type { TodoRecord, TodoTask } from '../todo/types'
import {
  EMPTY_TRASH,
  deleteForGood,
  emptyTrash,
  moveToTrash,
  placeBack,
  purgeExpired,
  putBack,
  takeFromTrash,
  titleOf,
  type Deleted,
  type Trash,
  type TrashItem,
} from './trash'
import { deletedMessage, offerUndo } from './undo'

export const trashDocument = documents.trash

/** The trash in memory; empty when nothing readable is stored (unreadable text is kept aside). Reactive. */
export function readTrash(): Trash {
  const read = trashDocument.loadLogged()
  return read.kind === 'ok' ? read.value : EMPTY_TRASH
}

function saveTrash(trash: Trash): void {
  if (trash !== readTrash()) void trashDocument.save(trash)
}

/**
 * Keeps a record the user just deleted from its list (the caller has
 * removed it) and offers to undo the delete.
 */
export function trashDeleted(deleted: Deleted, now: number = Date.now()): TrashItem {
  const { trash, item } = moveToTrash(
    readTrash(),
    { ...deleted, record: toRaw(deleted.record) },
    now,
  )
  saveTrash(trash)
  offerUndo(deletedMessage(titleOf(item)), () => void restoreFromTrash(item.trashId), true)
  return item
}

/** What a restore did: the record as it is back, and whether it needed a new id. */
export interface Restored {
  item: TrashItem
  record: TrashItem['record']
  renamed: boolean
}

function storedList(document: typeof todoListDocument | typeof plansDocument): readonly unknown[] {
  const read = document.load()
  return read.kind === 'ok' ? read.value : []
}

/** Puts an item back into its list. Null when the trash no longer holds it. */
export function restoreFromTrash(trashId: string, now: number = Date.now()): Restored | null {
  const taken = takeFromTrash(readTrash(), trashId)
  if (!taken) return null
  const { item } = taken
  let restored: Omit<Restored, 'item'>
  switch (item.document) {
    case 'todoList': {
      const back = putBack(storedList(todoListDocument), item, now)
      restored = back
      void todoListDocument.save(back.list)
      break
    }
    case 'plans': {
      const back = putBack(storedList(plansDocument) as readonly Plan[], item, now)
      restored = back
      void plansDocument.save(back.list)
      break
    }
    case 'notes': {
      const place = placeBack(AppStore.state.notes, item, now)
      restored = place
      AppStore.insertNote(place.record as unknown as Note, place.index)
      break
    }
  }
  saveTrash(taken.trash)
  return { item, ...restored }
}

/** Deletes an item for good; its deletion record is kept for a while. */
export function deleteTrashItem(trashId: string, now: number = Date.now()): void {
  saveTrash(deleteForGood(readTrash(), trashId, now))
}

/** Deletes every item for good; how many there were. */
export function emptyTheTrash(now: number = Date.now()): number {
  const trash = readTrash()
  saveTrash(emptyTrash(trash, now))
  return trash.items.length
}

/** Purges what has expired; writes only when something did. */
export function purgeTrash(now: number = Date.now()): void {
  saveTrash(purgeExpired(readTrash(), now))
}

const PURGE_EVERY_MS = 60 * 60 * 1000

/** The purge at start-up, then every hour, so a window open for days still purges daily. */
export function startTrashUpkeep(): void {
  purgeTrash()
  setInterval(() => purgeTrash(), PURGE_EVERY_MS)
}

/** The task removed from a card's checklist, when the change is just that. */
export function removedTask(
  before: readonly TodoTask[],
  after: readonly TodoTask[],
): { task: TodoTask; index: number } | null {
  if (after.length !== before.length - 1) return null
  const index = before.findIndex((task, at) => after[at]?.id !== task.id)
  if (index < 0) return null
  const rest = [...before.slice(0, index), ...before.slice(index + 1)]
  return rest.every((task, at) => task.id === after[at].id) ? { task: before[index], index } : null
}

/** Offers the undo of a task removed from a card: it goes back at its place. */
export function offerTaskUndo(cardId: string, task: TodoTask, index: number): void {
  offerUndo(
    deletedMessage(task.content.trim() || '（空任务）'),
    () => {
      const read = todoListDocument.load()
      if (read.kind !== 'ok') return
      const now = new Date()
      const list = read.value.slice()
      const at = list.findIndex((entry) => (entry as TodoRecord | null)?.id === cardId)
      if (at < 0) return
      const card = withCurrentTicks(list[at] as TodoRecord, now)
      const tasks = Array.isArray(card.tasks) ? card.tasks : []
      if (tasks.some((entry) => entry.id === task.id)) return
      const back = [...tasks.slice(0, index), task, ...tasks.slice(index)]
      list[at] = mergeCardPatch(card, { tasks: back }, now)
      void todoListDocument.save(list)
    },
    false,
  )
}

/** Offers the undo of an item removed from a plan. */
export function offerPlanItemUndo(planId: number, item: PlanItem, index: number): void {
  offerUndo(
    deletedMessage(item.name.trim() || '（空项）'),
    () => {
      const plans = storedList(plansDocument) as readonly Plan[]
      const next = restoreItem(plans, planId, toRaw(item), index)
      if (next !== plans) void plansDocument.save(next)
    },
    false,
  )
}

/** Restores from the trash view and says so. */
export function restoreAndTell(trashId: string): void {
  const restored = restoreFromTrash(trashId)
  if (!restored) return
  const title = titleOf(restored.item)
  showNotice(
    restored.renamed ? `已恢复「${title}」（原编号已被占用，已换用新编号）` : `已恢复「${title}」`,
    'success',
  )
}
