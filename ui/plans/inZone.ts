// Test helper: runs a describe block with the process in another time zone.
// Node reads TZ afresh for every later Date call.
import { afterAll, beforeAll, describe, expect } from 'vitest'

// Typed locally: pulling in Node's types would change timer types for the whole UI.
const env = (globalThis as unknown as { process: { env: Record<string, string | undefined> } })
  .process.env

const OFFSETS: Record<string, number> = {
  'America/Los_Angeles': 480,
  'Asia/Shanghai': -480,
}

export const TEST_ZONES = Object.keys(OFFSETS)

export function inZone(zone: string, body: () => void): void {
  describe(`in ${zone}`, () => {
    const saved = env.TZ
    beforeAll(() => {
      env.TZ = zone
      // Guards the cases against a runtime that ignores the change (January: no daylight saving).
      expect(new Date(2025, 0, 1).getTimezoneOffset()).toBe(OFFSETS[zone])
    })
    afterAll(() => {
      if (saved === undefined) delete env.TZ
      else env.TZ = saved
    })
    body()
  })
}
