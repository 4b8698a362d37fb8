// The build-time pieces: the language table and the editor's completion list.
import { readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { describe, expect, it } from 'vitest'
import { languageTable } from './hljsLanguages'
import { dropUnrenderedCompletions } from './mdEditorCompletions'

describe('language table', () => {
  const { aliases, requires } = languageTable()

  it('knows every language, the ones beyond the common set included, by name and alias', () => {
    expect(new Set(Object.values(aliases)).size).toBeGreaterThan(180)
    expect(aliases).toMatchObject({
      dockerfile: 'dockerfile',
      docker: 'dockerfile',
      ps1: 'powershell',
      dart: 'dart',
      scala: 'scala',
      hs: 'haskell',
      matlab: 'matlab',
      nginx: 'nginx',
      tex: 'latex',
      js: 'javascript',
    })
    expect(requires).toMatchObject({ dockerfile: ['bash'], erb: ['xml', 'ruby'] })
  })
})

describe('completion list of the note editor', () => {
  const file = createRequire(import.meta.url).resolve('md-editor-v3/lib/es/MdEditor.mjs')
  const transform = dropUnrenderedCompletions().transform as (
    this: { error(message: string): never },
    code: string,
    id: string,
  ) => { code: string } | undefined
  const context = {
    error(message: string): never {
      throw new Error(message)
    },
  }

  it('offers no chart block, and keeps the code and diagram blocks', () => {
    const code = readFileSync(file, 'utf8')
    expect(code).toContain('"```echarts\\n"')
    const result = transform.call(context, code, file)!.code
    expect(result).not.toContain('echarts\\n"')
    expect(result).toContain('["```mermaid\\n", ""]')
    expect(result).toContain('["```", "language"]')
  })

  it('stops the build when the entry is no longer where it was', () => {
    expect(() => transform.call(context, 'export {}', file)).toThrow(/not found/)
    expect(transform.call(context, 'export {}', '/other/file.mjs')).toBeUndefined()
  })
})
