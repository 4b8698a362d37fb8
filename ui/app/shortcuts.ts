// The keyboard shortcuts of the whole app. One window listener decides what
// a key does; a page that offers "new" or a search field registers that
// action while it is shown. No shortcut fires while an input method is
// composing, and none but Escape in its own search field while a dialog is
// open: the keys belong to the dialog then.

import { onBeforeUnmount, onMounted } from 'vue'
import type { Router } from 'vue-router'
import { isImeCommit } from '../shared/keyboard'
import { NAV_ENTRIES } from './navigation'

export type PageAction = 'new' | 'find'

export type Shortcut =
  | { kind: 'open-page'; path: string }
  | { kind: 'page-action'; action: PageAction }
  | { kind: 'clear-search' }

/** The document state a key is judged in. */
export interface KeyContext {
  dialogOpen: boolean
  /** The key went to a search field that holds text. */
  inFilledSearchField: boolean
}

export interface ShortcutHelp {
  keys: string
  action: string
}

/** The list the settings page shows. */
export const SHORTCUT_HELP: readonly ShortcutHelp[] = [
  ...NAV_ENTRIES.map((entry, index) => ({
    keys: `Ctrl+${index + 1}`,
    action: `打开“${entry.label}”`,
  })),
  { keys: 'Ctrl+N', action: '新建待办、笔记或计划（在各自的页面上）' },
  { keys: 'Ctrl+F', action: '转到笔记搜索框（首页和笔记页面）' },
  { keys: 'Ctrl+K', action: '搜索待办、计划和笔记，回车打开' },
  { keys: 'Esc', action: '清空正在输入的搜索框；关闭对话框（有未保存的修改时先询问）' },
  { keys: 'Ctrl+Enter', action: '确认新增待办、计划对话框' },
  { keys: 'Ctrl+S', action: '保存正在编辑的笔记' },
  { keys: 'Ctrl+Z', action: '撤销刚才的删除（不在输入框中时）' },
]

/** Marks an input as a search field that Escape clears. */
export const SEARCH_FIELD_ATTRIBUTE = 'data-search-field'

/** What a key press asks for, or null when it is no shortcut here. */
export function shortcutFor(event: KeyboardEvent, context: KeyContext): Shortcut | null {
  if (isImeCommit(event)) return null
  const modified = event.ctrlKey || event.altKey || event.metaKey || event.shiftKey
  if (event.key === 'Escape') {
    return !modified && context.inFilledSearchField ? { kind: 'clear-search' } : null
  }
  if (context.dialogOpen || !event.ctrlKey || event.altKey || event.metaKey || event.shiftKey) {
    return null
  }

  // The key's place comes first, so the shortcuts work whatever the layout
  // makes of the key; the key's text is the fallback (the number pad).
  const key = (/^(?:Digit|Key)(\w)$/.exec(event.code)?.[1] ?? event.key).toLowerCase()
  if (/^[1-9]$/.test(key)) {
    const entry = NAV_ENTRIES[Number(key) - 1]
    return entry ? { kind: 'open-page', path: entry.path } : null
  }
  if (key === 'n') return { kind: 'page-action', action: 'new' }
  if (key === 'f') return { kind: 'page-action', action: 'find' }
  return null
}

const pageActions = new Map<PageAction, () => void>()

/** Offers `action` for as long as the calling component is shown. */
export function usePageShortcut(action: PageAction, run: () => void): void {
  onMounted(() => pageActions.set(action, run))
  onBeforeUnmount(() => {
    // The next page may have registered already.
    if (pageActions.get(action) === run) pageActions.delete(action)
  })
}

/** Runs the page's `action` if the page shown offers it; false when it does not. */
export function runPageAction(action: PageAction): boolean {
  const run = pageActions.get(action)
  if (!run) return false
  run()
  return true
}

function searchFieldOf(target: EventTarget | null): HTMLInputElement | null {
  return target instanceof HTMLInputElement && target.hasAttribute(SEARCH_FIELD_ATTRIBUTE)
    ? target
    : null
}

/** Listens for the shortcuts on the window; returns the function that stops it. */
export function installShortcuts(router: Pick<Router, 'push'>): () => void {
  function onKeyDown(event: KeyboardEvent): void {
    const field = searchFieldOf(event.target)
    const shortcut = shortcutFor(event, {
      dialogOpen: document.querySelector('[aria-modal="true"]') !== null,
      inFilledSearchField: field !== null && field.value !== '',
    })
    if (shortcut === null) return
    switch (shortcut.kind) {
      case 'open-page':
        void router.push(shortcut.path)
        break
      case 'page-action':
        if (!runPageAction(shortcut.action)) return
        break
      case 'clear-search':
        if (!field) return
        field.value = ''
        // As if the user had deleted the text: the page's binding follows.
        field.dispatchEvent(new Event('input', { bubbles: true }))
        break
    }
    event.preventDefault()
  }
  window.addEventListener('keydown', onKeyDown)
  return () => window.removeEventListener('keydown', onKeyDown)
}

/** Puts the caret into a search field, its text selected so typing replaces it. */
export function focusSearchField(field: HTMLInputElement | null): void {
  field?.focus()
  field?.select()
}
