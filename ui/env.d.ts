/// <reference types="vite/client" />

declare module '*.vue' {
  import type { DefineComponent } from 'vue'
  const component: DefineComponent<object, object, unknown>
  export default component
}

declare module 'virtual:hljs-languages' {
  /** Every language name and alias, lower case → the language's name. */
  export const aliases: Record<string, string>
  /** Language → the languages it embeds. */
  export const requires: Record<string, string[]>
}
