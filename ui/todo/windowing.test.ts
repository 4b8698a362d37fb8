import { describe, expect, it } from 'vitest'
import {
  CARD_GAP,
  CARD_WIDTH,
  LIST_GROUP_GAP,
  blocksInBand,
  itemsInBand,
  layoutStack,
  listGroupHeight,
  rowLength,
  timelineGroupHeight,
  viewBand,
} from './windowing'

describe('a stack of groups', () => {
  // Three list groups, the middle one selected: 339, 369 and 339 px, 30 apart.
  const layout = layoutStack([false, true, false].map(listGroupHeight), LIST_GROUP_GAP)

  it('places each group under the last, with no gap after the end', () => {
    expect(layout.tops).toEqual([0, 369, 768])
    expect(layout.height).toBe(1107)
  })

  it.each([
    ['the top of the list', { from: 0, to: 300 }, [0]],
    ['the gap between two groups only', { from: 340, to: 368 }, []],
    ['the last pixel of a group', { from: 338, to: 339 }, [0]],
    ['one pixel into the next group', { from: 338, to: 370 }, [0, 1]],
    ['everything', { from: 0, to: 5000 }, [0, 1, 2]],
    ['past the end', { from: 1107, to: 2000 }, []],
    ['the end of the list', { from: 800, to: 2000 }, [2]],
  ])('%s → groups %j', (_, band, expected) => {
    expect(blocksInBand(layout, band)).toEqual(expected)
  })

  it('keeps a pinned group drawn far from the view, in order, once', () => {
    expect(blocksInBand(layout, { from: 800, to: 900 }, [0])).toEqual([0, 2])
    expect(blocksInBand(layout, { from: 0, to: 10 }, [0, -1, 7])).toEqual([0])
  })

  it('finds the groups of a 5,000-group list at its end', () => {
    const long = layoutStack(Array<number>(5000).fill(listGroupHeight(false)), LIST_GROUP_GAP)
    const band = viewBand(long.height - 800, 800, 800)
    const drawn = blocksInBand(long, band)
    expect(drawn.at(-1)).toBe(4999)
    expect(drawn.length).toBeLessThan(10)
  })
})

describe('cards along a row', () => {
  const pitch = CARD_WIDTH + CARD_GAP

  it.each([
    ['the start', 0, 1000, 10, { start: 0, end: 3 }],
    ['just past the first card', CARD_WIDTH, CARD_WIDTH + 1, 10, { start: 1, end: 1 }],
    ['the gap after the first card', CARD_WIDTH, pitch, 10, { start: 1, end: 1 }],
    ['one pixel of the second card', CARD_WIDTH, pitch + 1, 10, { start: 1, end: 2 }],
    ['the last pixel of the first card', CARD_WIDTH - 1, CARD_WIDTH, 10, { start: 0, end: 1 }],
    ['far past the row', 100000, 101000, 10, { start: 10, end: 10 }],
    ['an empty row', 0, 1000, 0, { start: 0, end: 0 }],
  ])('%s → %j', (_, from, to, count, expected) => {
    expect(itemsInBand(count, CARD_WIDTH, CARD_GAP, { from, to })).toEqual(expected)
  })

  it('measures the row it scrolls over', () => {
    expect(rowLength(0, CARD_WIDTH, CARD_GAP)).toBe(0)
    expect(rowLength(3, CARD_WIDTH, CARD_GAP)).toBe(3 * CARD_WIDTH + 2 * CARD_GAP)
  })
})

describe('the timeline', () => {
  it('grows a group by one line per card', () => {
    expect(timelineGroupHeight(3) - timelineGroupHeight(2)).toBe(21)
  })

  it('draws only the lines of a long day that are in view', () => {
    expect(itemsInBand(5000, 21, 0, { from: 2100, to: 2100 + 210 })).toEqual({
      start: 100,
      end: 110,
    })
  })
})

describe('the view band', () => {
  it('never starts above the list', () => {
    expect(viewBand(100, 500, 800)).toEqual({ from: 0, to: 1400 })
    expect(viewBand(2000, 500, 800)).toEqual({ from: 1200, to: 3300 })
  })
})
