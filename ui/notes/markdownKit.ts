// Sets up the Markdown component once for the whole app, entirely from our
// own files: by default it would fetch highlight.js, KaTeX, Mermaid,
// screenfull, prettier, cropper and echarts from a CDN. Import this module
// before using `MdEditor` or `MdPreview`.

import hljs from 'highlight.js/lib/common'
import type { LanguageFn } from 'highlight.js'
import katex from 'katex'
import { config, type Footers, type ToolbarNames } from 'md-editor-v3'
import screenfull from 'screenfull'
import 'md-editor-v3/lib/style.css'
import githubCodeCss from 'highlight.js/styles/github.css?inline'
import atomOneLightCodeCss from 'highlight.js/styles/atom-one-light.css?inline'
import katexCss from 'katex/dist/katex.min.css?raw'
import { headingIdOf, uniqueHeadingIds } from './headingIds'
import { createLanguageLoader } from './highlightLanguages'
import { fontUrlsByName, woff2OnlyFontFaces } from './katexStyle'
import { lazyMermaid } from './lazyMermaid'
import { renderFocusedPart } from './previewWindows'
import { sanitizeDiagramSvg, sanitizeNoteHtml } from './sanitize'

const katexFonts = import.meta.glob<string>('/node_modules/katex/dist/fonts/*.woff2', {
  query: '?url',
  import: 'default',
  eager: true,
})

// One lazily loaded chunk per language; the `.js.js` files are CommonJS copies.
const languageFiles = import.meta.glob<LanguageFn>(
  [
    '/node_modules/highlight.js/es/languages/*.js',
    '!/node_modules/highlight.js/es/languages/*.js.js',
  ],
  { import: 'default' },
)

/** Loads the code languages a note names beyond the common set. */
export const languageLoader = createLanguageLoader(
  hljs,
  Object.fromEntries(
    Object.entries(languageFiles).map(([path, load]) => [
      path.split('/').pop()!.slice(0, -3),
      load,
    ]),
  ),
)

config({
  editorExtensions: {
    highlight: { instance: hljs },
    katex: { instance: katex },
    screenfull: { instance: screenfull },
    mermaid: { instance: lazyMermaid },
  },
  markdownItConfig(md, { editorId }) {
    // Notes may hold HTML; it is shown after `sanitizeNoteHtml`.
    md.set({ html: true })
    uniqueHeadingIds(md)
    renderFocusedPart(md, editorId)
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
// Whatever a note's markup tries, it is drawn inside its own box: layout and
// paint containment make the rendered note the frame of anything positioned
// in it and clip everything to it, and its stacking stays inside.
addStyle(
  'vesk-note-box',
  '.md-editor-preview{contain:layout paint;isolation:isolate}' +
    // A link whose address was dropped (in-app or relative) reads as text.
    '.md-editor-preview a:not([href]){color:inherit;cursor:text;text-decoration:underline dotted}' +
    '.note-preview-gap{color:#999;font-size:.9em;text-align:center}' +
    '.note-remote-image{display:inline-block;max-width:100%;padding:2px 8px;border:1px dashed #ccc;' +
    'border-radius:4px;color:#888;font-size:.9em;overflow-wrap:anywhere}',
)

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

// Excerpts in the list cards read as plain lines at the card's text size:
// headings, code and diagram sources included. Injected with the kit, so the
// cards' chunk brings no stylesheet of its own to wait for.
addStyle(
  'vesk-note-excerpt',
  [
    '.note-markdown--excerpt .md-editor-preview{font-size:14px;line-height:1.6;color:#555}',
    '.note-markdown--excerpt .md-editor-preview :is(h1,h2,h3,h4,h5,h6){margin:0;padding:0;' +
      'border:none;font-size:1em;line-height:inherit;font-weight:600}',
    '.note-markdown--excerpt .md-editor-preview :is(p,ul,ol,blockquote,table,.md-editor-code){margin:0}',
    '.note-markdown--excerpt .md-editor-preview .md-editor-code .md-editor-code-head{display:none}',
    '.note-markdown--excerpt .md-editor-preview .md-editor-code{font-size:inherit;line-height:inherit;color:inherit}',
    '.note-markdown--excerpt .md-editor-preview .md-editor-code :is(pre,code),' +
      '.note-markdown--excerpt .md-editor-preview code{margin:0;padding:0;border:none;background:none;' +
      'font:inherit;letter-spacing:normal;color:inherit;white-space:pre-wrap;overflow:visible}',
  ].join(''),
)

/** The list cards' excerpts: plain text lines, nothing drawn or coloured. */
export const EXCERPT_SETTINGS = {
  noMermaid: true,
  noHighlight: true,
  codeFoldable: false,
  showCodeRowNumber: false,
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
