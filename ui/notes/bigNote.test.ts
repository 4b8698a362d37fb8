import { describe, expect, it } from 'vitest'
import {
  BIG_NOTE_CHARS,
  cutPoints,
  isBigNote,
  referenceDefinitions,
  shiftLineNumbers,
  splitIntoParts,
  windowAround,
} from './bigNote'

describe('where a big note may be cut', () => {
  it.each([
    ['paragraphs', ['a', '', 'b', 'c', '', 'd'], [true, false, true, false, false, true]],
    [
      'a blank line inside fenced code',
      ['```js', 'x', '', 'y', '```', '', 'z'],
      [true, false, false, false, false, false, true],
    ],
    [
      'a shorter fence does not close a longer one',
      ['````', '```', '', 'x', '````', '', 'y'],
      [true, false, false, false, false, false, true],
    ],
    ['a tilde fence', ['~~~', '', '~~~', '', 'x'], [true, false, false, false, true]],
    [
      'a formula block',
      ['$$', 'a', '', 'b', '$$', '', 'c'],
      [true, false, false, false, false, false, true],
    ],
  ])('%s', (_, lines, expected) => {
    expect(cutPoints(lines)).toEqual(expected)
  })
})

describe('the previewed window of a big note', () => {
  // 10 paragraphs of 3 lines and a blank line: cuts at 0, 4, 8, …
  const lines = Array.from({ length: 40 }, (_, i) => (i % 4 === 3 ? '' : `line ${i}`))

  it('widens to whole paragraphs around the centre', () => {
    expect(windowAround(lines, 20, 5)).toEqual({ from: 12, to: 28, total: 40 })
  })

  it('stops at the ends of the text', () => {
    expect(windowAround(lines, 1, 5)).toEqual({ from: 0, to: 8, total: 40 })
    expect(windowAround(lines, 39, 5)).toEqual({ from: 32, to: 40, total: 40 })
  })

  it('is no window when it would hold the whole text', () => {
    expect(windowAround(lines, 20, 100)).toBeNull()
  })

  it('never starts inside a code block', () => {
    const code = ['intro', '', '```', ...Array<string>(30).fill(''), '```', '', 'end']
    const window = windowAround(code, 15, 2)!
    expect(window.from).toBe(2)
    expect(window.to).toBe(35)
  })
})

describe('a big note in parts', () => {
  it('cuts at blank lines past the size, and the parts join to the text', () => {
    const text = Array.from({ length: 50 }, (_, i) => `paragraph ${i}\n`).join('\n')
    const parts = splitIntoParts(text, 100)
    expect(parts.length).toBeGreaterThan(5)
    expect(parts.join('\n')).toBe(text)
    for (const part of parts.slice(1)) expect(part.startsWith('paragraph')).toBe(true)
  })

  it('keeps a small text whole and a code block in one part', () => {
    expect(splitIntoParts('short', 100)).toEqual(['short'])
    const code = ['```', ...Array<string>(20).fill('x'.repeat(20)), '```'].join('\n\n')
    expect(splitIntoParts(code, 50)).toEqual([code])
  })

  it('collects reference definitions outside code', () => {
    expect(
      referenceDefinitions(['[a]: https://a.example', '```', '[b]: https://b.example', '```']),
    ).toEqual(['[a]: https://a.example'])
  })

  it('moves line numbers of a part rendered alone', () => {
    expect(shiftLineNumbers('<p data-line="0">a</p><h2 data-line="3">b</h2>', 100)).toBe(
      '<p data-line="100">a</p><h2 data-line="103">b</h2>',
    )
  })

  it('counts a note as big above the threshold only', () => {
    expect(isBigNote('x'.repeat(BIG_NOTE_CHARS))).toBe(false)
    expect(isBigNote('x'.repeat(BIG_NOTE_CHARS + 1))).toBe(true)
  })
})
