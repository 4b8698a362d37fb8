// The editor of a big note previews only the part around what is being
// edited. Each such editor registers here under its id how to find that
// part; the Markdown kit asks before it renders an editor's preview.

import type MarkdownIt from 'markdown-it'
import { shiftLineNumbers, windowAround } from './bigNote'

export interface PreviewFocus {
  /** Whether the preview pane is open: when not, nothing is rendered at all. */
  shown: boolean
  /** The line the editing area shows in its middle, from 0. */
  centre: number
}

/** Lines either side of the centre that the preview shows. */
export const PREVIEW_RADIUS_LINES = 150

const focusOf = new Map<string, () => PreviewFocus>()

export function registerPreviewWindow(editorId: string, focus: () => PreviewFocus): () => void {
  focusOf.set(editorId, focus)
  return () => {
    if (focusOf.get(editorId) === focus) focusOf.delete(editorId)
  }
}

/** Whether `editorId` is the editor of a big note (it registered its window). */
export function isWindowedEditor(editorId: string): boolean {
  return focusOf.has(editorId)
}

function gapNotice(lines: number, where: 'before' | 'after'): string {
  if (lines <= 0) return ''
  const text = where === 'before' ? `前面还有 ${lines} 行未预览` : `后面还有 ${lines} 行未预览`
  return `<p class="note-preview-gap">…… ${text}（大笔记只预览编辑位置附近的内容）……</p>`
}

/** Makes `md` render only the focused part of an editor's text, when that editor asks for it. */
export function renderFocusedPart(md: MarkdownIt, editorId: string): void {
  const render = md.render.bind(md)
  md.render = (source: string, env?: unknown) => {
    const focus = focusOf.get(editorId)?.()
    if (!focus) return render(source, env)
    if (!focus.shown) return ''
    const lines = source.split('\n')
    const window = windowAround(lines, focus.centre, PREVIEW_RADIUS_LINES)
    if (!window) return render(source, env)
    const part = lines.slice(window.from, window.to)
    const partEnv = { ...(typeof env === 'object' && env !== null ? env : {}), srcLines: part }
    return (
      gapNotice(window.from, 'before') +
      shiftLineNumbers(render(part.join('\n'), partEnv), window.from) +
      gapNotice(window.total - window.to, 'after')
    )
  }
}
