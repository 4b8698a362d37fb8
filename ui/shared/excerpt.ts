// Shortened texts for lists and search results.

import { markdownToPlainText } from './plainText'

/** A stored field as text: anything that is no string counts as empty. */
export function textOf(value: unknown): string {
  return typeof value === 'string' ? value : ''
}

/**
 * The whole text when it has at most `length` UTF-16 units, else its first
 * `length` units followed by "...". A character outside the basic plane is
 * never cut in half: it would show as a broken glyph.
 */
export function excerptOf(content: unknown, length: number): string {
  const text = textOf(content)
  if (text.length <= length) return text
  let end = length
  if (isHighSurrogate(text.charCodeAt(end - 1))) end -= 1
  return `${text.slice(0, end)}...`
}

function isHighSurrogate(code: number): boolean {
  return code >= 0xd800 && code <= 0xdbff
}

/** The first `length` units of the text a reader sees in a Markdown source. */
export function plainExcerptOf(markdown: unknown, length: number): string {
  return excerptOf(markdownToPlainText(textOf(markdown)), length)
}
