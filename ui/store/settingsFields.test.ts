import { describe, expect, it } from 'vitest'
import { isCssBackground, isCssColour } from '../shared/cssValues'
import { checkSettingsFields, SETTINGS_FIELDS, type SettingsField } from './settingsFields'

const HOSTILE_CSS = [
  'url(http://127.0.0.1:9/clock.png)',
  'image-set("x.png" 1x)',
  '@import "x.css"',
  'red; background-image: url(x.png)',
  '\\75 rl(x.png)',
  'linear-gradient(red, url(x.png))',
  'linear-gradient(red, blue) , url(x.png)',
  'var(--x)',
  'linear-gradient(red /* x */, blue)',
  'rgb(1, 2, 3); color: red',
  'expression(alert(1))',
]

// Per field: values of the wrong type, values out of range, and hostile CSS where CSS is reached.
const WRONG: Record<SettingsField, { type: unknown[]; range: unknown[]; good: unknown }> = {
  siteName: { type: [{ a: 1 }, 5, null, true], range: ['名'.repeat(201)], good: '我的便利贴' },
  logo: {
    type: [null, 1],
    range: ['http://x/logo.svg', '//x/logo.svg', '/../etc/passwd', 'logo.svg', ''],
    good: '/vesk-logo.svg',
  },
  todoTasksWhiteBackground: { type: ['yes', 1, null], range: [], good: true },
  navbarBackgroundColor: { type: [12345, null, ['#fff']], range: HOSTILE_CSS, good: '#aa80c6' },
  timelineHeaderBackgroundColor: { type: [12345, {}], range: HOSTILE_CSS, good: 'rgb(1 2 3)' },
  todoListHeaderBackgroundColor: { type: [false], range: ['#12345', 'notacolour'], good: 'red' },
  reminderTimes: {
    type: [null, 5, { time: 1, enabled: true }, [{ time: '60', enabled: true }], [7]],
    range: [
      [],
      [{ time: -1, enabled: true }],
      [{ time: 1e300, enabled: true }],
      Array.from({ length: 101 }, () => ({ time: 60, enabled: true })),
    ],
    good: [{ time: 0, enabled: false }],
  },
  clockBackground: {
    type: [null, 42],
    range: [...HOSTILE_CSS, 'linear-gradient(135deg)', 'radial-gradient(circle, nonsense, red)'],
    good: 'linear-gradient(135deg, #ff6b6b, #a866ee, #5b7fff, #33d9b2)',
  },
  syncFirstTaskWithTitle: { type: ['true', 0], range: [], good: false },
  muteFinishedTodos: { type: [null], range: [], good: true },
  backgroundMode: { type: ['yes'], range: [], good: true },
  remindAtDue: { type: ['yes', 1], range: [], good: false },
  appearance: { type: [null, 1, true], range: ['auto', 'Dark', ''], good: 'dark' },
}

const CASES = SETTINGS_FIELDS.flatMap((field) => [
  ...WRONG[field].type.map((value) => [field, 'wrong type', value] as const),
  ...WRONG[field].range.map((value) => [field, 'out of range or hostile', value] as const),
])

describe('settings field checks', () => {
  it('cover every field of the record', () => {
    expect(Object.keys(WRONG).sort()).toEqual([...SETTINGS_FIELDS].sort())
  })

  it.each(CASES)('%s, %s: %j → reset on its own, the rest kept', (field, _, value) => {
    const good = Object.fromEntries(SETTINGS_FIELDS.map((f) => [f, WRONG[f].good]))
    const { fields, reset } = checkSettingsFields({ ...good, [field]: value })
    expect(reset).toEqual([field])
    expect(fields).toStrictEqual(
      Object.fromEntries(SETTINGS_FIELDS.filter((f) => f !== field).map((f) => [f, good[f]])),
    )
  })

  it('keeps good fields, drops unknown ones and copies only the two members of each point', () => {
    const stored = {
      siteName: '',
      reminderTimes: [{ time: 1800.5, enabled: true, extra: 'x' }],
      unknown: 'url(x)',
    }
    const { fields, reset } = checkSettingsFields(stored)
    expect(reset).toEqual([])
    expect(fields).toStrictEqual({ siteName: '', reminderTimes: [{ time: 1800.5, enabled: true }] })
    expect(fields.reminderTimes?.[0]).not.toBe(stored.reminderTimes[0])
  })

  it.each([null, 42, 'text', [{ siteName: 'x' }]])('%j holds no field', (value) => {
    expect(checkSettingsFields(value)).toEqual({ fields: {}, reset: [] })
  })
})

describe('CSS values', () => {
  it.each([
    '#abc',
    '#AABBCC',
    '#aabbcc80',
    'RebeccaPurple',
    'transparent',
    'rgb(10, 20, 30)',
    'rgba(10,20,30,0.5)',
    'rgb(10 20 30 / 50%)',
    'hsl(120deg 50% 50%)',
  ])('colour %s passes', (value) => {
    expect(isCssColour(value)).toBe(true)
    expect(isCssBackground(value)).toBe(true)
  })

  it.each([
    'linear-gradient(135deg, #ff6b6b, #a866ee, #5b7fff, #33d9b2)',
    'linear-gradient(to right, rgba(0,0,0,0.5) 10%, white 90%)',
    'radial-gradient(circle at center, red 0, blue 100px)',
    'repeating-conic-gradient(from 0deg, red 0 10%, blue 10% 20%)',
    'linear-gradient(red, blue), linear-gradient(45deg, green, transparent)',
  ])('background %s passes', (value) => {
    expect(isCssBackground(value)).toBe(true)
    expect(isCssColour(value)).toBe(false)
  })

  it.each([
    ...HOSTILE_CSS,
    '',
    ' ',
    'red blue',
    'rgb(1,2)',
    'hsl(a, b, c)',
    'linear-gradient(red, blue),',
  ])('%j is refused', (value) => {
    expect(isCssColour(value)).toBe(false)
    expect(isCssBackground(value)).toBe(false)
  })
})
