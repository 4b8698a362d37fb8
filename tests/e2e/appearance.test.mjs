// Light and dark in the real window: the desktop's preference comes from the
// settings portal (a stand-in on the test bus) through GTK and the web view to
// the page's prefers-color-scheme; the 外观 setting overrides it.
import { test, describe, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { launchApp, waitFor } from './lib/app.mjs'
import { startAppearancePortal } from './lib/portal.mjs'
import { openSettings } from './lib/settings.mjs'

const DARK_PAGE = '#14171c'
const LIGHT_PAGE = '#f5f7f9'

/** What the page sees: the media query, the chosen token set and the page colour in use. */
const look = (app) =>
  app.session.execute(() => ({
    media: matchMedia('(prefers-color-scheme: dark)').matches,
    theme: document.documentElement.dataset.theme,
    page: getComputedStyle(document.documentElement).getPropertyValue('--color-page').trim(),
  }))

async function waitForLook(app, expected, message) {
  let last
  await waitFor(
    async () => {
      last = await look(app)
      return Object.entries(expected).every(([k, v]) => last[k] === v)
    },
    { timeout: 60000, message: `${message} (last: ${JSON.stringify(last)})` },
  )
}

describe('appearance', () => {
  let portal
  let app

  before(async () => {
    portal = await startAppearancePortal(1)
    app = await launchApp()
    await app.ready()
  })

  after(async () => {
    await app?.stop()
    await portal?.stop()
  })

  test('the page follows the desktop from dark to light and back while running', async () => {
    await waitForLook(app, { media: true, theme: 'dark', page: DARK_PAGE }, 'a dark start')
    await portal.setScheme(2)
    await waitForLook(app, { media: false, theme: 'light', page: LIGHT_PAGE }, 'light')
    await portal.setScheme(1)
    await waitForLook(app, { media: true, theme: 'dark', page: DARK_PAGE }, 'dark again')
    // No preference: the GTK theme of the test display, a light one, decides.
    await portal.setScheme(0)
    await waitForLook(app, { media: false, theme: 'light' }, 'the GTK theme')
  })

  test('浅色 and 深色 hold whatever the desktop says; 跟随系统 follows it again', async () => {
    await portal.setScheme(1)
    await waitForLook(app, { theme: 'dark' }, 'dark')
    await openSettings(app)
    const choose = async (value) =>
      (await app.session.find(`input[data-appearance="${value}"]`)).click()

    await choose('light')
    await waitForLook(
      app,
      { media: true, theme: 'light', page: LIGHT_PAGE },
      'light on a dark desktop',
    )
    assert.equal(JSON.parse(await app.storage('systemSettings')).appearance, 'light')

    await portal.setScheme(2)
    await choose('dark')
    await waitForLook(
      app,
      { media: false, theme: 'dark', page: DARK_PAGE },
      'dark on a light desktop',
    )

    await choose('system')
    await waitForLook(app, { theme: 'light', page: LIGHT_PAGE }, 'following the desktop')
  })
})
