import { describe, expect, it } from 'vitest'
import {
  PLAN_ROW_GAP,
  PLAN_ROW_HEIGHT,
  planListHeight,
  planRowTop,
  planRowsInBand,
} from './planRows'

describe('the drawn plan rows', () => {
  const pitch = PLAN_ROW_HEIGHT + PLAN_ROW_GAP

  it.each([
    ['the top of the list', 0, 300, [0, 1, 2]],
    ['the last pixel of a row', PLAN_ROW_HEIGHT - 1, PLAN_ROW_HEIGHT, [0]],
    ['the gap after a row only', PLAN_ROW_HEIGHT, pitch, []],
    ['scrolled to row 250', 250 * pitch, 250 * pitch + 2 * pitch, [250, 251]],
    ['the end of the list', 498 * pitch, 10_000 * pitch, [498, 499]],
    ['past the end', 600 * pitch, 700 * pitch, []],
  ])('%s', (_, from, to, rows) => {
    expect(planRowsInBand(500, { from, to })).toEqual(rows)
  })

  it('keeps the focused row, wherever it is', () => {
    expect(planRowsInBand(500, { from: 0, to: pitch }, 400)).toEqual([0, 400])
    expect(planRowsInBand(500, { from: 0, to: pitch }, 0)).toEqual([0])
    expect(planRowsInBand(3, { from: 0, to: pitch }, 7)).toEqual([0])
  })

  it('places rows one pitch apart, with no gap after the last', () => {
    expect([planRowTop(0), planRowTop(2)]).toEqual([0, 2 * pitch])
    expect(planListHeight(0)).toBe(0)
    expect(planListHeight(3)).toBe(3 * PLAN_ROW_HEIGHT + 2 * PLAN_ROW_GAP)
  })
})
