// The four looks of a toast and how long one stays.

export type ToastType = 'success' | 'error' | 'warning' | 'info'

export interface ToastLook {
  icon: string
  background: string
  border: string
}

export const TOAST_LOOKS: Readonly<Record<ToastType, ToastLook>> = {
  success: { icon: '✅', background: 'rgba(36, 207, 17)', border: '#28a745' },
  error: { icon: '❌', background: 'rgba(220, 53, 69, 0.9)', border: '#dc3545' },
  warning: { icon: '⚠️', background: 'rgba(255, 193, 7, 0.9)', border: '#ffc107' },
  info: { icon: 'ℹ️', background: 'rgba(23, 162, 184, 0.9)', border: '#17a2b8' },
}

export const DEFAULT_TOAST_DURATION = 2000

/** The duration a toast really runs: absent or zero means the default. */
export function effectiveToastDuration(duration: number | undefined): number {
  return duration || DEFAULT_TOAST_DURATION
}
