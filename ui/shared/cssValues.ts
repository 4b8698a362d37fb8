// CSS values that come from stored or imported data. Only plain colours and
// gradients made of colours pass: nothing that can load a resource (url(),
// image-set(), @import), reach another value (var(), attr(), env()) or hide
// one (escapes, comments, quotes).

import colourNames from 'color-name'
import valueParser, { type Node } from 'postcss-value-parser'

const MAX_LENGTH = 500

// A backslash, a colon, a quote, "@", ";" or a brace cannot occur in a
// colour or a gradient; refusing them up front leaves no escape to decode.
const SAFE_CHARACTERS = /^[A-Za-z0-9#.,%()+\-/\s]*$/

const HEX_COLOUR = /^#(?:[0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i

const COLOUR_FUNCTIONS = new Set(['rgb', 'rgba', 'hsl', 'hsla', 'hwb'])
const GRADIENT_FUNCTIONS = new Set([
  'linear-gradient',
  'radial-gradient',
  'conic-gradient',
  'repeating-linear-gradient',
  'repeating-radial-gradient',
  'repeating-conic-gradient',
])
const NUMBER_UNITS = new Set(['', '%', 'deg', 'rad', 'grad', 'turn'])
const LENGTH_UNITS = new Set([...NUMBER_UNITS, 'px', 'em', 'rem', 'vw', 'vh', 'vmin', 'vmax'])
// The words a gradient may hold besides colours and sizes.
const GRADIENT_KEYWORDS = new Set([
  'to',
  'at',
  'from',
  'in',
  'top',
  'bottom',
  'left',
  'right',
  'center',
  'circle',
  'ellipse',
  'closest-side',
  'closest-corner',
  'farthest-side',
  'farthest-corner',
  'srgb',
  'srgb-linear',
  'oklab',
  'oklch',
  'lab',
  'lch',
  'hsl',
  'hwb',
  'shorter',
  'longer',
  'increasing',
  'decreasing',
  'hue',
])

function parsedNodes(value: unknown): Node[] | null {
  if (typeof value !== 'string' || value.length > MAX_LENGTH) return null
  if (!SAFE_CHARACTERS.test(value)) return null
  const nodes = valueParser(value.trim()).nodes.filter((node) => node.type !== 'space')
  return nodes.length > 0 ? nodes : null
}

function isNumberWord(node: Node, units: ReadonlySet<string>): boolean {
  if (node.type !== 'word') return false
  const parsed = valueParser.unit(node.value)
  return parsed !== false && parsed.number !== '' && units.has(parsed.unit.toLowerCase())
}

function isColourWord(node: Node): boolean {
  if (node.type !== 'word') return false
  const word = node.value.toLowerCase()
  return HEX_COLOUR.test(word) || word === 'transparent' || Object.hasOwn(colourNames, word)
}

function isDivider(node: Node): boolean {
  return node.type === 'div' && (node.value === ',' || node.value === '/')
}

function isColourNode(node: Node): boolean {
  if (isColourWord(node)) return true
  if (node.type !== 'function' || !COLOUR_FUNCTIONS.has(node.value.toLowerCase())) return false
  const args = node.nodes.filter((inner) => inner.type !== 'space')
  const numbers = args.filter((inner) => !isDivider(inner))
  return (
    numbers.length >= 3 &&
    numbers.length <= 4 &&
    numbers.every((inner) => isNumberWord(inner, NUMBER_UNITS))
  )
}

function isGradientNode(node: Node): boolean {
  if (node.type !== 'function' || !GRADIENT_FUNCTIONS.has(node.value.toLowerCase())) return false
  const args = node.nodes.filter((inner) => inner.type !== 'space')
  let colours = 0
  for (const inner of args) {
    if (isColourNode(inner)) colours += 1
    else if (isDivider(inner) || isNumberWord(inner, LENGTH_UNITS)) continue
    else if (inner.type === 'word' && GRADIENT_KEYWORDS.has(inner.value.toLowerCase())) continue
    else return false
  }
  return colours > 0
}

/** A CSS colour: #hex, a colour name, transparent, or rgb()/hsl()/hwb() of numbers. */
export function isCssColour(value: unknown): value is string {
  const nodes = parsedNodes(value)
  return nodes !== null && nodes.length === 1 && isColourNode(nodes[0])
}

/**
 * A CSS background made of colours only: one colour, or one or more
 * gradients (layers split by commas).
 */
export function isCssBackground(value: unknown): value is string {
  if (isCssColour(value)) return true
  const nodes = parsedNodes(value)
  if (nodes === null) return false
  let expectGradient = true
  for (const node of nodes) {
    if (expectGradient ? !isGradientNode(node) : !(node.type === 'div' && node.value === ',')) {
      return false
    }
    expectGradient = !expectGradient
  }
  return !expectGradient
}

/** `value` when it is a safe colour, else `fallback`: the last check before a style binding. */
export function safeColour(value: unknown, fallback: string): string {
  return isCssColour(value) ? value : fallback
}

/** `value` when it is a safe background, else `fallback`. */
export function safeBackground(value: unknown, fallback: string): string {
  return isCssBackground(value) ? value : fallback
}
