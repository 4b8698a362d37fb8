// Keeps keyboard focus inside an open dialog and gives it back on close:
// Tab from the last control goes to the first, Shift+Tab from the first to
// the last; when the dialog goes, focus returns to what had it before.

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

export function useFocusTrap(panel: Ref<HTMLElement | null>): void {
  let before: Element | null = null

  function onKeydown(event: KeyboardEvent): void {
    if (event.key !== 'Tab' || !panel.value) return
    const target = wrapTarget(tabbableIn(panel.value), document.activeElement, event.shiftKey)
    if (!target) return
    event.preventDefault()
    target.focus()
  }

  // Before the dialog's own parts mount, since one of them may take focus.
  onBeforeMount(() => {
    before = document.activeElement
  })

  onMounted(() => {
    // A dialog without a field to start in still takes focus, so the
    // keyboard and screen readers land inside it.
    if (panel.value && !panel.value.contains(document.activeElement)) {
      if (!panel.value.hasAttribute('tabindex')) panel.value.tabIndex = -1
      panel.value.focus()
    }
    document.addEventListener('keydown', onKeydown)
  })

  onBeforeUnmount(() => {
    document.removeEventListener('keydown', onKeydown)
    if (before instanceof HTMLElement && before.isConnected) before.focus()
  })
}
