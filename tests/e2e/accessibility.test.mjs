// An automated accessibility audit (axe-core) of every page in the light and
// the dark theme, in the real window. Serious and critical findings fail.
import { test, describe, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { launchApp, waitFor, writeDocuments } from './lib/app.mjs'

const require = createRequire(new URL('../../ui/package.json', import.meta.url))
const AXE = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8')

const PAGES = ['/', '/todo', '/notes', '/plans', '/system-settings']

// The dialogs a page opens: where, which button, and the dialog it shows.
const DIALOGS = [
  ['/todo', '.todo-list__add', '[role="dialog"]'],
  ['/notes', '.notes-page__new', '[role="dialog"]'],
  ['/plans', '.plans-page__new', '[role="dialog"]'],
]

/** Serious and critical findings on the page as it is, one line each. */
async function audit(app) {
  // Sent as the script itself: the page's policy refuses eval.
  if (!(await app.session.execute(() => !!window.axe))) await app.session.execute(AXE)
  const result = await app.session.executeAsync(async () => {
    // A dialog still fading in would be judged on its half-drawn colours.
    await Promise.all(document.getAnimations().map((animation) => animation.finished))
    const result = await window.axe.run(document, {
      resultTypes: ['violations'],
    })
    return result.violations
      .filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`)
  })
  if (!result.ok) throw new Error(result.error)
  return result.value
}

describe('accessibility audit', () => {
  let app
  before(async () => {
    app = await launchApp()
    await app.ready()
  })
  after(() => app?.stop())

  for (const theme of ['light', 'dark']) {
    test(`every page in the ${theme} theme`, async () => {
      const findings = []
      for (const path of PAGES) {
        // The host keeps the documents; the page reads them again on reload.
        const settings = JSON.parse((await app.storage('systemSettings')) ?? '{}')
        writeDocuments(app.home, {
          systemSettings: JSON.stringify({ ...settings, appearance: theme }),
        })
        await app.session.execute((p) => {
          history.replaceState(null, '', p)
          location.reload()
        }, path)
        await app.ready()
        await waitFor(
          () => app.session.execute((t) => document.documentElement.dataset.theme === t, theme),
          {
            timeout: 60000,
            message: `the ${theme} theme on ${path}`,
          },
        )
        for (const line of await audit(app)) findings.push(`${path}: ${line}`)
      }
      for (const [path, button, dialog] of DIALOGS) {
        await app.session.execute((p) => {
          history.replaceState(null, '', p)
          location.reload()
        }, path)
        await app.ready()
        await (await waitFor(() => app.session.find(button), { message: button })).click()
        await waitFor(() => app.session.execute((d) => !!document.querySelector(d), dialog), {
          timeout: 60000,
          message: `the dialog of ${button}`,
        })
        for (const line of await audit(app)) findings.push(`${path} ${button} dialog: ${line}`)
      }
      assert.deepEqual(findings, [])
    })
  }
})
