// Keeps keyboard focus inside an open dialog and gives it back on close:
// Tab from the last control goes to the first, Shift+Tab from the first to
// the last; when the dialog goes, focus returns to what had it before — in
// the dialog below, when it was opened over another.

import { onBeforeMount, onBeforeUnmount, onMounted, type Ref } from 'vue'

const TABBABLE = [
  'a[href]',
  'button:not([disabled])',
  'input:not([disabled]):not([type="hidden"])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  '[contenteditable="true"]',
  '[tabindex]:not([tabindex="-1"])',
].join(',')

/** The controls Tab reaches inside `root`, in document order. */
export function tabbableIn(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(TABBABLE)].filter(
    (el) => !el.closest('[hidden], [inert]') && el.getAttribute('aria-hidden') !== 'true',
  )
}

/** Where Tab (or Shift+Tab) from `current` goes, or null where the browser's own step stays inside. */
export function wrapTarget(
  controls: readonly HTMLElement[],
  current: Element | null,
  backwards: boolean,
): HTMLElement | null {
  if (controls.length === 0) return null
  const first = controls[0]!
  const last = controls[controls.length - 1]!
  const inside = current !== null && controls.includes(current as HTMLElement)
  if (!inside) return backwards ? last : first
  if (backwards && current === first) return last
  if (!backwards && current === last) return first
  return null
}

interface Trap {
  panel: Ref<HTMLElement | null>
  /** What had focus when the dialog opened; it gets it back. */
  before: Element | null
}

// Open dialogs, bottom first. Only the topmost traps Tab: a dialog opened over
// another (a question over the card editor, the reminder popup over anything)
// has the keyboard to itself until it closes.
const traps: Trap[] = []

function onKeydown(event: KeyboardEvent): void {
  const panel = traps.at(-1)?.panel.value
  if (event.key !== 'Tab' || !panel) return
  const target = wrapTarget(tabbableIn(panel), document.activeElement, event.shiftKey)
  if (!target) return
  event.preventDefault()
  target.focus()
}

/** Puts focus on the panel itself, so the next Tab starts at its first control. */
function focusPanel(panel: HTMLElement): void {
  if (!panel.hasAttribute('tabindex')) panel.tabIndex = -1
  panel.focus()
}

export function useFocusTrap(panel: Ref<HTMLElement | null>): void {
  const trap: Trap = { panel, before: null }

  // Before the dialog's own parts mount, since one of them may take focus.
  onBeforeMount(() => {
    trap.before = document.activeElement
  })

  onMounted(() => {
    // A dialog without a field to start in still takes focus, so the
    // keyboard and screen readers land inside it.
    if (panel.value && !panel.value.contains(document.activeElement)) focusPanel(panel.value)
    if (traps.length === 0) document.addEventListener('keydown', onKeydown)
    traps.push(trap)
  })

  onBeforeUnmount(() => {
    const at = traps.indexOf(trap)
    const wasTop = at === traps.length - 1
    if (at >= 0) traps.splice(at, 1)
    if (traps.length === 0) document.removeEventListener('keydown', onKeydown)
    if (!wasTop) {
      // A dialog below that closes first leaves the focus in the one on top;
      // the one opened over it will give focus back where this one would.
      const above = traps[at]
      const inside = above?.before && panel.value?.contains(above.before)
      if (above && (inside || !above.before?.isConnected)) above.before = trap.before
      return
    }
    const below = traps.at(-1)?.panel.value ?? null
    const before = trap.before
    const back = before instanceof HTMLElement && before.isConnected ? before : null
    // Back to where it was, unless that is gone or lies behind a dialog
    // still open: then to the dialog that is now on top.
    if (back && (!below || below.contains(back))) back.focus()
    else if (below) focusPanel(below)
  })
}
