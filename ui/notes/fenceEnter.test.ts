// @vitest-environment jsdom
import {
  autocompletion,
  completionKeymap,
  completionStatus,
  startCompletion,
} from '@codemirror/autocomplete'
import { EditorState } from '@codemirror/state'
import { EditorView, keymap } from '@codemirror/view'
import { describe, expect, it, vi } from 'vitest'
import { closesFence, fenceEnter } from './fenceEnter'

// Only bounds a hang: lazy modules load slowly on a busy machine.
const WAIT = { timeout: 30_000, interval: 20 }

describe('closing fences', () => {
  it.each([
    ['```js\ncode\n```', 2, true],
    ['```\ncode\n```', 2, true],
    ['~~~~\ncode\n~~~~~', 2, true],
    ['  ```\n  code\n  ```', 2, true],
    ['```js\ncode\n```  ', 2, true],
    ['```', 0, false],
    ['```js\n```\n```', 2, false],
    ['````\n```\n', 1, false],
    ['~~~\n```', 1, false],
    ['```js\ncode\n```js', 2, false],
    ['text\n```', 1, false],
    ['``` a`b\n```', 1, false],
  ])('%j, line %i closes a block: %s', (text, line, closes) => {
    expect(closesFence(text.split('\n'), line)).toBe(closes)
  })
})

describe('Enter after a closing fence', () => {
  // A completion list like the editor's: it offers fences as soon as "`" is
  // typed. Any other binding for Enter types "<other>".
  function editor(doc: string) {
    const view = new EditorView({
      parent: document.body,
      state: EditorState.create({
        doc,
        selection: { anchor: doc.length },
        extensions: [
          fenceEnter,
          autocompletion({
            interactionDelay: 0,
            override: [
              (ctx) => {
                const word = ctx.matchBefore(/`+/)
                return word
                  ? {
                      from: word.from,
                      options: [{ label: '```mermaid\n', apply: '```mermaid\n\n```' }],
                    }
                  : null
              },
            ],
          }),
          keymap.of(completionKeymap),
          keymap.of([
            { key: 'Enter', run: (v) => (v.dispatch(v.state.replaceSelection('<other>')), true) },
          ]),
        ],
      }),
    })
    return view
  }

  function pressEnter(view: EditorView, init: KeyboardEventInit = {}) {
    view.contentDOM.dispatchEvent(
      new KeyboardEvent('keydown', {
        key: 'Enter',
        keyCode: 13,
        bubbles: true,
        cancelable: true,
        ...init,
      }),
    )
  }

  it('starts a new line even with the completion list open', async () => {
    const view = editor('```js\nconst a = 1\n```')
    startCompletion(view)
    await vi.waitFor(() => expect(completionStatus(view.state)).toBe('active'), WAIT)
    pressEnter(view)
    expect(view.state.doc.toString()).toBe('```js\nconst a = 1\n```\n')
    expect(completionStatus(view.state)).toBeNull()
    view.destroy()
  })

  it('leaves Enter elsewhere, and while composing, to the other bindings', async () => {
    const opening = editor('```')
    startCompletion(opening)
    await vi.waitFor(() => expect(completionStatus(opening.state)).toBe('active'), WAIT)
    pressEnter(opening)
    expect(opening.state.doc.toString()).toBe('```mermaid\n\n```')
    opening.destroy()

    const composing = editor('```js\nx\n```')
    pressEnter(composing, { isComposing: true })
    expect(composing.state.doc.toString()).toBe('```js\nx\n```<other>')
    composing.destroy()
  })
})
