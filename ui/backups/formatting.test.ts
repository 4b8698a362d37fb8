import { describe, expect, it } from 'vitest'
import { formatBytes, localDateTime } from './formatting'

describe('formatBytes', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1 KB'],
    [1536, '1.5 KB'],
    [12_600, '12.3 KB'],
    [1024 * 1024, '1 MB'],
    [1.2 * 1024 * 1024, '1.2 MB'],
    [5 * 1024 * 1024, '5 MB'],
    [4.96 * 1024 * 1024, '5 MB'],
  ])('%d bytes → %s', (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text)
  })
})

describe('localDateTime', () => {
  it('writes local time with padded fields', () => {
    const ms = new Date(2026, 0, 5, 7, 8, 9).getTime()
    expect(localDateTime(ms)).toBe('2026-01-05 07:08:09')
  })
})
