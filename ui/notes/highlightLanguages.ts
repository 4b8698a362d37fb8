// Code colours for every highlight.js language. The common set is there from
// the start (it is also what a fence without a language is guessed among);
// any other language's definition is loaded from the app's assets the first
// time a note names it.

import type { HLJSApi, LanguageFn } from 'highlight.js'
import { aliases, requires } from 'virtual:hljs-languages'

export type LanguageLoaders = Record<string, () => Promise<LanguageFn>>

const FENCE = /^[ \t]{0,3}(?:`{3,}|~{3,})[ \t]*([^\s`{:]+)/gm

/** The languages the fences of `markdown` name, by language name, each once. */
export function fenceLanguages(markdown: string): string[] {
  const found = new Set<string>()
  for (const match of markdown.matchAll(FENCE)) {
    const name = aliases[match[1].toLowerCase()]
    if (name) found.add(name)
  }
  return [...found]
}

function withRequired(names: string[]): string[] {
  const all: string[] = []
  const visit = (name: string): void => {
    if (all.includes(name)) return
    for (const dep of requires[name] ?? []) visit(dep)
    all.push(name)
  }
  names.forEach(visit)
  return all
}

export function createLanguageLoader(hljs: HLJSApi, loaders: LanguageLoaders) {
  const pending = new Map<string, Promise<void>>()

  function load(name: string): Promise<void> {
    let loading = pending.get(name)
    if (!loading) {
      const loader = loaders[name]
      loading = (loader ? loader() : Promise.reject(new Error(`no definition for ${name}`))).then(
        (definition) => {
          hljs.registerLanguage(name, definition)
        },
        (error: unknown) => {
          // Shown uncoloured; the next render may try again.
          pending.delete(name)
          console.error(`Failed to load code language ${name}:`, error)
        },
      )
      pending.set(name, loading)
    }
    return loading
  }

  return {
    /**
     * Loads what `markdown` names and is not there yet. Resolves to true when
     * something was added, so a render made before it is worth repeating.
     */
    async ensure(markdown: string): Promise<boolean> {
      const missing = withRequired(fenceLanguages(markdown)).filter((n) => !hljs.getLanguage(n))
      if (missing.length === 0) return false
      // Embedded languages first: a definition looks them up when it is used.
      for (const name of missing) await load(name)
      return missing.some((n) => hljs.getLanguage(n))
    },
  }
}
