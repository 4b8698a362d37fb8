// How much of the web view's storage the data uses, kept up to date after
// writes, and the app-wide notice when it passes 90 % (once per session).

import { shallowRef, type ShallowRef } from 'vue'
import { showNotice } from '../shared/notices'
import { STORAGE_QUOTA_BYTES, usedBytes } from '../settings/storageSize'
import { onStoredWrite } from '../store/storage'
import { formatBytes } from './formatting'

export const NEARLY_FULL_RATIO = 0.9
// Long enough to read; the settings page shows the figure all the time.
const NEARLY_FULL_NOTICE_MS = 10000
// Writes come with every keystroke of a note; one measure covers a burst.
const MEASURE_DELAY_MS = 1000

export interface StorageUse {
  used: number
  quota: number
}

export function storageUseText({ used, quota }: StorageUse): string {
  return `已用 ${formatBytes(used)} / ${formatBytes(quota)}`
}

export function nearlyFullMessage(use: StorageUse): string {
  return (
    `存储空间即将用完（${storageUseText(use)}）。` +
    '请导出数据，或在“系统设置 → 备份与恢复”中确认已有备份后，删除部分内容。'
  )
}

const current = shallowRef<StorageUse>({ used: 0, quota: STORAGE_QUOTA_BYTES })
let warned = false
let timer: ReturnType<typeof setTimeout> | null = null

export const storageUse: Readonly<ShallowRef<StorageUse>> = current

/** Measures now; raises the notice the first time the use reaches 90 %. */
export function measureStorageUse(): StorageUse {
  current.value = { used: usedBytes(), quota: STORAGE_QUOTA_BYTES }
  if (!warned && current.value.used >= current.value.quota * NEARLY_FULL_RATIO) {
    warned = true
    showNotice(nearlyFullMessage(current.value), 'warning', NEARLY_FULL_NOTICE_MS)
  }
  return current.value
}

/** Measures at start-up and again shortly after writes. */
export function watchStorageUse(): void {
  measureStorageUse()
  onStoredWrite(() => {
    if (timer !== null) return
    timer = setTimeout(() => {
      timer = null
      measureStorageUse()
    }, MEASURE_DELAY_MS)
  })
}
