// App-wide notices: messages that must reach the user whatever page is open
// (a refused save, kept unreadable data). `App` renders the latest one as a
// toast; any module may raise one without owning a component.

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
