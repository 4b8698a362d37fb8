// The undo of the last delete: offered by a toast right after it, and by
// Ctrl+Z while no text field has the focus (there the key undoes typing).
// Only the last delete can be undone this way; older ones wait in the trash.

import { shallowRef, type ShallowRef } from 'vue'
import { isImeCommit } from '../shared/keyboard'

export interface UndoOffer {
  /** Grows with every offer, so the toast shows each one afresh. */
  id: number
  message: string
  undo: () => void
  /** The deleted record is in the trash: the toast also leads there. */
  inTrash: boolean
}

const current = shallowRef<UndoOffer | null>(null)
let lastId = 0

/** The undo of the last delete, until it is used or another delete replaces it. */
export const undoOffer: Readonly<ShallowRef<UndoOffer | null>> = current

export function offerUndo(message: string, undo: () => void, inTrash: boolean): void {
  lastId += 1
  current.value = { id: lastId, message, undo, inTrash }
}

/** Undoes the last delete; false when there is none to undo. */
export function undoLast(): boolean {
  const offer = current.value
  if (!offer) return false
  current.value = null
  offer.undo()
  return true
}

/** The message of a delete: "已删除「<title>」". */
export function deletedMessage(title: string): string {
  return `已删除「${title}」`
}

const NON_TEXT_INPUTS = new Set([
  'button',
  'checkbox',
  'color',
  'file',
  'image',
  'radio',
  'range',
  'reset',
  'submit',
])

/** Whether the element takes typing, so that Ctrl+Z belongs to it. */
export function isTextField(element: Element | null): boolean {
  if (!element) return false
  if (element instanceof HTMLTextAreaElement || element instanceof HTMLSelectElement) return true
  if (element instanceof HTMLInputElement) return !NON_TEXT_INPUTS.has(element.type)
  return element instanceof HTMLElement && element.isContentEditable
}

/** Ctrl+Z undoes the last delete; returns the function that stops listening. */
export function installUndoKey(): () => void {
  function onKeyDown(event: KeyboardEvent): void {
    if (isImeCommit(event) || !event.ctrlKey || event.altKey || event.metaKey || event.shiftKey) {
      return
    }
    const key = (/^Key(\w)$/.exec(event.code)?.[1] ?? event.key).toLowerCase()
    if (key !== 'z') return
    if (isTextField(document.activeElement)) return
    // The keys belong to an open dialog.
    if (document.querySelector('[aria-modal="true"]') !== null) return
    if (undoLast()) event.preventDefault()
  }
  window.addEventListener('keydown', onKeyDown)
  return () => window.removeEventListener('keydown', onKeyDown)
}
