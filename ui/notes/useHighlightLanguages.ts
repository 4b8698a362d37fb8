// Keeps a Markdown view's code colours complete: when the text names a
// language that is not loaded yet, loads it and renders the view again.

import { watch, type Ref } from 'vue'
import { languageLoader } from './markdownKit'

export interface Rerenderable {
  rerender(): void
}

export function useHighlightLanguages(
  text: () => string,
  view: Readonly<Ref<Rerenderable | null>>,
): void {
  watch(
    text,
    async (markdown) => {
      if (await languageLoader.ensure(markdown)) view.value?.rerender()
    },
    { immediate: true },
  )
}
