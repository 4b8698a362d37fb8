// Sets up the Markdown component once for the whole app, entirely from our
// own files: by default it would fetch highlight.js, KaTeX, Mermaid,
// screenfull, prettier, cropper and echarts from a CDN. Import this module
// before using `MdEditor` or `MdPreview`.

import hljs from 'highlight.js/lib/common'
import katex from 'katex'
import { config, type Footers, type ToolbarNames } from 'md-editor-v3'
import screenfull from 'screenfull'
import 'md-editor-v3/lib/style.css'
import githubCodeCss from 'highlight.js/styles/github.css?inline'
import atomOneLightCodeCss from 'highlight.js/styles/atom-one-light.css?inline'
import katexCss from 'katex/dist/katex.min.css?raw'
import { headingIdOf, uniqueHeadingIds } from './headingIds'
import { fontUrlsByName, woff2OnlyFontFaces } from './katexStyle'
import { lazyMermaid } from './lazyMermaid'
import { sanitizeDiagramSvg, sanitizeNoteHtml } from './sanitize'

const katexFonts = import.meta.glob<string>('/node_modules/katex/dist/fonts/*.woff2', {
  query: '?url',
  import: 'default',
  eager: true,
})

config({
  editorExtensions: {
    highlight: { instance: hljs },
    katex: { instance: katex },
    screenfull: { instance: screenfull },
    mermaid: { instance: lazyMermaid },
  },
  markdownItConfig(md) {
    // Notes may hold HTML; it is shown after `sanitizeNoteHtml`.
    md.set({ html: true })
    uniqueHeadingIds(md)
  },
})

// With an instance given, the component loads no code colours itself. The
// editor's preview uses "github" and the read-only views "atom" (light); both
// can be on screen at once, so each set is scoped to its kind of view.
addStyle(
  'vesk-markdown-code',
  `.md-editor:not(.md-editor-previewOnly){${githubCodeCss}}` +
    `.md-editor-previewOnly{${atomOneLightCodeCss}}`,
)
addStyle('vesk-katex', woff2OnlyFontFaces(katexCss, fontUrlsByName(katexFonts)))

function addStyle(id: string, css: string): void {
  if (document.getElementById(id)) return
  const style = document.createElement('style')
  style.id = id
  style.textContent = css
  document.head.append(style)
}

/** Settings shared by the editor and the read-only views. */
export const SHARED_SETTINGS = {
  language: 'zh-CN',
  theme: 'light',
  previewTheme: 'github',
  noEcharts: true,
  autoFoldThreshold: 30,
  showCodeRowNumber: true,
  mdHeadingId: headingIdOf,
  sanitize: sanitizeNoteHtml,
  sanitizeMermaid: sanitizeDiagramSvg,
} as const

export const EDITOR_TOOLBAR: ToolbarNames[] = [
  'bold',
  'underline',
  'italic',
  'strikeThrough',
  'title',
  'quote',
  'unorderedList',
  'orderedList',
  'task',
  'code',
  'preview',
  'fullscreen',
]

export const EDITOR_FOOTER: Footers[] = ['markdownTotal', '=', 'scrollSwitch']
