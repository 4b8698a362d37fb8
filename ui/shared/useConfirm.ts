// Drives one ConfirmDialog for a pending action: `show` with what the action
// applies to, then bind `confirm`/`cancel` to the dialog's events.

import { computed, ref, type ComputedRef } from 'vue'

export interface ConfirmCallbacks<P> {
  onConfirm?: (payload: P) => void
  onCancel?: (payload: P) => void
}

export interface ConfirmController<P> {
  /** Bind to the dialog's `show`. */
  isVisible: ComputedRef<boolean>
  /** Replaces any pending request; its callbacks are dropped unrun. */
  show(payload: P, callbacks?: ConfirmCallbacks<P>): void
  confirm(): void
  cancel(): void
}

interface Pending<P> {
  payload: P
  callbacks?: ConfirmCallbacks<P>
}

export function useConfirm<P = unknown>(): ConfirmController<P> {
  const visible = ref(false)
  let pending: Pending<P> | null = null

  function close(): void {
    visible.value = false
    pending = null
  }

  return {
    isVisible: computed(() => visible.value),

    show(payload, callbacks) {
      pending = { payload, callbacks }
      visible.value = true
    },

    confirm() {
      const request = pending
      try {
        // A null payload means nothing to act on.
        if (request !== null && request.payload !== null)
          request.callbacks?.onConfirm?.(request.payload)
      } finally {
        close()
      }
    },

    cancel() {
      const request = pending
      visible.value = false
      try {
        if (request !== null) request.callbacks?.onCancel?.(request.payload)
      } finally {
        pending = null
      }
    },
  }
}
