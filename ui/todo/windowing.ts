// Where the todo page's date groups and cards sit, so that it draws only
// those in and near the view: a list may hold thousands of cards, and a card
// is a few dozen elements. Every size here is also the size the page's styles
// give, so the layout and what is drawn agree.

/** A stretch of a list, in pixels from its start: [from, to). */
export interface Band {
  from: number
  to: number
}

/** One card tile along a row. */
export const CARD_WIDTH = 340
export const CARD_GAP = 20

/** A list group: its date heading and one row of cards (room for a scroll bar below). */
export const LIST_HEADING_HEIGHT = 47
export const LIST_ROW_HEIGHT = 292
/** The selected group's padding, above and below. */
export const LIST_SELECTED_PADDING = 15
export const LIST_GROUP_GAP = 30

/** A timeline group: padding, the date line, then one line per card. */
export const TIMELINE_GROUP_PADDING = 6
export const TIMELINE_DATE_HEIGHT = 30
export const TIMELINE_LINE_HEIGHT = 21
export const TIMELINE_GROUP_GAP = 30

export interface StackLayout {
  tops: number[]
  heights: number[]
  /** The whole stack, without a gap after the last block. */
  height: number
}

/** Blocks of the given heights one under the other, `gap` apart. */
export function layoutStack(heights: readonly number[], gap: number): StackLayout {
  const tops: number[] = []
  let top = 0
  heights.forEach((height, index) => {
    if (index > 0) top += gap
    tops.push(top)
    top += height
  })
  return { tops, heights: heights.slice(), height: top }
}

/**
 * The blocks that overlap the band, in order, plus the pinned ones (a block
 * holding the keyboard focus stays drawn wherever it is).
 */
export function blocksInBand(
  layout: StackLayout,
  band: Band,
  pinned: readonly number[] = [],
): number[] {
  const { tops, heights } = layout
  let low = 0
  let high = tops.length
  while (low < high) {
    const middle = (low + high) >> 1
    if (tops[middle] + heights[middle] <= band.from) low = middle + 1
    else high = middle
  }
  const drawn = new Set<number>()
  for (let i = low; i < tops.length && tops[i] < band.to; i += 1) drawn.add(i)
  for (const index of pinned) if (index >= 0 && index < tops.length) drawn.add(index)
  return [...drawn].sort((a, b) => a - b)
}

/** Items [start, end) of a row of equal items `size` long and `gap` apart that overlap the band. */
export function itemsInBand(
  count: number,
  size: number,
  gap: number,
  band: Band,
): { start: number; end: number } {
  if (count === 0 || band.to <= band.from) return { start: 0, end: 0 }
  const pitch = size + gap
  const start = Math.min(count, Math.max(0, Math.floor((band.from + gap) / pitch)))
  const end = Math.min(count, Math.max(start, Math.ceil(band.to / pitch)))
  return { start, end }
}

/** The length of a row of `count` items. */
export function rowLength(count: number, size: number, gap: number): number {
  return count === 0 ? 0 : count * size + (count - 1) * gap
}

export function listGroupHeight(selected: boolean): number {
  return LIST_HEADING_HEIGHT + LIST_ROW_HEIGHT + (selected ? 2 * LIST_SELECTED_PADDING : 0)
}

export function timelineGroupHeight(cardCount: number): number {
  return 2 * TIMELINE_GROUP_PADDING + TIMELINE_DATE_HEIGHT + cardCount * TIMELINE_LINE_HEIGHT
}

/** The band of a view `size` long at `offset`, widened by `overscan` on both sides. */
export function viewBand(offset: number, size: number, overscan: number): Band {
  return { from: Math.max(0, offset - overscan), to: offset + size + overscan }
}
