// Notes may hold raw HTML, and it is shown: the rendered markup is cleaned of
// everything that could run (script elements, event-handler attributes,
// script-scheme links, frames) before it reaches the page.

import DOMPurify from 'dompurify'

/** Rendered note HTML. `rn-wrapper` holds the code blocks' line numbers. */
export function sanitizeNoteHtml(html: string): string {
  return DOMPurify.sanitize(html, { ADD_ATTR: ['rn-wrapper'] })
}

/** A rendered diagram: SVG whose labels are HTML inside `foreignObject`. */
export function sanitizeDiagramSvg(svg: string): Promise<string> {
  return Promise.resolve(
    DOMPurify.sanitize(svg, {
      USE_PROFILES: { svg: true, svgFilters: true, html: true },
      ADD_TAGS: ['foreignObject'],
      HTML_INTEGRATION_POINTS: { foreignobject: true },
    }),
  )
}
