// Keeps a Markdown view's code colours complete: when the text names a
// language that is not loaded yet, loads it and renders the view again.

import { onBeforeUnmount, watch, type Ref } from 'vue'
import { languageLoader } from './markdownKit'

export interface Rerenderable {
  rerender(): void
}

/**
 * With `pauseMs`, a change is looked at only after that long without
 * another: the scan reads the whole text, too much for every key of a big note.
 */
export function useHighlightLanguages(
  text: () => string,
  view: Readonly<Ref<Rerenderable | null>>,
  pauseMs = 0,
): void {
  async function look(markdown: string): Promise<void> {
    if (await languageLoader.ensure(markdown)) view.value?.rerender()
  }
  let timer: ReturnType<typeof setTimeout> | undefined
  watch(
    text,
    (markdown, previous) => {
      if (pauseMs <= 0 || previous === undefined) {
        void look(markdown)
        return
      }
      clearTimeout(timer)
      timer = setTimeout(() => void look(text()), pauseMs)
    },
    { immediate: true },
  )
  onBeforeUnmount(() => clearTimeout(timer))
}
