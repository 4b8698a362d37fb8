// What only the note editor needs on top of the Markdown kit. Kept apart so
// the list cards and the viewer never load the editing code.

import { EditorView } from '@codemirror/view'
import { config } from 'md-editor-v3'
import { fenceEnter } from './fenceEnter'

config({
  codeMirrorExtensions: (extensions) => [
    ...extensions,
    { type: 'fenceEnter', extension: fenceEnter },
    // The text area's name for screen readers; the editor gives it none.
    {
      type: 'contentLabel',
      extension: EditorView.contentAttributes.of({ 'aria-label': '笔记内容' }),
    },
  ],
})
