// How backups and storage use are shown: local times and sizes.

import { localDateTimeText } from '../shared/dateFormat'

/** "2026-12-14 17:33:12" in local time. */
export function localDateTime(ms: number): string {
  return localDateTimeText(new Date(ms))
}

const KIB = 1024
const MIB = 1024 * 1024

/** "512 B", "12.3 KB", "1.2 MB", "5 MB": one decimal, none when it is zero. */
export function formatBytes(bytes: number): string {
  const oneDecimal = (value: number) => {
    const text = (Math.round(value * 10) / 10).toFixed(1)
    return text.endsWith('.0') ? text.slice(0, -2) : text
  }
  if (bytes < KIB) return `${bytes} B`
  if (bytes < MIB) return `${oneDecimal(bytes / KIB)} KB`
  return `${oneDecimal(bytes / MIB)} MB`
}
