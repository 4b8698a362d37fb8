// For tests: the window's one toast, mounted beside the component under test,
// read as the user sees it. The channel keeps its latest notice across tests,
// so only a notice raised after the probe was made counts as shown.
// Import it after `vi.resetModules()` where a test does so, to share its
// `notices` module.

import { mount } from '@vue/test-utils'
import TheNotices from '../app/TheNotices.vue'
import { latestNotice } from './notices'
import type { ToastType } from './toast'

export interface ShownToast {
  type: ToastType
  message: string
}

export interface NoticeProbe {
  /** The toast on screen for a notice raised since the probe was made; null when none. */
  shown(): ShownToast | null
  unmount(): void
}

export function probeNotices(): NoticeProbe {
  const before = latestNotice.value?.id ?? 0
  const view = mount(TheNotices, { attachTo: document.body })
  return {
    shown() {
      const box = view.find('.toast')
      if ((latestNotice.value?.id ?? 0) <= before || !box.exists()) return null
      const look = box.classes().find((name) => name.startsWith('toast--'))
      return {
        type: (look?.slice('toast--'.length) ?? 'info') as ToastType,
        message: box.find('.toast__message').text(),
      }
    },
    unmount: () => view.unmount(),
  }
}
