// An automated accessibility audit (axe-core) of every page in the light and
// the dark theme, in the real window. Serious and critical findings fail.
import { test, describe, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { launchApp, waitFor } from './lib/app.mjs'

const require = createRequire(new URL('../../ui/package.json', import.meta.url))
const AXE = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8')

const PAGES = ['/', '/todo', '/notes', '/plans', '/system-settings']

/** Serious and critical findings on the page as it is, one line each. */
async function audit(app) {
  const result = await app.session.executeAsync(async (source) => {
    if (!window.axe) new Function(source)()
    const result = await window.axe.run(document, {
      resultTypes: ['violations'],
    })
    return result.violations
      .filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`)
  }, AXE)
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
        await app.session.execute(
          (p, t) => {
            const settings = JSON.parse(localStorage.getItem('systemSettings') ?? '{}')
            localStorage.setItem('systemSettings', JSON.stringify({ ...settings, appearance: t }))
            history.replaceState(null, '', p)
            location.reload()
          },
          path,
          theme,
        )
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
      assert.deepEqual(findings, [])
    })
  }
})
