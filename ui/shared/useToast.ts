// A component's own toast: the state its `Toast` shows and the one call that
// raises it. Messages for the whole app go through `showNotice` instead.

import { reactive } from 'vue'
import type { ToastType } from './toast'

export interface ToastState {
  show: boolean
  message: string
  type: ToastType
  /** Absent: the toast's default time. */
  duration?: number
}

export function useToast(defaultType: ToastType = 'info', duration?: number) {
  const toast = reactive<ToastState>({ show: false, message: '', type: defaultType, duration })
  /** Shows `message`; a toast already shown takes the new text and keeps its timer. */
  function say(message: string, type: ToastType = defaultType): void {
    toast.message = message
    toast.type = type
    toast.show = true
  }
  return { toast, say }
}
