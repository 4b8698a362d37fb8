import MarkdownIt from 'markdown-it'
import { describe, expect, it } from 'vitest'
import { PREVIEW_RADIUS_LINES, registerPreviewWindow, renderFocusedPart } from './previewWindows'

function markdown(editorId: string): MarkdownIt {
  const md = new MarkdownIt()
  // As the editor's kit numbers its lines.
  md.core.ruler.push('line-number', (state) => {
    for (const token of state.tokens)
      if (token.map) token.attrSet('data-line', String(token.map[0]))
    return true
  })
  renderFocusedPart(md, editorId)
  return md
}

// 2,000 paragraphs: "p0", blank, "p1", blank, …
const big = Array.from({ length: 2000 }, (_, i) => `p${i}`).join('\n\n')

describe('the preview of a big note', () => {
  it('renders only the part around the focused line, with its true line numbers', () => {
    const stop = registerPreviewWindow('a', () => ({ shown: true, centre: 2000 }))
    const html = markdown('a').render(big)
    stop()
    expect(html).toContain('<p data-line="2000">p1000</p>')
    expect(html).not.toContain('>p0<')
    expect(html).not.toContain('>p1999<')
    expect(html).toMatch(/前面还有 \d+ 行未预览/)
    expect(html).toMatch(/后面还有 \d+ 行未预览/)
    expect((html.match(/<p data-line/g) ?? []).length).toBeLessThanOrEqual(PREVIEW_RADIUS_LINES + 2)
  })

  it('renders nothing while the pane is off, and everything for other editors', () => {
    const stop = registerPreviewWindow('b', () => ({ shown: false, centre: 0 }))
    expect(markdown('b').render(big)).toBe('')
    expect(markdown('other').render('p0\n\np1')).toBe(
      '<p data-line="0">p0</p>\n<p data-line="2">p1</p>\n',
    )
    stop()
    expect(markdown('b').render('x')).toBe('<p data-line="0">x</p>\n')
  })
})
