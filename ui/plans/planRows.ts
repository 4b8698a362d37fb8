// Where the plan list's rows sit, so that it draws only those in and near
// the view: a list of hundreds of plans is thousands of elements. The sizes
// are also the ones the list's styles give each row.

import { itemsInBand, rowLength, type Band } from '../todo/windowing'

export const PLAN_ROW_HEIGHT = 92
export const PLAN_ROW_GAP = 8

/** The rows [start, end) of `count` that overlap the band, plus the pinned row (it holds the focus). */
export function planRowsInBand(count: number, band: Band, pinned = -1): number[] {
  const { start, end } = itemsInBand(count, PLAN_ROW_HEIGHT, PLAN_ROW_GAP, band)
  const rows: number[] = []
  for (let i = start; i < end; i += 1) rows.push(i)
  if (pinned >= 0 && pinned < count && (pinned < start || pinned >= end)) {
    rows.push(pinned)
    rows.sort((a, b) => a - b)
  }
  return rows
}

export function planRowTop(index: number): number {
  return index * (PLAN_ROW_HEIGHT + PLAN_ROW_GAP)
}

/** The height of the whole list of `count` rows. */
export function planListHeight(count: number): number {
  return rowLength(count, PLAN_ROW_HEIGHT, PLAN_ROW_GAP)
}
