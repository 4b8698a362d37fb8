// Helpers for the settings page tests: opening the page, the colour pickers'
// reports, the native Save dialog of a download and the hidden file picker.
import { execFileSync } from 'node:child_process'
import { existsSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import { setTimeout as sleep } from 'node:timers/promises'
import { launchApp, waitFor, writeDocuments, x11 } from './app.mjs'
import { recordToasts } from './toasts.mjs'

/** Launches the app on a private home that `stop()` removes once every process of the run has ended. */
export function launchSettingsApp() {
  return launchApp()
}

/**
 * Waits until the document has been up for a moment. Reloading while the
 * page still starts its alarm sound's media pipeline can hang the web
 * process for good, so reloads wait for this; moving between pages goes
 * through the navbar and reloads nothing.
 */
export async function settle(app) {
  await waitFor(() => app.session.execute(() => performance.now() > 2500), {
    message: 'the document to settle',
  })
}

/** Writes document files (null removes one) and reloads so the store loads them. */
export async function seed(app, entries) {
  await settle(app)
  writeDocuments(app.home, entries)
  await app.session.refresh()
  await app.ready()
}

/** Opens a page by its navbar entry and waits until `selector` is shown. */
export async function openPage(app, label, selector) {
  for (const link of await app.session.findAll('.top-navbar__link')) {
    if ((await link.text()) === label) {
      await link.click()
      await waitFor(() => app.session.execute((s) => !!document.querySelector(s), selector), {
        message: selector,
      })
      return
    }
  }
  throw new Error(`no navbar entry "${label}"`)
}

export function openSettings(app) {
  return openPage(app, '系统设置', '.settings-page')
}

/** The button of the page whose text is exactly `text`. */
export async function buttonByText(app, text, within = 'body') {
  for (const button of await app.session.findAll(`${within} button`)) {
    if ((await button.property('textContent')) === text) return button
  }
  throw new Error(`no button "${text}" in ${within}`)
}

/** The visible window of the app whose name is one of `names`. */
function appWindowNamed(app, names) {
  const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(app.pid)], {
    encoding: 'utf8',
  })
    .trim()
    .split('\n')
  return ids.find((id) =>
    names.includes(
      execFileSync('xdotool', ['getwindowname', id], {
        encoding: 'utf8',
      }).trim(),
    ),
  )
}

const COLOUR_DIALOG = ['Select Color', '选择颜色']

/** Where swatch (column, row) of the chooser's palette sits in its dialog. */
const swatchAt = (column, row) => [String(36 + column * 52), String(27 + row * 34)]
const SELECT_BUTTON = ['437', '276']

/**
 * Picks colours in the native colour chooser of a colour field: clicks each
 * palette swatch in turn while the dialog stays open, then "Select". After
 * each swatch it returns the field's colour, the saved colour and what
 * `probe` ([selector, property]) shows at that moment.
 */
export async function chooseColour(app, field, swatches, probe = null) {
  const input = `input[type="color"][data-field="${field}"]`
  await app.session.execute(
    (s) => document.querySelector(s).scrollIntoView({ block: 'center' }),
    input,
  )
  await (await app.session.find(input)).click()
  const dialog = await waitFor(() => appWindowNamed(app, COLOUR_DIALOG), {
    message: 'the colour chooser',
  })
  x11('focus', dialog)
  await sleep(300)
  const seen = []
  let previous = await app.session.execute(
    (name) => document.querySelector(`input[type="color"][data-field="${name}"]`).value,
    field,
  )
  for (const [column, row] of swatches) {
    execFileSync('xdotool', [
      'mousemove',
      '--window',
      dialog,
      ...swatchAt(column, row),
      'click',
      '1',
    ])
    const state = await waitFor(
      async () => {
        const now = await app.session.execute(
          (name, [selector, property]) => ({
            value: document.querySelector(`input[type="color"][data-field="${name}"]`).value,
            shown: selector ? getComputedStyle(document.querySelector(selector))[property] : null,
          }),
          field,
          probe ?? [null, null],
        )
        now.saved = JSON.parse((await app.storage('systemSettings')) ?? '{}')[field]
        return now.value !== previous && now.saved === now.value && now
      },
      { message: `the colour of swatch ${column},${row}` },
    )
    previous = state.value
    seen.push(state)
  }
  execFileSync('xdotool', ['mousemove', '--window', dialog, ...SELECT_BUTTON, 'click', '1'])
  await waitFor(() => !appWindowNamed(app, COLOUR_DIALOG), {
    message: 'the chooser to close',
  })
  return seen
}

/** "#rrggbb" → "rgb(r, g, b)" as computed styles show it. */
export function rgb(hex) {
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16))
  return `rgb(${r}, ${g}, ${b})`
}

/** Records the text of every blob the page offers as a download. */
export async function recordDownloads(app) {
  await app.session.execute(() => {
    window.__downloads = []
    const create = URL.createObjectURL.bind(URL)
    URL.createObjectURL = (blob) => {
      const entry = { type: blob.type, text: null }
      window.__downloads.push(entry)
      blob.text().then((text) => (entry.text = text))
      return create(blob)
    }
  })
}

export async function recordedDownloads(app) {
  return waitFor(
    async () => {
      const list = await app.session.execute(() => window.__downloads)
      return list.every((d) => d.text !== null) && list
    },
    { message: 'the generated download texts' },
  )
}

/** Accepts the native Save dialog ("保存文件") and returns the saved file's bytes. */
export async function acceptSaveDialog(app, fileName) {
  const dialog = await waitFor(
    () => {
      const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(app.pid)], {
        encoding: 'utf8',
      })
        .trim()
        .split('\n')
      return ids.find((id) =>
        execFileSync('xdotool', ['getwindowname', id], {
          encoding: 'utf8',
        }).includes('保存文件'),
      )
    },
    { message: 'the Save dialog' },
  )
  x11('focus', dialog)
  await sleep(300)
  execFileSync('xdotool', ['key', '--window', dialog, 'Return'])
  const saved = join(app.home.downloads, fileName)
  // The file is complete once the dialog has gone and the size holds still.
  let size = -1
  await waitFor(
    () => {
      if (!existsSync(saved)) return false
      const now = readFileSync(saved).length
      const stable = now === size && now > 0
      size = now
      return stable
    },
    { message: `the saved file ${saved}`, interval: 200 },
  )
  return { path: saved, bytes: readFileSync(saved) }
}

/**
 * Chooses `path` in the hidden file picker, as the native Open dialog would.
 * A file that can be imported is first shown in a question; `answer` picks
 * " 导入 " ('import', the default), "取消" ('cancel') or leaves it open ('none').
 * Toasts are recorded from here on (`recordedToasts`): a toast still shown
 * from an earlier import is not this file's answer.
 */
export async function chooseFile(app, path, answer = 'import') {
  const picker = await app.session.find('.settings-page input[type="file"]')
  await recordToasts(app)
  await picker.type(path)
  const outcome = await waitFor(
    () =>
      app.session.execute(() =>
        document.querySelector('.data-transfer__question')
          ? 'question'
          : window.__veskToasts.length > 0
            ? 'toast'
            : null,
      ),
    { timeout: 60_000, message: 'the import question or its failure' },
  )
  if (outcome !== 'question' || answer === 'none') return outcome
  const button = answer === 'import' ? '.confirm-dialog__confirm' : '.confirm-dialog__cancel'
  await (await app.session.find(`.data-transfer__question ${button}`)).click()
  return outcome
}
