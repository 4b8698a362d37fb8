// Enter right after the fence that closes a code block starts a new line,
// whatever completion is open: the editor would otherwise take its first
// suggestion and turn the closing fence into an opening one.

import { closeCompletion } from '@codemirror/autocomplete'
import { Prec } from '@codemirror/state'
import { EditorView } from '@codemirror/view'

const FENCE = /^(\s*)(`{3,}|~{3,})(.*)$/

/**
 * Whether line `index` of `lines` closes a fenced block opened above it:
 * only the fence characters (the opening's kind, at least as many), then
 * blanks.
 */
export function closesFence(lines: readonly string[], index: number): boolean {
  let open: string | null = null
  for (let i = 0; i <= index; i += 1) {
    const match = FENCE.exec(lines[i])
    if (!match) continue
    const [, , fence, rest] = match
    if (open === null) {
      // A backtick fence's info may not hold backticks.
      if (fence[0] === '`' && rest.includes('`')) continue
      if (i === index) return false
      open = fence
    } else if (fence[0] === open[0] && fence.length >= open.length && rest.trim() === '') {
      if (i === index) return true
      open = null
    }
  }
  return false
}

function enterAfterFence(event: KeyboardEvent, view: EditorView): boolean {
  if (event.key !== 'Enter' || event.isComposing || event.keyCode === 229) return false
  if (event.shiftKey || event.ctrlKey || event.altKey || event.metaKey) return false
  const { state } = view
  const selection = state.selection.main
  if (!selection.empty) return false
  const line = state.doc.lineAt(selection.head)
  if (line.text.slice(selection.head - line.from).trim() !== '') return false
  // Only a fence can close one: the text above is read only for such a line.
  if (!FENCE.test(line.text)) return false
  const lines = state.doc.sliceString(0, line.to).split('\n')
  if (!closesFence(lines, lines.length - 1)) return false
  event.preventDefault()
  closeCompletion(view)
  const indent = FENCE.exec(line.text)?.[1] ?? ''
  view.dispatch(state.replaceSelection(`\n${indent}`), {
    scrollIntoView: true,
    userEvent: 'input',
  })
  return true
}

/** Runs ahead of every key binding, the completion list's included. */
export const fenceEnter = Prec.highest(EditorView.domEventHandlers({ keydown: enterAfterFence }))
