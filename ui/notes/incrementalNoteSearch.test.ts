import { describe, expect, it, vi } from 'vitest'
import type { Note } from '../store/types'
import { filterNotes } from './noteList'
import { createNoteSearch } from './incrementalNoteSearch'

function note(id: string, title: string, content: string, tags: string[] = []): Note {
  return { id, createdAt: 1, updatedAt: 1, title, content, tags }
}

const NOTES = [
  note('1', 'Alpha', 'apple pie', ['x']),
  note('2', 'alpine', 'Apricot', ['y']),
  note('3', '阿尔法', 'ALPHABET soup', ['x']),
  note('4', 'beta', 'nothing'),
]

describe('incremental search', () => {
  it('gives the plain filter result through typing, deleting, retyping and tag changes', () => {
    const search = createNoteSearch()
    const steps: [string, string | null][] = [
      ['a', null],
      ['al', null],
      ['alp', null],
      ['alph', null],
      ['alp', null],
      ['alpi', null],
      ['p', null],
      ['ap', null],
      ['ap', 'x'],
      ['apr', 'x'],
      ['apr', null],
      ['', null],
      ['LP', 'y'],
      ['  ', null],
    ]
    for (const [text, tag] of steps) {
      expect(search(NOTES, text, tag), `${text} / ${tag}`).toEqual(filterNotes(NOTES, text, tag))
    }
  })

  it('starts over when the notes change', () => {
    const search = createNoteSearch()
    expect(search(NOTES, 'al', null)).toHaveLength(3)
    const changed = [...NOTES, note('5', 'Alps', '')]
    expect(search(changed, 'alp', null).map((n) => n.id)).toEqual(['1', '2', '3', '5'])
  })

  it('sees an edited note: records are replaced, not changed', () => {
    const search = createNoteSearch()
    expect(search(NOTES, 'beta', null).map((n) => n.id)).toEqual(['4'])
    const edited = NOTES.map((n) => (n.id === '4' ? { ...n, title: 'gamma' } : n))
    expect(search(edited, 'beta', null)).toEqual([])
    expect(search(edited, 'gamma', null).map((n) => n.id)).toEqual(['4'])
  })
  it('prepares ahead in slices and can be stopped', () => {
    vi.useFakeTimers()
    try {
      const many = Array.from({ length: 1200 }, (_, i) => note(`p${i}`, `T${i}`, ''))
      const search = createNoteSearch()
      const lower = vi.spyOn(String.prototype, 'toLowerCase')
      const stop = search.prepare(many)
      vi.advanceTimersToNextTimer()
      expect(lower.mock.calls.length).toBe(1000)
      stop()
      vi.runAllTimers()
      expect(lower.mock.calls.length).toBe(1000)
      lower.mockRestore()
      expect(search(many, 't1199', null).map((n) => n.id)).toEqual(['p1199'])
    } finally {
      vi.useRealTimers()
    }
  })
})
