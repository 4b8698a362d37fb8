// Markdown as the plain text a reader sees: for excerpts and search results,
// where the source's "#", "**" and link addresses would only be noise. It
// parses with the same engine family the notes render with, so what counts
// as a link or a code span agrees with the rendered note.

import MarkdownIt from 'markdown-it'
import type Token from 'markdown-it/lib/token.mjs'

const parser = new MarkdownIt({ html: true, linkify: false })

// Entries of a stored note are replaced, never changed: a text's plain form
// can be kept for as long as the text itself is around.
const cache = new Map<string, string>()
const CACHE_LIMIT = 5000

function inlineText(tokens: readonly Token[]): string {
  let text = ''
  for (const token of tokens) {
    switch (token.type) {
      case 'text':
      case 'code_inline':
        text += token.content
        break
      case 'image':
        // The description stands in for the picture.
        text += token.children ? inlineText(token.children) : token.content
        break
      case 'softbreak':
      case 'hardbreak':
        text += ' '
        break
      case 'html_inline':
        break
      default:
        if (token.children) text += inlineText(token.children)
    }
  }
  return text
}

function htmlText(html: string): string {
  return html.replace(/<[^>]*>/g, ' ')
}

/** The reader's text of a Markdown source: one line, blanks collapsed. */
export function markdownToPlainText(markdown: string): string {
  if (markdown === '') return ''
  const known = cache.get(markdown)
  if (known !== undefined) return known
  const blocks: string[] = []
  for (const token of parser.parse(markdown, {})) {
    if (token.type === 'inline') blocks.push(inlineText(token.children ?? []))
    else if (token.type === 'fence' || token.type === 'code_block') blocks.push(token.content)
    else if (token.type === 'html_block') blocks.push(htmlText(token.content))
  }
  const text = blocks.join(' ').replace(/\s+/g, ' ').trim()
  if (cache.size >= CACHE_LIMIT) cache.clear()
  cache.set(markdown, text)
  return text
}
