// The settings group "同步" in the real window: choosing a folder or a
// WebDAV server, " 立即同步 " with its questions answered, and what a home's
// documents hold afterwards.
import { answerFolderChooser } from './appDialogs.mjs'
import { readDocument, waitFor } from './app.mjs'
import { openSettings } from './settings.mjs'

/** A document of a home as stored on disk; null when it has none. */
export const stored = (home, key) => JSON.parse(readDocument(home, key) ?? 'null')

async function openGroup(app) {
  const shown = await app.session.execute(() => !!document.querySelector('.sync-group'))
  if (!shown) await openSettings(app)
}

async function setField(app, css, value) {
  await app.session.execute(
    (css, value) => {
      const field = document.querySelector(css)
      field.value = value
      field.dispatchEvent(new Event(field.tagName === 'SELECT' ? 'change' : 'input'))
    },
    css,
    value,
  )
}

async function clickButton(app, text) {
  const button = await waitFor(
    async () => {
      for (const candidate of await app.session.findAll('.sync-group button')) {
        if ((await candidate.property('textContent')).trim() === text) return candidate
      }
      return null
    },
    { message: `the button ${text}` },
  )
  await button.click().catch(async (error) => {
    // A settings page scrolled by an earlier step can leave WebDriver
    // unable to reach the button; the click itself is the same.
    if (!String(error.message).includes('not interactable')) throw error
    await app.session.execute((text) => {
      const found = [...document.querySelectorAll('.sync-group button')].find(
        (b) => b.textContent.trim() === text,
      )
      found.scrollIntoView({ block: 'center' })
      found.click()
    }, text)
  })
}

async function switchTo(app, on) {
  await openGroup(app)
  const checked = () =>
    app.session.execute(() => document.querySelector('[data-field="syncEnabled"]').checked)
  if ((await checked()) === on) return
  await (await app.session.find('[data-field="syncEnabled"]')).click()
  await waitFor(async () => (await checked()) === on, {
    message: `sync switched ${on ? 'on' : 'off'}`,
  })
}

export const switchOn = (app) => switchTo(app, true)

/** Switches sync off and waits until no round runs any more. */
export async function switchOff(app) {
  await switchTo(app, false)
  await waitFor(
    () =>
      app.session.execute(
        () => document.querySelector('.sync-group__status')?.textContent.trim() !== '正在同步…',
      ),
    { message: 'the running round to end' },
  )
}

/** Picks `path` in the system's folder chooser; `bus`: the app's own session bus. */
export async function chooseFolder(app, path, bus = null) {
  await openGroup(app)
  await setField(app, '#sync-kind', 'folder')
  await clickButton(app, '选择文件夹')
  await waitFor(() => answerFolderChooser(path, bus), { message: 'the folder chooser' })
  await waitFor(
    async () =>
      (await app.session.execute(() =>
        document.querySelector('.sync-group__path')?.textContent.trim(),
      )) === path,
    { message: `the folder ${path} shown` },
  )
}

/** The server's details and password, saved with " 保存 ". */
export async function enterServer(app, { url, user, password }) {
  await openGroup(app)
  await setField(app, '#sync-kind', 'webdav')
  await waitFor(() => app.session.execute(() => !!document.querySelector('#sync-url')), {
    message: 'the server fields',
  })
  await setField(app, '#sync-url', url)
  await setField(app, '#sync-user', user)
  await setField(app, '#sync-password', password)
  await clickButton(app, '保存')
  await waitFor(
    () => app.session.execute(() => document.querySelector('#sync-password').value === ''),
    { message: 'the password taken' },
  )
}

/**
 * " 立即同步 ", saying yes (or, with `agree: false`, no) to each question;
 * resolves with the status line once a round has ended without one. A
 * round already running is waited for first: the button is off meanwhile.
 */
export async function syncNow(app, { agree = true } = {}) {
  await openGroup(app)
  await app.session.execute(() => {
    window.__veskSyncSeen = []
    const look = () => {
      const asked = document.querySelector('.sync-group .confirm-dialog__confirm')
      const text = document.querySelector('.sync-group__status')?.textContent.trim() ?? ''
      const entry = asked ? '?' : text
      const seen = window.__veskSyncSeen
      if (seen.at(-1) !== entry) seen.push(entry)
    }
    window.__veskSyncObserver?.disconnect()
    window.__veskSyncObserver = new MutationObserver(look)
    window.__veskSyncObserver.observe(document.body, {
      childList: true,
      subtree: true,
      characterData: true,
    })
  })
  const answer = async () => {
    await app.session.execute(() => (window.__veskSyncSeen = []))
    await (
      await app.session.find(
        agree ? '.sync-group .confirm-dialog__confirm' : '.sync-group .confirm-dialog__cancel',
      )
    ).click()
  }
  // A question of a round already run (the one after choosing a target) is this round's.
  // The button is looked at and pressed in one go: an automatic round or a
  // settings change starting between a look and a separate click would leave
  // that click on a disabled button, and no round would come of it.
  const state = await waitFor(
    () =>
      app.session.execute(() => {
        if (document.querySelector('.sync-group .confirm-dialog__confirm')) return 'asked'
        const button = document.querySelector('.sync-group__now')
        if (!button || button.disabled) return false
        button.click()
        return 'pressed'
      }),
    { message: 'the sync button to be usable' },
  )
  if (state === 'asked') {
    await answer()
    if (!agree) return '?'
  }
  for (;;) {
    const seen = await waitFor(
      async () => {
        const list = await app.session.execute(() => window.__veskSyncSeen)
        const start = list.indexOf('正在同步…')
        const end = list.at(-1)
        if (start >= 0 && list.length > start + 1 && end !== '正在同步…') return list
        // Said if it never ends: what the group showed meanwhile.
        throw new Error(`seen ${JSON.stringify(list)}`)
      },
      { message: 'the sync round to end' },
    )
    if (seen.at(-1) !== '?') return seen.at(-1)
    await answer()
    if (!agree) return '?'
  }
}

/** The line beside " 立即同步 ": the last successful sync. */
export function lastSyncLine(app) {
  return app.session.execute(() => document.querySelector('.sync-group__last')?.textContent.trim())
}
