// The settings that live with the desktop rather than in the page: whether
// closing the window keeps the program reminding in the background, whether
// it starts at login, and quitting for real. All go through the host.

import { watch } from 'vue'
import { invoke } from '../shared/bridge'
import { AppStore } from '../store/AppStore'

/** The text of a rejected bridge call: the host rejects with a plain text. */
export function failureText(reason: unknown): string {
  if (typeof reason === 'string' && reason !== '') return reason
  if (reason instanceof Error && reason.message !== '') return reason.message
  return '未知错误'
}

/**
 * Tells the host the background-mode setting now and after every change of
 * it (the settings page, a reset, an import). Returns the stop function.
 */
export function syncBackgroundMode(): () => void {
  return watch(
    () => AppStore.state.systemSettings.backgroundMode === true,
    (enabled) => {
      invoke('set_background_mode', { enabled }).catch((reason: unknown) => {
        console.error('Failed to set background mode:', failureText(reason))
      })
    },
    { immediate: true },
  )
}

/** Whether the program starts at login, as the host finds it; null when it cannot tell. */
export async function readAutostart(): Promise<boolean | null> {
  try {
    const answer = await invoke('get_autostart')
    return typeof answer === 'boolean' ? answer : null
  } catch (reason) {
    console.error('Failed to read autostart:', failureText(reason))
    return null
  }
}

/** Switches starting at login; rejects with the host's text when it was not done. */
export async function setAutostart(enabled: boolean): Promise<void> {
  let answer: unknown
  try {
    answer = await invoke('set_autostart', { enabled })
  } catch (reason) {
    throw new Error(failureText(reason))
  }
  if (answer !== true) throw new Error('未能完成设置')
}

/** Ends the program through the host's durable close; rejects with its text. */
export async function quitApp(): Promise<void> {
  try {
    await invoke('quit_app')
  } catch (reason) {
    throw new Error(failureText(reason))
  }
}
