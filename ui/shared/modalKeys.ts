// The keys of modal dialogs. Open frames form a stack and one window listener
// hands each key press to the topmost frame only, so Escape in a question
// over the note editor answers the question, not the editor.

import { isImeCommit } from './keyboard'

export type FrameKeyAction = 'close' | 'submit' | 'save'

/** What a key press asks of a dialog, or null when it is none of its keys. */
export function frameKeyAction(event: KeyboardEvent): FrameKeyAction | null {
  if (isImeCommit(event) || event.altKey || event.metaKey) return null
  if (event.key === 'Escape') {
    // A control that used Escape itself (a completion list, a fullscreen
    // editor that the engine takes out of fullscreen) keeps it.
    if (event.ctrlKey || event.shiftKey || event.defaultPrevented) return null
    if (typeof document !== 'undefined' && document.fullscreenElement) return null
    return 'close'
  }
  if (!event.ctrlKey || event.shiftKey) return null
  if (event.key === 'Enter') return 'submit'
  // By the key's place, so Ctrl+S works whatever the layout makes of it.
  if (event.code === 'KeyS' || event.key.toLowerCase() === 's') return 'save'
  return null
}

/** Answers a key press; true when it was used. */
type KeyHandler = (event: KeyboardEvent) => boolean

const frames: KeyHandler[] = []

function onKeyDown(event: KeyboardEvent): void {
  const top = frames.at(-1)
  if (top && top(event)) {
    event.preventDefault()
    event.stopPropagation()
  }
}

/**
 * Puts a frame on top of the stack; the returned function takes it off
 * (wherever it is by then: frames may close out of order).
 */
export function openModalFrame(handler: KeyHandler): () => void {
  if (frames.length === 0) window.addEventListener('keydown', onKeyDown)
  frames.push(handler)
  return () => {
    const at = frames.lastIndexOf(handler)
    if (at >= 0) frames.splice(at, 1)
    if (frames.length === 0) window.removeEventListener('keydown', onKeyDown)
  }
}
