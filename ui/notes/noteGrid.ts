// Where every card and group heading of the list sits, so that the page can
// draw only the cards in view (a list may hold thousands of notes). The grid
// is the one `repeat(auto-fill, minmax(300px, 1fr))` with 20 px gaps would give.

import type { Note } from '../store/types'

export const CARD_HEIGHT = 240
export const GRID_GAP = 20
export const MIN_COLUMN_WIDTH = 300
/** The heading's own box; its look sets the same height. */
export const HEADING_HEIGHT = 36
export const HEADING_MARGIN = 15
export const GROUP_GAP = 30

export interface GridSection {
  /** Heading text; null for the ungrouped list. */
  name: string | null
  notes: readonly Note[]
}

export interface GridCard {
  /** Unique within the layout and stable while the card stays in its section. */
  key: string
  note: Note
  top: number
  column: number
  /** Its section's index, its place in that section (from 0) and the section's size. */
  section: number
  position: number
  sectionSize: number
}

export interface GridHeading {
  key: string
  name: string
  top: number
}

export interface GridLayout {
  columns: number
  cards: GridCard[]
  headings: GridHeading[]
  height: number
}

export function gridColumns(width: number): number {
  return Math.max(1, Math.floor((width + GRID_GAP) / (MIN_COLUMN_WIDTH + GRID_GAP)))
}

export function layoutGrid(sections: readonly GridSection[], columns: number): GridLayout {
  const cards: GridCard[] = []
  const headings: GridHeading[] = []
  const usedKeys = new Set<string>()
  let top = 0
  sections.forEach((section, index) => {
    if (index > 0) top += GROUP_GAP
    if (section.name !== null) {
      headings.push({ key: `heading\u0000${section.name}`, name: section.name, top })
      top += HEADING_HEIGHT + HEADING_MARGIN
    }
    section.notes.forEach((note, position) => {
      const row = Math.floor(position / columns)
      const base = section.name === null ? note.id : `${section.name}\u0000${note.id}`
      let key = base
      // Identifiers are never checked for collisions; keys must still be unique.
      for (let n = 2; usedKeys.has(key); n += 1) key = `${base}\u0000${n}`
      usedKeys.add(key)
      cards.push({
        key,
        note,
        top: top + row * (CARD_HEIGHT + GRID_GAP),
        column: position % columns,
        section: index,
        position,
        sectionSize: section.notes.length,
      })
    })
    const rows = Math.ceil(section.notes.length / columns)
    if (rows > 0) top += rows * CARD_HEIGHT + (rows - 1) * GRID_GAP
  })
  return { columns, cards, headings, height: top }
}

/** Cards that overlap the band [from, to) of the list, in layout order. */
export function cardsInBand(layout: GridLayout, from: number, to: number): GridCard[] {
  const { cards } = layout
  let low = 0
  let high = cards.length
  while (low < high) {
    const middle = (low + high) >> 1
    if (cards[middle].top + CARD_HEIGHT <= from) low = middle + 1
    else high = middle
  }
  const inBand: GridCard[] = []
  for (let i = low; i < cards.length && cards[i].top < to; i += 1) inBand.push(cards[i])
  return inBand
}

export interface DrawnSection {
  /** The section's index; its heading names it, or null for the ungrouped list. */
  index: number
  name: string | null
  cards: GridCard[]
}

/** Drawn cards by their section, so each section can be one list of notes. */
export function cardsBySection(
  sections: readonly GridSection[],
  cards: readonly GridCard[],
): DrawnSection[] {
  const drawn: DrawnSection[] = []
  for (const card of cards) {
    const last = drawn.at(-1)
    if (last?.index === card.section) last.cards.push(card)
    else
      drawn.push({ index: card.section, name: sections[card.section]?.name ?? null, cards: [card] })
  }
  return drawn
}

export function headingsInBand(layout: GridLayout, from: number, to: number): GridHeading[] {
  return layout.headings.filter((h) => h.top + HEADING_HEIGHT > from && h.top < to)
}

/** The first card of a note, as the list shows it. */
export function firstCardOf(layout: GridLayout, noteId: string): GridCard | undefined {
  return layout.cards.find((card) => card.note.id === noteId)
}
