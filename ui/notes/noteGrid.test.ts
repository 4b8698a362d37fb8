import { describe, expect, it } from 'vitest'
import type { Note } from '../store/types'
import {
  cardsBySection,
  cardsInBand,
  firstCardOf,
  gridColumns,
  headingsInBand,
  layoutGrid,
} from './noteGrid'

function note(id: string): Note {
  return { id, createdAt: 1, updatedAt: 1, title: id, content: '', tags: [] }
}

const notes = (...list: string[]) => list.map(note)

describe('columns (as auto-fill minmax(300px, 1fr) with 20 px gaps)', () => {
  it.each([
    [0, 1],
    [299, 1],
    [619, 1],
    [620, 2],
    [939, 2],
    [940, 3],
    [1470, 4],
  ])('%d px → %d', (width, columns) => {
    expect(gridColumns(width)).toBe(columns)
  })
})

describe('layout', () => {
  it('places an ungrouped list row by row', () => {
    const layout = layoutGrid([{ name: null, notes: notes('a', 'b', 'c', 'd', 'e') }], 2)
    expect(layout.cards.map((c) => [c.key, c.top, c.column])).toEqual([
      ['a', 0, 0],
      ['b', 0, 1],
      ['c', 260, 0],
      ['d', 260, 1],
      ['e', 520, 0],
    ])
    expect(layout.headings).toEqual([])
    expect(layout.height).toBe(760)
  })

  it('puts each group under its heading, 30 px apart, and keys cards per group', () => {
    const layout = layoutGrid(
      [
        { name: '未分类', notes: notes('a') },
        { name: 'A', notes: notes('a', 'b', 'c') },
      ],
      2,
    )
    expect(layout.headings.map((h) => [h.name, h.top])).toEqual([
      ['未分类', 0],
      ['A', 51 + 240 + 30],
    ])
    const secondTop = 51 + 240 + 30 + 51
    expect(layout.cards.map((c) => [c.key, c.top])).toEqual([
      ['未分类\u0000a', 51],
      ['A\u0000a', secondTop],
      ['A\u0000b', secondTop],
      ['A\u0000c', secondTop + 260],
    ])
    expect(layout.height).toBe(secondTop + 260 + 240)
    expect(firstCardOf(layout, 'a')?.key).toBe('未分类\u0000a')
    expect(firstCardOf(layout, 'zz')).toBeUndefined()
  })

  it('keeps keys unique when stored notes share an identifier', () => {
    const layout = layoutGrid([{ name: null, notes: notes('same', 'same', 'same') }], 3)
    expect(new Set(layout.cards.map((c) => c.key)).size).toBe(3)
  })

  it('an empty list has no height', () => {
    expect(layoutGrid([{ name: null, notes: [] }], 3).height).toBe(0)
  })
})

describe('drawn band', () => {
  const many = notes(...Array.from({ length: 40 }, (_, i) => `n${i}`))
  const layout = layoutGrid([{ name: null, notes: many }], 4)

  it.each([
    ['the top of the list', 0, 540, 0, 11],
    ['a band inside the third row only', 530, 700, 8, 11],
    ['a band on the gap between rows 1 and 2 touches neither', 240, 260, null, null],
    ['the last row', 2330, 99999, 36, 39],
    ['beyond the end', 5000, 6000, null, null],
  ])('%s', (_, from, to, first, last) => {
    const drawn = cardsInBand(layout, from, to).map((c) => Number(c.key.slice(1)))
    if (first === null) expect(drawn).toEqual([])
    else expect([drawn[0], drawn.at(-1), drawn.length]).toEqual([first, last, last! - first + 1])
  })

  it('headings only when they overlap the band', () => {
    const grouped = layoutGrid(
      [
        { name: 'A', notes: many.slice(0, 8) },
        { name: 'B', notes: many.slice(8, 9) },
      ],
      4,
    )
    const bTop = grouped.headings[1].top
    expect(headingsInBand(grouped, 0, 100).map((h) => h.name)).toEqual(['A'])
    expect(headingsInBand(grouped, bTop + 10, bTop + 20).map((h) => h.name)).toEqual(['B'])
  })

  it('hands the drawn cards out by section, each knowing its place among all of its section', () => {
    const sections = [
      { name: 'A', notes: many.slice(0, 8) },
      { name: 'B', notes: many.slice(8, 11) },
    ]
    const grouped = layoutGrid(sections, 4)
    // A band across the end of A and the start of B.
    const band = cardsInBand(grouped, grouped.cards[4].top, grouped.headings[1].top + 60)
    expect(
      cardsBySection(sections, band).map((s) => [
        s.name,
        s.cards.map((c) => [c.position + 1, c.sectionSize]),
      ]),
    ).toEqual([
      [
        'A',
        [
          [5, 8],
          [6, 8],
          [7, 8],
          [8, 8],
        ],
      ],
      [
        'B',
        [
          [1, 3],
          [2, 3],
          [3, 3],
        ],
      ],
    ])
    const flat = [{ name: null, notes: many.slice(0, 3) }]
    expect(cardsBySection(flat, layoutGrid(flat, 2).cards)).toMatchObject([
      { index: 0, name: null, cards: [{ position: 0 }, { position: 1 }, { position: 2 }] },
    ])
  })
})
