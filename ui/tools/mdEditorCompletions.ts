// The note editor's completion list offers "```echarts", a block the notes
// never render (the chart extension is off). The list is built inside the
// editor component with no setting to change it, so the entry is taken out
// of the component's code when it is bundled. The build fails if the entry
// is no longer found: a new component version needs a fresh look.

import type { Plugin } from 'vite'

const FILE = /md-editor-v3[\\/]lib[\\/]es[\\/]MdEditor\.mjs$/
const ECHARTS_ENTRY = /,\s*\[\s*"```echarts\\n",\s*""\s*\]/

export function dropUnrenderedCompletions(): Plugin {
  return {
    name: 'vesk-drop-unrendered-completions',
    enforce: 'pre',
    transform(code, id) {
      if (!FILE.test(id.split('?')[0])) return undefined
      if (!ECHARTS_ENTRY.test(code)) {
        this.error('md-editor-v3: the "```echarts" completion entry was not found')
      }
      return { code: code.replace(ECHARTS_ENTRY, ''), map: null }
    },
  }
}
