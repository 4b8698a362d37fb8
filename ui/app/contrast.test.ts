import { readdirSync, readFileSync } from 'node:fs'
import { resolve } from 'node:path'
import { describe, expect, it } from 'vitest'
import { colorsIn, contrastRatio, DARK_TEXT, LIGHT_TEXT, readableTextOn } from './contrast'

describe('readableTextOn', () => {
  it.each([
    ['the default navbar', '#aa80c6', DARK_TEXT],
    ['the default list and timeline headers', '#6bc0f5', DARK_TEXT],
    ['a dark navbar', '#2c3e50', LIGHT_TEXT],
    ['a pale card', '#f5f5f5', DARK_TEXT],
    ['short hex', '#000', LIGHT_TEXT],
    ['rgb()', 'rgb(250, 250, 210)', DARK_TEXT],
    ['a dark gradient', 'linear-gradient(135deg, #8e2de2, #4a00e0)', LIGHT_TEXT],
    ['a gradient with one pale stop', 'linear-gradient(90deg, #b39ddb, #fef9a7)', DARK_TEXT],
    ['a grey where near-black falls short', '#777777', '#000000'],
    ['a named colour keeps white', 'tomato', LIGHT_TEXT],
  ])('%s (%s) → %s', (_, background, text) => {
    expect(readableTextOn(background)).toBe(text)
  })

  it('never leaves body text below AA on a plain colour', () => {
    for (let v = 0; v < 256; v += 5) {
      const grey = `#${v.toString(16).padStart(2, '0').repeat(3)}`
      const [bg] = colorsIn(grey)
      const [text] = colorsIn(readableTextOn(grey))
      expect(contrastRatio(text!, bg!), grey).toBeGreaterThanOrEqual(4.5)
    }
  })
})

/** Token values of one theme block of tokens.css. */
function tokenValues(css: string, selector: string): Map<string, string> {
  const start = css.indexOf(`${selector} {`)
  const block = css.slice(start, css.indexOf('\n}', start))
  return new Map([...block.matchAll(/(--[\w-]+):\s*([^;]+);/g)].map((m) => [m[1]!, m[2]!]))
}

describe('theme tokens', () => {
  // Read as text: the test runner stubs imported stylesheets.
  const css = readFileSync(resolve(__dirname, 'tokens.css'), 'utf8')
  const light = tokenValues(css, ":root,\n[data-theme='light']")
  const dark = new Map([
    ...light,
    ...tokenValues(css, ":root[data-theme='dark'],\n[data-theme='dark']"),
  ])

  const onSurfaces = [
    'text',
    'text-strong',
    'text-label',
    'text-secondary',
    'text-muted',
    'text-subtle',
    'text-faint',
    'link',
    'primary-text',
    'success-text',
    'success-deep-text',
    'success-vivid-text',
    'danger-text',
    'danger-strong-text',
    'danger-vivid-text',
    'error-text',
    'save-failure-text',
    'warning-text',
    'warning-deep-text',
    'warning-strong-text',
    'warning-vivid-text',
    'todo-highlight-text',
    'notes-accent-text',
    'plans-accent-text',
    'plans-info-text',
    'dashboard-accent-text',
    'reminder-accent-text',
    'reminder-text',
  ].flatMap((text) =>
    ['surface', 'page', 'surface-muted'].map((bg): [string, string] => [text, bg]),
  )
  const onFills = [
    'primary',
    'link-fill',
    'success',
    'success-dashboard',
    'danger',
    'danger-strong',
    'danger-bright',
    'save-failure',
    'notes-accent',
    'notes-accent-hover',
    'plans-accent',
    'plans-accent-alt',
    'dashboard-accent',
    'dashboard-accent-hover',
    'swatch-check',
    'timeline-accent',
  ].map((fill): [string, string] => ['on-accent', fill])
  const tinted: [string, string][] = [
    ['reminder-on-accent', 'reminder-header'],
    ['reminder-on-accent', 'reminder-accent'],
    ['reminder-on-accent', 'reminder-button'],
    ['reminder-text', 'reminder-bg'],
    ['error-text', 'error-bg'],
    ['save-failure-text', 'error-bg'],
    ['plans-info-text', 'plans-info-bg'],
    ['warning-text', 'warning-bg'],
    ['primary-text', 'primary-tint'],
    ['todo-highlight-text', 'todo-highlight-bg'],
    ['text', 'selected-bg'],
    ['text-faint', 'selected-bg'],
    ['text-faint', 'surface-sunken'],
    ['text-strong', 'surface-hover'],
    // Note tags, and the plan panel's 编辑 and 删除.
    ['dashboard-accent-text', 'selected-bg'],
    ['plans-accent-text', 'plans-panel-bg'],
    ['danger-text', 'danger-tint-alt'],
  ]

  it.each([
    ['light', light],
    ['dark', dark],
  ])('%s: every text token reaches 4.5:1 on the surfaces it is drawn on', (_, theme) => {
    const failures = [...onSurfaces, ...onFills, ...tinted].flatMap(([text, bg]) => {
      const [fg] = colorsIn(theme.get(`--color-${text}`) ?? '')
      const [back] = colorsIn(theme.get(`--color-${bg}`) ?? '')
      if (!fg || !back) return [`${text} on ${bg}: missing`]
      const ratio = contrastRatio(fg, back)
      return ratio >= 4.5 ? [] : [`${text} on ${bg}: ${ratio.toFixed(2)}`]
    })
    expect(failures).toEqual([])
  })

  it('the dark set gives every colour token of the light set its own value', () => {
    const darkOnly = tokenValues(css, ":root[data-theme='dark'],\n[data-theme='dark']")
    const colours = [...light.keys()].filter((k) => k.startsWith('--color-'))
    expect(colours.filter((k) => !darkOnly.has(k))).toEqual([])
  })
})

describe('component styles', () => {
  // A colour written into a component's style would skip the dark set and the
  // contrast checks above; merges have brought such colours back before.
  const ui = resolve(__dirname, '..')
  const components = readdirSync(ui, { withFileTypes: true })
    .filter((entry) => entry.isDirectory() && !['node_modules', 'dist'].includes(entry.name))
    .flatMap((folder) =>
      readdirSync(resolve(ui, folder.name), { recursive: true, encoding: 'utf8' }).map((file) =>
        resolve(ui, folder.name, file),
      ),
    )
    .filter((file) => file.endsWith('.vue'))

  it('take every colour from the tokens', () => {
    const written = components.flatMap((file) => {
      const source = readFileSync(file, 'utf8')
      const style = source.slice(Math.max(0, source.indexOf('<style')))
      return [...style.matchAll(/#[0-9a-f]{3,8}\b/gi)].map(
        (m) => `${file.slice(ui.length)}: ${m[0]}`,
      )
    })
    expect(components.length).toBeGreaterThan(40)
    expect(written).toEqual([])
  })
})
