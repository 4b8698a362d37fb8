// Which token set the page uses: the 外观 setting, or with 跟随系统 the
// desktop's preference as the host hands it to the web view
// (prefers-color-scheme). The choice lands on <html data-theme>.

import { ref, watchEffect } from 'vue'
import { AppStore } from '../store/AppStore'
import type { Appearance } from '../store/types'

export type ThemeName = 'light' | 'dark'

export const APPEARANCE_LABELS: Readonly<Record<Appearance, string>> = {
  system: '跟随系统',
  light: '浅色',
  dark: '深色',
}

/** An unknown stored value (an old or hand-edited file) follows the system. */
export function themeFor(appearance: unknown, systemPrefersDark: boolean): ThemeName {
  if (appearance === 'light' || appearance === 'dark') return appearance
  return systemPrefersDark ? 'dark' : 'light'
}

export interface ColorSchemeQuery {
  readonly matches: boolean
  addEventListener(type: 'change', listener: () => void): void
  removeEventListener(type: 'change', listener: () => void): void
}

/**
 * Keeps `root`'s data-theme in step with the setting and the desktop until
 * the returned function is called.
 */
export function followTheme(
  root: HTMLElement = document.documentElement,
  query: ColorSchemeQuery = window.matchMedia('(prefers-color-scheme: dark)'),
): () => void {
  const systemDark = ref(query.matches)
  const onChange = () => {
    systemDark.value = query.matches
  }
  query.addEventListener('change', onChange)
  const stop = watchEffect(() => {
    root.dataset.theme = themeFor(AppStore.state.systemSettings.appearance, systemDark.value)
  })
  return () => {
    stop()
    query.removeEventListener('change', onChange)
  }
}
