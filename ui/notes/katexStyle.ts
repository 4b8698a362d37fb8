// The formula stylesheet, with its fonts served from the app's own assets in
// the one format the web view needs (woff2): the woff and ttf copies would
// only make the program larger.

const FONT_URL = /url\(fonts\/([\w-]+)\.woff2\)/

/**
 * Points every `@font-face` of `css` at its woff2 file alone, using
 * `fontUrls` (file name → served address). A face whose woff2 file is not
 * known keeps its original sources.
 */
export function woff2OnlyFontFaces(css: string, fontUrls: ReadonlyMap<string, string>): string {
  return css.replace(/@font-face\{[^}]*\}/g, (face) =>
    face.replace(/src:[^;}]*/, (sources) => {
      const name = FONT_URL.exec(sources)?.[1]
      const url = name === undefined ? undefined : fontUrls.get(`${name}.woff2`)
      return url === undefined ? sources : `src:url(${JSON.stringify(url)}) format("woff2")`
    }),
  )
}

/** File name → address, from `import.meta.glob` keys (paths) and their URLs. */
export function fontUrlsByName(globbed: Record<string, string>): Map<string, string> {
  return new Map(Object.entries(globbed).map(([path, url]) => [path.split('/').pop()!, url]))
}
