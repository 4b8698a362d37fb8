import { describe, expect, it } from 'vitest'
import { EMPTY_TRASH } from '../trash/trash'
import { planApplication, planApplicationInSlices } from './apply'
import {
  allChanges,
  detectLocalChanges,
  firstChanges,
  firstChangesInSlices,
  mergeChanges,
  mergeChangesInSlices,
  type LocalLists,
} from './changes'
import { HybridClock } from './hlc'
import { card, note, plan } from './simulatedComputer'
import { slicer, type Slicer } from './slices'
import { emptyItems, type SyncedDocument } from './syncState'

type Row = Record<string, unknown> & { id: string | number }

/** A clock that moves one millisecond each time it is read: slices end by count, not speed. */
function countingSlices(): Slicer & { pauses: number } {
  let ms = 0
  const slices = {
    ...slicer(
      async () => {
        slices.pauses += 1
      },
      () => (ms += 1),
      8,
    ),
    pauses: 0,
  }
  return slices
}

const options = (deviceId: string) => ({ deviceId, deviceName: deviceId, restoredFrom: null })

/**
 * A's 300 records, and B, which already knows part of them and has since
 * changed some of those notes (each a conflict copy when A's text wins),
 * deleted a card and added records of its own.
 */
function twoComputers() {
  const fromA: Record<SyncedDocument, Row[]> = {
    notes: Array.from({ length: 150 }, (_, i) => note(`n${i}`, `笔记${i}`, `A 的第${i}篇`)),
    todoList: Array.from({ length: 100 }, (_, i) =>
      card(`c${i}`, `卡片${i}`, [{ id: `t${i}`, content: '任务' }]),
    ),
    plans: Array.from({ length: 50 }, (_, i) => plan(i, `计划${i}`, [{ id: 1, name: '一步' }])),
  }
  const knownByB: Record<SyncedDocument, Row[]> = {
    notes: fromA.notes.slice(0, 40),
    todoList: fromA.todoList.slice(0, 20),
    plans: [],
  }
  const agreed = detectLocalChanges(
    emptyItems(),
    knownByB,
    new HybridClock('A', () => 10),
    options('A'),
  ).items
  // A edits the texts B edits too, later: B keeps its own as copies.
  const editedOnA = {
    ...fromA,
    // And deletes c5, which B knows.
    todoList: fromA.todoList.filter((row) => row.id !== 'c5'),
    notes: fromA.notes.map((n, i) => (i < 40 && i % 4 === 0 ? { ...n, content: `A 改的${i}` } : n)),
  }
  const a = detectLocalChanges(
    agreed,
    editedOnA,
    new HybridClock('A', () => 30),
    options('A'),
  ).items
  const bLists: LocalLists = {
    notes: [
      ...knownByB.notes.map((n, i) => (i % 4 === 0 ? { ...n, content: `B 改的${i}` } : n)),
      note('mine', '本机', '只在 B'),
    ],
    todoList: knownByB.todoList.slice(1),
    plans: [plan(900, 'B 的计划')],
  }
  const b = detectLocalChanges(agreed, bLists, new HybridClock('B', () => 20), options('B')).items
  return { a, b, bLists }
}

describe('long stretches of a round, run in slices', () => {
  it('a large merge gives the thread back many times and ends exactly as the merge in one go', async () => {
    const { a, b } = twoComputers()
    const changes = allChanges(a)
    const me = { deviceId: 'B', deviceName: 'B' }
    const whole = { ...b }
    const wholeClock = new HybridClock('B', () => 40)
    const merged = mergeChanges(whole, changes, wholeClock, me)
    const sliced = { ...b }
    const slicedClock = new HybridClock('B', () => 40)
    const slices = countingSlices()
    const slicedMerge = await mergeChangesInSlices(sliced, changes, slicedClock, me, slices)

    expect(slices.pauses).toBeGreaterThan(1)
    expect(merged.copies).toBeGreaterThan(0)
    expect(slicedMerge).toEqual(merged)
    expect(sliced).toEqual(whole)
    expect(slicedClock.last()).toBe(wholeClock.last())

    // What the merge makes of B's documents, and what B sends on a first round, alike.
    const applied = planApplication(whole, merged.touched, twoComputers().bLists, EMPTY_TRASH, 50)
    const planSlices = countingSlices()
    const slicedPlan = await planApplicationInSlices(
      sliced,
      slicedMerge.touched,
      twoComputers().bLists,
      EMPTY_TRASH,
      50,
      planSlices,
    )
    expect(planSlices.pauses).toBeGreaterThan(1)
    expect(applied.added).toBeGreaterThan(0)
    expect(applied.removed).toBe(1)
    expect(applied.changed).toBeGreaterThan(0)
    expect(slicedPlan).toEqual(applied)
    const firstSlices = countingSlices()
    expect(await firstChangesInSlices(b, sliced, 'B', firstSlices)).toEqual(
      firstChanges(b, whole, 'B'),
    )
    expect(firstSlices.pauses).toBeGreaterThan(1)
  })

  it('without a pause the work runs in one go', async () => {
    const { a, b } = twoComputers()
    const tables = { ...b }
    const clock = new HybridClock('B', () => 40)
    const me = { deviceId: 'B', deviceName: 'B' }
    let settled = false
    const merging = mergeChangesInSlices(tables, allChanges(a), clock, me, null).then(() => {
      settled = true
    })
    // Already merged before the caller's next await: nothing waited in between.
    expect(Object.keys(tables.notes).length).toBeGreaterThan(Object.keys(b.notes).length)
    await merging
    expect(settled).toBe(true)
  })
})
