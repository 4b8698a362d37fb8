// Text that needs fonts beyond the basic ones really renders in the window:
// a card icon's emoji is drawn in colour (a missing colour emoji font leaves
// an empty box or a grey outline), next to the card's Chinese title.
import { test, describe, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { launchApp } from './lib/app.mjs'
import { decodePng } from './lib/png.mjs'
import { seed, stopApp, screenshot } from './lib/todo.mjs'

const ICONS = ['⭐', '🔔', '📌']

const card = (icon, index) => ({
  id: `emoji-${index}`,
  title: `图标${index}`,
  datetime: '12:00:00',
  type: 'day',
  tasks: [],
  icon,
  bgColor: '#ffffff',
})

/** Share of the pixels in `box` whose channels differ clearly: colour, not grey. */
function colouredShare({ pixels, width }, box) {
  let coloured = 0
  let all = 0
  for (let y = Math.floor(box.top); y < Math.ceil(box.bottom); y += 1) {
    for (let x = Math.floor(box.left); x < Math.ceil(box.right); x += 1) {
      const i = (y * width + x) * 4
      const [r, g, b] = pixels.subarray(i, i + 3)
      if (Math.max(r, g, b) - Math.min(r, g, b) > 60) coloured += 1
      all += 1
    }
  }
  return coloured / all
}

describe('fonts in the real window', () => {
  let app
  before(async () => {
    app = await launchApp()
    await seed(app, {
      // No reminder popup may cover the cards, whatever the real time of day.
      systemSettings: JSON.stringify({
        reminderTimes: [{ time: 3600, enabled: false }],
        remindAtDue: false,
      }),
      todoList: JSON.stringify(ICONS.map(card)),
    })
  })
  after(() => stopApp(app))

  test('every card icon emoji is drawn in colour', async () => {
    const icons = await app.session.findAll('.todo-card__icon')
    assert.equal(icons.length, ICONS.length)
    // The driver's element screenshots come out black here, so the window's
    // is cut to each icon's box.
    await screenshot(app.session, '/tmp/vesk-e2e-emoji.png')
    const image = decodePng(readFileSync('/tmp/vesk-e2e-emoji.png'))
    const boxes = await app.session.execute(() => {
      const scale = window.devicePixelRatio
      return [...document.querySelectorAll('.todo-card__icon')].map((icon) => {
        const { top, right, bottom, left } = icon.getBoundingClientRect()
        return {
          top: top * scale,
          right: right * scale,
          bottom: bottom * scale,
          left: left * scale,
        }
      })
    })
    for (const [index, icon] of icons.entries()) {
      assert.equal(await icon.text(), ICONS[index])
      const share = colouredShare(image, boxes[index])
      assert.ok(share > 0.1, `${ICONS[index]}: ${(share * 100).toFixed(1)} % coloured pixels`)
    }
  })
})
