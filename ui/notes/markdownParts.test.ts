// The small pieces around the Markdown component: heading anchors, the
// formula font table, the lazy diagram renderer and the tag rules.
import MarkdownIt from 'markdown-it'
import type { Mermaid } from 'mermaid'
import { describe, expect, it, vi } from 'vitest'
import { headingIdOf, uniqueHeadingIds } from './headingIds'
import { fontUrlsByName, woff2OnlyFontFaces } from './katexStyle'
import { createLazyMermaid } from './lazyMermaid'
import { addTypedTag, availableTags } from './noteTags'

describe('heading anchors', () => {
  function ids(source: string): string[] {
    const md = new MarkdownIt()
    uniqueHeadingIds(md)
    return md
      .parse(source, {})
      .filter((t) => t.type === 'heading_open' && t.level === 0)
      .map((t) => headingIdOf({ text: '', currentToken: t }))
  }

  it.each([
    ['# A\n## B\n### A\n# A', ['A', 'B', 'A-1', 'A-2']],
    ['# 笔记\n# `code` 笔记\n# 笔记', ['笔记', 'code 笔记', '笔记-1']],
    ['# A-1\n# A\n# A', ['A-1', 'A', 'A-2']],
  ])('%j → %j', (source, expected) => {
    expect(ids(source)).toEqual(expected)
  })

  it('numbers afresh on every render', () => {
    expect(ids('# A\n# A')).toEqual(ids('# A\n# A'))
  })

  it('falls back to the text for a heading the rule did not see', () => {
    expect(headingIdOf({ text: 'x' })).toBe('x')
  })
})

describe('formula fonts: woff2 only', () => {
  const css =
    '.katex{font:normal 1.21em KaTeX_Main}' +
    '@font-face{font-family:KaTeX_AMS;src:url(fonts/KaTeX_AMS-Regular.woff2) format("woff2"),url(fonts/KaTeX_AMS-Regular.woff) format("woff"),url(fonts/KaTeX_AMS-Regular.ttf) format("truetype")}' +
    '@font-face{font-family:KaTeX_X;src:url(fonts/KaTeX_X.woff2) format("woff2"),url(fonts/KaTeX_X.ttf) format("truetype")}'
  const urls = fontUrlsByName({
    '/node_modules/katex/dist/fonts/KaTeX_AMS-Regular.woff2': '/assets/KaTeX_AMS-Regular-abc.woff2',
  })

  it('points a known face at its served woff2 file alone and leaves the rest', () => {
    expect(woff2OnlyFontFaces(css, urls)).toBe(
      '.katex{font:normal 1.21em KaTeX_Main}' +
        '@font-face{font-family:KaTeX_AMS;src:url("/assets/KaTeX_AMS-Regular-abc.woff2") format("woff2")}' +
        '@font-face{font-family:KaTeX_X;src:url(fonts/KaTeX_X.woff2) format("woff2"),url(fonts/KaTeX_X.ttf) format("truetype")}',
    )
  })
})

describe('lazy diagram renderer', () => {
  function fakeMermaid() {
    return {
      initialize: vi.fn(),
      render: vi.fn(async (id: string) => ({ svg: `<svg id="${id}"></svg>`, diagramType: 'x' })),
    }
  }

  it('loads nothing until the first diagram, then loads once with a safe setup', async () => {
    const real = fakeMermaid()
    const load = vi.fn(async () => real as unknown as Mermaid)
    const lazy = createLazyMermaid(load)
    expect(load).not.toHaveBeenCalled()
    await lazy.render('d1', 'graph TD')
    await lazy.render('d2', 'graph LR')
    expect(load).toHaveBeenCalledTimes(1)
    expect(real.initialize).toHaveBeenCalledWith(
      expect.objectContaining({ startOnLoad: false, securityLevel: 'strict' }),
    )
    expect(real.render.mock.calls.map((c) => c[0])).toEqual(['d1', 'd2'])
  })

  it('keeps a later setup but never loosens security', async () => {
    const real = fakeMermaid()
    const lazy = createLazyMermaid(async () => real as unknown as Mermaid)
    lazy.initialize({ theme: 'dark', securityLevel: 'loose' })
    await lazy.render('d', 'graph TD')
    expect(real.initialize).toHaveBeenLastCalledWith(
      expect.objectContaining({ theme: 'dark', securityLevel: 'strict' }),
    )
  })

  it('tries to load again after a failed load', async () => {
    const real = fakeMermaid()
    const load = vi
      .fn<() => Promise<Mermaid>>()
      .mockRejectedValueOnce(new Error('missing'))
      .mockResolvedValue(real as unknown as Mermaid)
    const lazy = createLazyMermaid(load)
    await expect(lazy.render('a', 'x')).rejects.toThrow('missing')
    await expect(lazy.render('b', 'x')).resolves.toEqual({
      svg: '<svg id="b"></svg>',
      diagramType: 'x',
    })
  })
})

describe('typed tags', () => {
  it.each([
    ['appends and clears the box', ['a'], 'b', ['a', 'b'], ''],
    ['keeps blanks around the text', [], '  b ', ['  b '], ''],
    ['a tag of only blanks can be added', [], '  ', ['  '], ''],
    ['empty text adds nothing', ['a'], '', ['a'], ''],
    ['a selected tag adds nothing and stays in the box', ['a', 'b'], 'a', ['a', 'b'], 'a'],
    ['case counts', ['a'], 'A', ['a', 'A'], ''],
  ])('%s', (_, selected, typed, expectedTags, expectedTyped) => {
    expect(addTypedTag(selected, typed)).toEqual({ selected: expectedTags, typed: expectedTyped })
  })

  it('offers the index without the selected tags, in index order', () => {
    expect(availableTags(['c', 'a', 'b'], ['b'])).toEqual(['c', 'a'])
  })
})
