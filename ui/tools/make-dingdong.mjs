// Writes static/sounds/dingdong.wav: a two-note falling chime (about 956 Hz,
// then from about 0.29 s about 753 Hz), both dying away by the end.
// 16-bit PCM stereo, 8,820 frames per second, 43,865 frames, with a LIST
// chunk between the format and data chunks (175,538 bytes in all).
// Run: node ui/tools/make-dingdong.mjs
import { writeFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'

const RATE = 8820
const FRAMES = 43865
const CHANNELS = 2
const BYTES_PER_SAMPLE = 2

const notes = [
  { start: 0.09, freq: 956, gain: 0.5 },
  { start: 0.29, freq: 753, gain: 0.55 },
]
// A bell-like partial mix: fundamental plus softer overtones.
const partials = [
  [1, 1],
  [2, 0.35],
  [3, 0.12],
]

function sample(t) {
  let v = 0
  for (const note of notes) {
    const dt = t - note.start
    if (dt < 0) continue
    const attack = Math.min(1, dt / 0.004)
    const decay = Math.exp(-dt * 1.25)
    for (const [mult, amp] of partials) {
      v += note.gain * amp * attack * decay * Math.exp(-dt * mult * 0.6) *
        Math.sin(2 * Math.PI * note.freq * mult * dt)
    }
  }
  // The last half second fades to exact silence.
  const total = FRAMES / RATE
  const tail = Math.min(1, Math.max(0, (total - t) / 0.5))
  return v * tail * 0.8
}

const data = Buffer.alloc(FRAMES * CHANNELS * BYTES_PER_SAMPLE)
for (let i = 0; i < FRAMES; i++) {
  const s = Math.max(-1, Math.min(1, sample(i / RATE)))
  const value = Math.round(s * 32767)
  data.writeInt16LE(value, i * 4)
  data.writeInt16LE(value, i * 4 + 2)
}

function chunk(id, body) {
  const head = Buffer.alloc(8)
  head.write(id, 0, 'ascii')
  head.writeUInt32LE(body.length, 4)
  return Buffer.concat([head, body, body.length % 2 ? Buffer.alloc(1) : Buffer.alloc(0)])
}

const fmt = Buffer.alloc(16)
fmt.writeUInt16LE(1, 0) // PCM
fmt.writeUInt16LE(CHANNELS, 2)
fmt.writeUInt32LE(RATE, 4)
fmt.writeUInt32LE(RATE * CHANNELS * BYTES_PER_SAMPLE, 8)
fmt.writeUInt16LE(CHANNELS * BYTES_PER_SAMPLE, 12)
fmt.writeUInt16LE(16, 14)

const software = Buffer.from('vesk dingdong\0', 'ascii') // 14 bytes, even
const list = chunk('LIST', Buffer.concat([Buffer.from('INFO', 'ascii'), chunk('ISFT', software)]))

const body = Buffer.concat([Buffer.from('WAVE', 'ascii'), chunk('fmt ', fmt), list, chunk('data', data)])
const file = Buffer.concat([chunk('RIFF', body)])

const here = dirname(fileURLToPath(import.meta.url))
writeFileSync(join(here, '..', 'static', 'sounds', 'dingdong.wav'), file)
console.log(`dingdong.wav: ${file.length} bytes`)
