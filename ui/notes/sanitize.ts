// Notes may hold raw HTML, and it is shown. Before it reaches the page the
// rendered markup loses everything that could run (scripts, event handlers,
// script-scheme links, frames, SVG animation and `use`), everything that
// could reach past the note (page styles, forms, positioning out of its
// box) and everything that would fetch (remote images and media, CSS
// addresses). Diagrams go through the same rules, so a diagram the Markdown
// kit re-inserts from its cache comes out exactly as it went in: labels are
// HTML inside `foreignObject`, and the diagram's stylesheet is kept as rules
// about that diagram alone.

import DOMPurify, { type Config } from 'dompurify'
import { isKeptLinkAddress } from './noteLinks'
import { cleanDeclarations, scopedDiagramCss } from './noteStyles'

const purify = DOMPurify(window)

const CONFIG: Config & { RETURN_DOM: true } = {
  ADD_TAGS: ['foreignObject'],
  HTML_INTEGRATION_POINTS: { foreignobject: true },
  // `rn-wrapper` holds the code blocks' line numbers.
  ADD_ATTR: ['rn-wrapper'],
  FORBID_TAGS: [
    'form',
    'button',
    'select',
    'option',
    'optgroup',
    'textarea',
    'datalist',
    'output',
    'fieldset',
    'legend',
    'link',
    'video',
    'audio',
    'source',
    'track',
    'picture',
    'image',
    'feImage',
  ],
  FORBID_ATTR: ['srcset', 'poster', 'background', 'ping', 'action', 'formaction', 'target'],
  RETURN_DOM: true,
}

// Task-list boxes and the code tabs' switches are inputs the renderer makes.
const KEPT_INPUTS = new Set(['checkbox', 'radio'])
const LOCAL_IMAGE = /^data:image\//i
const ADDRESS_ATTRIBUTES = ['href', 'xlink:href']

/** The rendered note HTML as it may be shown. */
export function sanitizeNoteHtml(html: string): string {
  const body = purify.sanitize(html, CONFIG)
  if (!body) return ''
  for (const el of Array.from(body.querySelectorAll('*'))) tidy(el)
  return body.innerHTML
}

/** A rendered diagram, under the same rules as the rest of the note. */
export function sanitizeDiagramSvg(svg: string): Promise<string> {
  return Promise.resolve(sanitizeNoteHtml(svg))
}

function tidy(el: Element): void {
  const tag = el.localName
  if (tag === 'style') return tidyStyleElement(el)
  if (tag === 'img') return tidyImage(el)
  if (tag === 'input' && !KEPT_INPUTS.has((el.getAttribute('type') ?? '').toLowerCase())) {
    el.remove()
    return
  }
  if (tag === 'input' && el.getAttribute('type')?.toLowerCase() === 'checkbox') {
    el.setAttribute('disabled', '')
  }
  tidyAddresses(el)
  if (el.hasAttribute('style')) tidyInlineStyle(el as HTMLElement)
}

function tidyStyleElement(style: Element): void {
  const svg = style.parentElement
  const css =
    svg?.localName === 'svg' && svg.id ? scopedDiagramCss(style.textContent ?? '', svg.id) : ''
  if (css === '') style.remove()
  else style.textContent = css
}

/** Only images the note carries itself are shown; others become their address as text. */
function tidyImage(img: Element): void {
  const src = (img.getAttribute('src') ?? '').trim()
  if (LOCAL_IMAGE.test(src)) return
  const placeholder = img.ownerDocument.createElement('span')
  placeholder.className = 'note-remote-image'
  placeholder.title = '离线应用不加载网络图片'
  placeholder.textContent = `🖼 ${src || img.getAttribute('alt') || '图片'}`
  img.replaceWith(placeholder)
}

function tidyAddresses(el: Element): void {
  const isLink = el.localName === 'a' || el.localName === 'area'
  for (const name of ADDRESS_ATTRIBUTES) {
    const value = el.getAttribute(name)
    if (value === null) continue
    const kept = isLink ? isKeptLinkAddress(value) : value.trim().startsWith('#')
    if (kept) continue
    el.removeAttribute(name)
    // The address stays readable, as text, on a link that no longer goes anywhere.
    if (isLink && !el.hasAttribute('title')) el.setAttribute('title', value)
  }
  // Presentation attributes such as fill="url(…)" may point at other documents.
  for (const attr of Array.from(el.attributes)) {
    if (attr.name === 'style') continue
    if (/url\(\s*['"]?\s*[^'"#\s)]/i.test(attr.value)) el.removeAttribute(attr.name)
  }
}

function tidyInlineStyle(el: HTMLElement): void {
  const style = el.style as CSSStyleDeclaration | undefined
  if (!style) {
    el.removeAttribute('style')
    return
  }
  cleanDeclarations(style)
  if (style.length === 0) el.removeAttribute('style')
}
