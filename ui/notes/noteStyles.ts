// CSS a note may carry. Inline styles keep their look but can't lift content
// out of the note's box or fetch anything; a diagram's own stylesheet is
// kept only as rules about that diagram.

/** Diagram containers: they only ever exist inside a rendered note. */
export const DIAGRAM_CONTAINER = '.md-editor-mermaid'

const PLACEMENT = new Set(['position', 'z-index', 'inset', 'top', 'right', 'bottom', 'left'])
const NEGATIVE_LENGTH = /(^|[\s(,])-(\d|\.\d)/

/** `url(#id)` points inside the document; any other address would be fetched. */
function fetchesSomething(value: string): boolean {
  const lower = value.toLowerCase()
  if (lower.includes('\\') || /image-set\(|src\(|@import/.test(lower)) return true
  for (const match of lower.matchAll(/url\(\s*(['"]?)\s*([^'")\s]*)/g)) {
    if (!match[2].startsWith('#')) return true
  }
  return false
}

function unwanted(property: string, value: string): boolean {
  const name = property.toLowerCase()
  if (fetchesSomething(value)) return true
  // Plain `relative`/`static` cannot leave the box; fixed, absolute and
  // sticky place content against something outside the note.
  if (name === 'position') return !/^(static|relative)$/i.test(value.trim())
  if (PLACEMENT.has(name) || name.startsWith('inset-')) return true
  if (name.startsWith('margin')) return NEGATIVE_LENGTH.test(value)
  return false
}

/** Drops every declaration of `style` that could place content outside the note or fetch. */
export function cleanDeclarations(style: CSSStyleDeclaration): void {
  const names = Array.from({ length: style.length }, (_, i) => style.item(i))
  for (const name of names) {
    if (unwanted(name, style.getPropertyValue(name))) style.removeProperty(name)
  }
}

/** Splits a selector list at its top-level commas. */
export function selectorsOf(list: string): string[] {
  const parts: string[] = []
  let depth = 0
  let quote = ''
  let start = 0
  for (let i = 0; i < list.length; i += 1) {
    const c = list[i]
    if (quote) {
      if (c === '\\') i += 1
      else if (c === quote) quote = ''
    } else if (c === '"' || c === "'") quote = c
    else if (c === '(' || c === '[') depth += 1
    else if (c === ')' || c === ']') depth -= 1
    else if (c === ',' && depth === 0) {
      parts.push(list.slice(start, i).trim())
      start = i + 1
    }
  }
  parts.push(list.slice(start).trim())
  return parts
}

function escapedId(id: string): string {
  return typeof CSS !== 'undefined' && CSS.escape ? CSS.escape(id) : id
}

/**
 * The rules of a diagram's stylesheet that are about that diagram alone
 * (every selector starts at `#svgId`), each tied to a diagram container and
 * cleaned like an inline style. At-rules (imports, fonts, keyframes, media)
 * are dropped.
 */
export function scopedDiagramCss(css: string, svgId: string): string {
  if (!/^[\w-]+$/.test(svgId)) return ''
  const sheet = new CSSStyleSheet()
  try {
    sheet.replaceSync(css)
  } catch {
    return ''
  }
  const own = `#${escapedId(svgId)}`
  const kept: string[] = []
  for (const rule of Array.from(sheet.cssRules)) {
    if (!(rule instanceof CSSStyleRule)) continue
    if (rule.cssRules?.length) continue
    // Rules already tied to a container (a diagram sanitised before) count as their own.
    const selectors = selectorsOf(rule.selectorText).map((s) =>
      s.startsWith(`${DIAGRAM_CONTAINER} `) ? s.slice(DIAGRAM_CONTAINER.length + 1).trim() : s,
    )
    const ours = selectors.every(
      (s) => s.startsWith(own) && (s.length === own.length || /[\s.:[>+~#]/.test(s[own.length])),
    )
    if (!ours) continue
    cleanDeclarations(rule.style)
    if (rule.style.length === 0) continue
    const scoped = selectors.map((s) => `${DIAGRAM_CONTAINER} ${s}`).join(', ')
    kept.push(`${scoped} { ${rule.style.cssText} }`)
  }
  return kept.join('\n')
}
