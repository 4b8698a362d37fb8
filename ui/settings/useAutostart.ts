// The "登录时自动启动" switch: what the host says at page open, and a change
// that only sticks when the host has made it.

import { onMounted, ref } from 'vue'
import { readAutostart, setAutostart } from './desktopIntegration'

export const AUTOSTART_FAILED = '无法更改登录时自动启动，请稍后再试'

export function useAutostart(onFailure: (message: string) => void) {
  const enabled = ref(false)
  // Nothing to change until the host has said how it is, nor while it writes.
  const busy = ref(true)

  onMounted(async () => {
    enabled.value = (await readAutostart()) === true
    busy.value = false
  })

  async function change(event: Event): Promise<void> {
    const box = event.target as HTMLInputElement
    const wanted = box.checked
    busy.value = true
    try {
      await setAutostart(wanted)
      enabled.value = wanted
    } catch (error) {
      // The switch goes back to what is really set. The host's reason is a
      // diagnostic (English, with paths): it goes to the console.
      box.checked = enabled.value
      console.error('Failed to set autostart:', (error as Error).message)
      onFailure(AUTOSTART_FAILED)
    } finally {
      busy.value = false
    }
  }

  return { enabled, busy, change }
}
