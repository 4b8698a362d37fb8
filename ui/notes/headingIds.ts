// Anchor identifiers for the headings of one rendered note: the heading's
// text, with "-1", "-2" … added to repeats so that every anchor is unique.
// A markdown-it rule numbers them once per render; the renderer then asks
// `headingIdOf` for each heading.

import type MarkdownIt from 'markdown-it'
import type { Token } from 'markdown-it'

const META_KEY = 'veskHeadingId'

/** The heading's text as the renderer reads it: text, inline code and inline formulas. */
function headingText(inline: Token | undefined): string {
  return (inline?.children ?? []).reduce(
    (text, child) =>
      ['text', 'code_inline', 'math_inline'].includes(child.type) ? text + child.content : text,
    '',
  )
}

export function uniqueHeadingIds(md: MarkdownIt): void {
  md.core.ruler.push('vesk_unique_heading_ids', (state) => {
    const used = new Set<string>()
    state.tokens.forEach((token, index) => {
      if (token.type !== 'heading_open' || token.level !== 0) return
      const text = headingText(state.tokens[index + 1])
      let id = text
      for (let n = 1; used.has(id); n += 1) id = `${text}-${n}`
      used.add(id)
      token.meta = { ...(token.meta as object | null), [META_KEY]: id }
    })
  })
}

export function headingIdOf({
  text,
  currentToken,
}: {
  text: string
  currentToken?: Token
}): string {
  const id = (currentToken?.meta as Record<string, unknown> | null | undefined)?.[META_KEY]
  return typeof id === 'string' ? id : text
}
