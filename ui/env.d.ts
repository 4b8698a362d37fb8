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

declare module 'color-name' {
  /** CSS colour name → its red, green and blue values. */
  const names: Readonly<Record<string, readonly [number, number, number]>>
  export default names
}
