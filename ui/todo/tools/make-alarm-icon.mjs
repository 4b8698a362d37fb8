// Draws the reminder popup's 48 × 48 red alarm clock and writes it, as a PNG
// data URI, to ../alarmIcon.ts. Run from ui/: node todo/tools/make-alarm-icon.mjs
// Pass a file name to also write the PNG itself for a look.

import { writeFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { deflateSync } from 'node:zlib'

const SIZE = 48
const SAMPLES = 4 // per axis, for smooth edges

const RED = [229, 57, 53]
const DARK_RED = [183, 28, 28]
const FACE = [255, 255, 255]
const HAND = [51, 51, 51]

const circle = (cx, cy, r) => (x, y) => (x - cx) ** 2 + (y - cy) ** 2 <= r * r

// Distance from (x, y) to the segment a–b, within half the stroke width.
const stroke = (ax, ay, bx, by, width) => (x, y) => {
  const dx = bx - ax
  const dy = by - ay
  const t = Math.max(0, Math.min(1, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
  return Math.hypot(x - ax - t * dx, y - ay - t * dy) <= width / 2
}

// Painted back to front; the last shape that covers a point gives its colour.
const SHAPES = [
  [stroke(15, 38, 10, 45, 3.2), DARK_RED],
  [stroke(33, 38, 38, 45, 3.2), DARK_RED],
  [circle(11.5, 11, 7.5), RED],
  [circle(36.5, 11, 7.5), RED],
  [stroke(21, 6.5, 27, 6.5, 3), DARK_RED],
  [stroke(24, 6.5, 24, 10.5, 2.5), DARK_RED],
  [circle(24, 27, 17.5), RED],
  [circle(24, 27, 13.5), FACE],
  [stroke(24, 16, 24, 18.5, 1.6), DARK_RED],
  [stroke(24, 35.5, 24, 38, 1.6), DARK_RED],
  [stroke(13, 27, 15.5, 27, 1.6), DARK_RED],
  [stroke(32.5, 27, 35, 27, 1.6), DARK_RED],
  [stroke(24, 27, 24, 19.5, 2.2), HAND],
  [stroke(24, 27, 30, 30.5, 2.2), HAND],
  [circle(24, 27, 2), RED],
]

function render() {
  const rgba = Buffer.alloc(SIZE * SIZE * 4)
  for (let py = 0; py < SIZE; py++) {
    for (let px = 0; px < SIZE; px++) {
      let r = 0
      let g = 0
      let b = 0
      let covered = 0
      for (let sy = 0; sy < SAMPLES; sy++) {
        for (let sx = 0; sx < SAMPLES; sx++) {
          const x = px + (sx + 0.5) / SAMPLES
          const y = py + (sy + 0.5) / SAMPLES
          let colour = null
          for (const [inside, fill] of SHAPES) if (inside(x, y)) colour = fill
          if (colour) {
            r += colour[0]
            g += colour[1]
            b += colour[2]
            covered++
          }
        }
      }
      const at = (py * SIZE + px) * 4
      if (covered > 0) {
        rgba[at] = Math.round(r / covered)
        rgba[at + 1] = Math.round(g / covered)
        rgba[at + 2] = Math.round(b / covered)
        rgba[at + 3] = Math.round((255 * covered) / SAMPLES ** 2)
      }
    }
  }
  return rgba
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1
  return c >>> 0
})

function crc32(bytes) {
  let c = 0xffffffff
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8)
  return (c ^ 0xffffffff) >>> 0
}

function chunk(type, data) {
  const length = Buffer.alloc(4)
  length.writeUInt32BE(data.length)
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data])
  const crc = Buffer.alloc(4)
  crc.writeUInt32BE(crc32(body))
  return Buffer.concat([length, body, crc])
}

function encodePng(rgba) {
  const header = Buffer.alloc(13)
  header.writeUInt32BE(SIZE, 0)
  header.writeUInt32BE(SIZE, 4)
  header[8] = 8 // bits per channel
  header[9] = 6 // RGBA
  const rows = Buffer.alloc(SIZE * (SIZE * 4 + 1))
  for (let y = 0; y < SIZE; y++) {
    // Filter type 0 (none) in front of each row.
    rgba.copy(rows, y * (SIZE * 4 + 1) + 1, y * SIZE * 4, (y + 1) * SIZE * 4)
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(rows, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ])
}

const png = encodePng(render())
const uri = `data:image/png;base64,${png.toString('base64')}`
const target = join(dirname(fileURLToPath(import.meta.url)), '..', 'alarmIcon.ts')
writeFileSync(
  target,
  `// 48 × 48 red alarm clock (PNG, ${png.length} bytes), drawn by tools/make-alarm-icon.mjs.\n` +
    `// Inline, so the popup needs no asset of its own.\n` +
    `export const ALARM_ICON_DATA_URI =\n  '${uri}'\n`,
)
if (process.argv[2]) writeFileSync(process.argv[2], png)
console.log(`${target}: ${png.length} bytes of PNG`)
