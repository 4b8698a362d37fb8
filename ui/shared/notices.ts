// The one feedback channel: every page, dialog and service raises its messages
// here (a refused save, a copied note, a form's complaint). `App` renders the
// latest one as the window's only toast, so messages never stack or hide under
// a dialog, and nothing needs to own a toast of its own.

import { shallowRef, type ShallowRef } from 'vue'
import type { ToastType } from './toast'

export type { ToastType } from './toast'

export interface Notice {
  /** Grows with every notice, so a repeated message still counts as new. */
  id: number
  message: string
  type: ToastType
  duration?: number
}

const latest = shallowRef<Notice | null>(null)
let lastId = 0

/** The most recent notice; it stays here after it has been shown. */
export const latestNotice: Readonly<ShallowRef<Notice | null>> = latest

export function showNotice(message: string, type: ToastType = 'info', duration?: number): void {
  lastId += 1
  latest.value = { id: lastId, message, type, duration }
}
