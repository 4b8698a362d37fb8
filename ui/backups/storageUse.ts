// How much room the data takes and how much is left, kept up to date after
// writes, and the app-wide notice when room runs short (once per session).
// With the host: the data's size and the free space of the disk holding the
// data folder. Without it: the web view's storage, 5 MiB per origin.

import { shallowRef, type ShallowRef } from 'vue'
import { invoke } from '../shared/bridge'
import { showNotice } from '../shared/notices'
import { STORAGE_QUOTA_BYTES, usedBytes } from '../settings/storageSize'
import { onStoredWrite, storageKind } from '../store/storage'
import { formatBytes } from './formatting'

/** Web Storage: nearly full from 90 % of the quota on. */
export const NEARLY_FULL_RATIO = 0.9
/** A disk is nearly full below this much free space: the largest document may no longer fit. */
export const DISK_RESERVE_BYTES = 256 * 1024 * 1024
// Long enough to read; the settings page shows the figure all the time.
const NEARLY_FULL_NOTICE_MS = 10000
// Writes come with every keystroke of a note; one measure covers a burst.
const MEASURE_DELAY_MS = 1000

export interface StorageUse {
  /** Bytes of the data (with the host: the documents and, counted apart, the backups). */
  used: number
  backups: number
  /** Free and total bytes of the disk, or of the Web Storage quota. */
  free: number
  total: number
  onDisk: boolean
}

export function storageUseText(use: StorageUse): string {
  if (!use.onDisk) return `已用 ${formatBytes(use.used)} / ${formatBytes(use.total)}`
  return (
    `数据 ${formatBytes(use.used)}，备份 ${formatBytes(use.backups)}；` +
    `磁盘剩余 ${formatBytes(use.free)} / ${formatBytes(use.total)}`
  )
}

/** The share of the bar: the data's share of the quota, or the disk's used share. */
export function usedRatio(use: StorageUse): number {
  if (use.total <= 0) return 0
  const used = use.onDisk ? use.total - use.free : use.used
  return Math.min(1, Math.max(0, used / use.total))
}

export function isNearlyFull(use: StorageUse): boolean {
  if (!use.onDisk) return use.used >= use.total * NEARLY_FULL_RATIO
  return use.total > 0 && use.free < Math.max(DISK_RESERVE_BYTES, 2 * use.used)
}

export function nearlyFullMessage(use: StorageUse): string {
  if (use.onDisk) {
    return (
      `磁盘空间即将用完（剩余 ${formatBytes(use.free)}），新的更改可能无法保存。` +
      '请清理磁盘，或导出数据后删除部分内容。'
    )
  }
  return (
    `存储空间即将用完（${storageUseText(use)}）。` +
    '请导出数据，或在“系统设置 → 备份与恢复”中确认已有备份后，删除部分内容。'
  )
}

const current = shallowRef<StorageUse>({
  used: 0,
  backups: 0,
  free: STORAGE_QUOTA_BYTES,
  total: STORAGE_QUOTA_BYTES,
  onDisk: false,
})
let warned = false
let timer: ReturnType<typeof setTimeout> | null = null

export const storageUse: Readonly<ShallowRef<StorageUse>> = current

function webStorageUse(): StorageUse {
  const used = usedBytes()
  const total = STORAGE_QUOTA_BYTES
  return { used, backups: 0, free: Math.max(0, total - used), total, onDisk: false }
}

async function diskUse(): Promise<StorageUse> {
  const info = (await invoke('storage_info')) as Record<string, unknown> | null
  const number = (value: unknown) => (typeof value === 'number' && value >= 0 ? value : 0)
  if (!info || typeof info.freeBytes !== 'number')
    throw new Error('storage_info: unexpected answer')
  return {
    used: number(info.dataBytes),
    backups: number(info.backupBytes),
    free: number(info.freeBytes),
    total: number(info.totalBytes),
    onDisk: true,
  }
}

function take(use: StorageUse): StorageUse {
  current.value = use
  if (!warned && isNearlyFull(use)) {
    warned = true
    showNotice(nearlyFullMessage(use), 'warning', NEARLY_FULL_NOTICE_MS)
  }
  return use
}

/** Measures now; raises the notice the first time room runs short. */
export async function measureStorageUse(): Promise<StorageUse> {
  if (storageKind() === 'webStorage') return take(webStorageUse())
  try {
    return take(await diskUse())
  } catch (error) {
    console.error('Failed to measure the storage use:', error)
    return current.value
  }
}

/** Measures at start-up and again shortly after writes. */
export function watchStorageUse(): void {
  void measureStorageUse()
  onStoredWrite(() => {
    if (timer !== null) return
    timer = setTimeout(() => {
      timer = null
      void measureStorageUse()
    }, MEASURE_DELAY_MS)
  })
}
