// WCAG 2 contrast between colours, and the text colour that reads best on a
// colour the user picked (navbar, card, clock background).

export type Rgb = readonly [number, number, number]

/** Near-black rather than pure black: softer, and still ≥ 4.5:1 wherever black would be. */
export const DARK_TEXT = '#1a1a1a'
export const LIGHT_TEXT = '#ffffff'
const BLACK = '#000000'

const HEX = /#([0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})\b/gi
const RGB_FN = /rgba?\(\s*([\d.]+)[\s,]+([\d.]+)[\s,]+([\d.]+)/gi

function hexToRgb(hex: string): Rgb {
  let digits = hex.replace('#', '')
  if (digits.length <= 4) digits = [...digits].map((d) => d + d).join('')
  return [0, 2, 4].map((i) => parseInt(digits.slice(i, i + 2), 16)) as unknown as Rgb
}

/** Every colour written in a CSS value (hex or rgb()), in order; gradients give their stops. */
export function colorsIn(value: string): Rgb[] {
  const found: { at: number; rgb: Rgb }[] = []
  for (const m of value.matchAll(HEX)) found.push({ at: m.index, rgb: hexToRgb(m[0]) })
  for (const m of value.matchAll(RGB_FN)) {
    found.push({ at: m.index, rgb: [Number(m[1]), Number(m[2]), Number(m[3])] })
  }
  return found.sort((a, b) => a.at - b.at).map((f) => f.rgb)
}

export function relativeLuminance([r, g, b]: Rgb): number {
  const linear = (c: number) => {
    const s = Math.min(255, Math.max(0, c)) / 255
    return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4
  }
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b)
}

export function contrastRatio(a: Rgb, b: Rgb): number {
  const [hi, lo] = [relativeLuminance(a), relativeLuminance(b)].sort((x, y) => y - x)
  return (hi + 0.05) / (lo + 0.05)
}

/**
 * White or near-black, whichever contrasts more with `background` (a colour
 * or a gradient; for a gradient the weakest stop decides). A value we cannot
 * read (a named colour, an image) keeps white, the colour it had before.
 */
export function readableTextOn(background: string): string {
  const stops = colorsIn(background)
  if (stops.length === 0) return LIGHT_TEXT
  const worst = (text: string) => Math.min(...stops.map((s) => contrastRatio(hexToRgb(text), s)))
  const best = worst(DARK_TEXT) > worst(LIGHT_TEXT) ? DARK_TEXT : LIGHT_TEXT
  // Mid-tones where neither reaches AA still do with pure black.
  return worst(best) < 4.5 && worst(BLACK) > worst(best) ? BLACK : best
}

/**
 * The token set that reads on a user-chosen surface: a pale card keeps the
 * light set's text colours even in the dark theme, a deep one takes the dark set.
 */
export function surfaceThemeOn(background: string): 'light' | 'dark' {
  return readableTextOn(background) === LIGHT_TEXT ? 'dark' : 'light'
}
