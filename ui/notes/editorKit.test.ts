import { describe, expect, it } from 'vitest'
import type { CodeMirrorExtension } from 'md-editor-v3'
import { noteEditorExtensions } from './editorKit'
import { registerPreviewWindow } from './previewWindows'

describe('the note editor extensions', () => {
  const given: CodeMirrorExtension[] = ['markdown', 'linkShortener', 'keymap'].map((type) => ({
    type,
    extension: [],
  }))
  const typesFor = (editorId: string) =>
    noteEditorExtensions(given, { editorId }).map((extension) => extension.type)

  it('keeps the link shortener in a small note and drops it in a big one', () => {
    expect(typesFor('small')).toEqual([
      'markdown',
      'linkShortener',
      'keymap',
      'fenceEnter',
      'contentLabel',
    ])
    const unregister = registerPreviewWindow('big', () => ({ shown: false, centre: 0 }))
    try {
      expect(typesFor('big')).toEqual(['markdown', 'keymap', 'fenceEnter', 'contentLabel'])
    } finally {
      unregister()
    }
    expect(typesFor('big')).toContain('linkShortener')
  })
})
