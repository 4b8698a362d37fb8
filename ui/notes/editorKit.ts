// What only the note editor needs on top of the Markdown kit. Kept apart so
// the list cards and the viewer never load the editing code.

import { EditorView } from '@codemirror/view'
import { config, type CodeMirrorExtension } from 'md-editor-v3'
import { fenceEnter } from './fenceEnter'
import { isWindowedEditor } from './previewWindows'

/** The editing area's extensions for the editor `editorId`. */
export function noteEditorExtensions(
  extensions: CodeMirrorExtension[],
  { editorId }: { editorId: string },
): CodeMirrorExtension[] {
  return [
    // The link shortener looks at every line of the text at every key: in a
    // big note that alone made typing lag. Such a note shows links in full.
    ...(isWindowedEditor(editorId)
      ? extensions.filter((extension) => extension.type !== 'linkShortener')
      : extensions),
    { type: 'fenceEnter', extension: fenceEnter },
    // The text area's name for screen readers; the editor gives it none.
    {
      type: 'contentLabel',
      extension: EditorView.contentAttributes.of({ 'aria-label': '笔记内容' }),
    },
  ]
}

config({ codeMirrorExtensions: noteEditorExtensions })
