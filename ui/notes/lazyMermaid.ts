// The diagram renderer is large and most notes have no diagram: this stand-in
// takes the Markdown component's calls and loads the real one from the app's
// own assets on the first diagram.

import type { Mermaid, MermaidConfig, RenderResult } from 'mermaid'

// Labels are plain text and diagrams can't link to scripts.
const BASE_CONFIG: MermaidConfig = { startOnLoad: false, securityLevel: 'strict', theme: 'default' }

export interface MermaidLike {
  initialize(config: MermaidConfig): void
  render(id: string, text: string, container?: Element): Promise<RenderResult>
}

export function createLazyMermaid(load: () => Promise<Mermaid>): MermaidLike {
  let config: MermaidConfig = BASE_CONFIG
  let loading: Promise<Mermaid> | null = null

  const loaded = (): Promise<Mermaid> => {
    loading ??= load().then(
      (mermaid) => {
        mermaid.initialize(config)
        return mermaid
      },
      (error: unknown) => {
        // Try again on the next diagram.
        loading = null
        throw error
      },
    )
    return loading
  }

  return {
    initialize(changes) {
      config = { ...changes, startOnLoad: false, securityLevel: 'strict' }
      if (loading) void loading.then((mermaid) => mermaid.initialize(config))
    },
    async render(id, text, container) {
      const mermaid = await loaded()
      return mermaid.render(id, text, container)
    },
  }
}

export const lazyMermaid = createLazyMermaid(() => import('mermaid').then((m) => m.default))
