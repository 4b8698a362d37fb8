// Big notes: above a size, rendering the whole Markdown text on every change
// (editor preview) or in one go (viewer) takes seconds. The editor then
// previews only the part around what is being edited, and the viewer renders
// the note in parts, one after the other. Parts are cut only where Markdown
// allows it: at a blank line outside fenced code and formula blocks.

/** From this many characters on, a note counts as big. */
export const BIG_NOTE_CHARS = 100_000

export function isBigNote(text: string): boolean {
  return text.length > BIG_NOTE_CHARS
}

const FENCE = /^ {0,3}(`{3,}|~{3,})/
const MATH_FENCE = /^ {0,3}\$\$\s*$/
const REFERENCE_DEFINITION = /^ {0,3}\[[^\]]+\]:\s*\S/

interface LineScan {
  /** Whether a part may start at the line: the first line, or after a blank line outside blocks. */
  cuts: boolean[]
  /** Whether the line belongs to a code fence or formula block, delimiters included. */
  inBlock: boolean[]
}

function scanLines(lines: readonly string[]): LineScan {
  const cuts: boolean[] = []
  const inBlock: boolean[] = []
  let fence: string | null = null
  let math = false
  lines.forEach((line, index) => {
    const open = fence !== null || math
    cuts.push(index === 0 || (!open && lines[index - 1].trim() === ''))
    const opened = FENCE.exec(line)
    if (fence !== null) {
      if (opened && opened[1][0] === fence[0] && opened[1].length >= fence.length) fence = null
    } else if (math) {
      if (MATH_FENCE.test(line)) math = false
    } else if (opened) {
      fence = opened[1]
    } else if (MATH_FENCE.test(line)) {
      math = true
    }
    inBlock.push(open || fence !== null || math)
  })
  return { cuts, inBlock }
}

export function cutPoints(lines: readonly string[]): boolean[] {
  return scanLines(lines).cuts
}

function cutAtOrBefore(cuts: readonly boolean[], line: number): number {
  for (let i = Math.min(line, cuts.length - 1); i > 0; i -= 1) if (cuts[i]) return i
  return 0
}

function cutAtOrAfter(cuts: readonly boolean[], line: number): number {
  for (let i = Math.max(line, 0); i < cuts.length; i += 1) if (cuts[i]) return i
  return cuts.length
}

export interface NoteWindow {
  /** Lines [from, to) of the whole text. */
  from: number
  to: number
  total: number
}

/**
 * The lines to preview around `centre`: about `radius` lines either side,
 * widened to the nearest cut points. Null when that is the whole text.
 */
export function windowAround(
  lines: readonly string[],
  centre: number,
  radius: number,
): NoteWindow | null {
  const cuts = cutPoints(lines)
  const from = cutAtOrBefore(cuts, centre - radius)
  const to = cutAtOrAfter(cuts, centre + radius)
  if (from === 0 && to >= lines.length) return null
  return { from, to, total: lines.length }
}

/** Reference-style link definitions, which every part needs to resolve its links. */
export function referenceDefinitions(lines: readonly string[]): string[] {
  const { inBlock } = scanLines(lines)
  return lines.filter((line, index) => !inBlock[index] && REFERENCE_DEFINITION.test(line))
}

/**
 * The text cut into parts of about `size` characters each (a part ends at
 * the first cut point past that size), in order; joined they give the text.
 */
export function splitIntoParts(text: string, size: number): string[] {
  if (text.length <= size) return [text]
  const lines = text.split('\n')
  const cuts = cutPoints(lines)
  const parts: string[] = []
  let start = 0
  let length = 0
  for (let i = 0; i < lines.length; i += 1) {
    if (i > start && cuts[i] && length >= size) {
      parts.push(lines.slice(start, i).join('\n'))
      start = i
      length = 0
    }
    length += lines[i].length + 1
  }
  parts.push(lines.slice(start).join('\n'))
  return parts
}

/** Line numbers in rendered HTML (`data-line`) moved by `offset`, for a part rendered alone. */
export function shiftLineNumbers(html: string, offset: number): string {
  if (offset === 0) return html
  return html.replace(
    / data-line="(\d+)"/g,
    (_, line: string) => ` data-line="${Number(line) + offset}"`,
  )
}
