// Build-time table of every highlight.js language, so the UI can load each
// language's definition on its own the first time a note names it:
// `virtual:hljs-languages` exports `aliases` (any name or alias, lower case
// → language) and `requires` (language → the languages it embeds).

import { readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import hljs from 'highlight.js'
import type { Plugin } from 'vite'

const ID = 'virtual:hljs-languages'
const RESOLVED = `\0${ID}`

export function languageTable(): {
  aliases: Record<string, string>
  requires: Record<string, string[]>
} {
  const require = createRequire(import.meta.url)
  const aliases: Record<string, string> = {}
  const requires: Record<string, string[]> = {}
  const names = hljs.listLanguages()
  for (const name of names) aliases[name] = name
  for (const name of names) {
    for (const alias of hljs.getLanguage(name)?.aliases ?? []) aliases[alias.toLowerCase()] ??= name
    const source = readFileSync(require.resolve(`highlight.js/lib/languages/${name}`), 'utf8')
    const header = /^Requires:(.*)$/m.exec(source.slice(0, 2000))?.[1] ?? ''
    const needed = header
      .split(',')
      .map((file) => file.trim().replace(/\.js$/, ''))
      .filter((dep) => names.includes(dep))
    if (needed.length > 0) requires[name] = needed
  }
  return { aliases, requires }
}

export function hljsLanguages(): Plugin {
  return {
    name: 'vesk-hljs-languages',
    resolveId: (id) => (id === ID ? RESOLVED : undefined),
    load(id) {
      if (id !== RESOLVED) return undefined
      const { aliases, requires } = languageTable()
      return `export const aliases = ${JSON.stringify(aliases)}\nexport const requires = ${JSON.stringify(requires)}\n`
    },
  }
}
