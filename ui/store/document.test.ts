import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { FakeStorage, quotaExceeded } from './fakeStorage'
import type { Parsed, StoredDocument } from './document'

type DocumentModule = typeof import('./document')

// Fresh module state per test: which keys are unreadable lives for one document.
let localStorage: FakeStorage
let documents: DocumentModule

beforeEach(async () => {
  localStorage = new FakeStorage()
  vi.stubGlobal('localStorage', localStorage)
  vi.resetModules()
  documents = await import('./document')
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

afterEach(() => {
  vi.restoreAllMocks()
  vi.unstubAllGlobals()
})

/** Lists of numbers; other entries are dropped (lossy), a negative number is made 0 (repaired). */
function numbers(value: unknown): Parsed<number[]> {
  if (!Array.isArray(value)) return { ok: false, error: new TypeError('not a list') }
  const kept = (value as unknown[]).filter((entry): entry is number => typeof entry === 'number')
  const mended = kept.map((n) => Math.max(0, n))
  const lossy = kept.length !== value.length
  const repaired = lossy || mended.some((n, i) => n !== kept[i])
  return repaired
    ? { ok: true, value: mended, repaired: new Error('mended'), lossy }
    : { ok: true, value: mended }
}

function numbersDocument(): StoredDocument<number[]> {
  return documents.defineDocument('plans', numbers, 'Failed to parse plans:')
}

describe('load', () => {
  it.each<[string, string | null, string, boolean]>([
    // case, stored text, kind, kept aside at the next save
    ['absent', null, 'absent', false],
    ['empty text', '', 'absent', false],
    ['a list', '[1,2]', 'ok', false],
    ['no JSON', '[1,', 'unreadable', true],
    ['a wrong shape', '{"a":1}', 'unreadable', true],
    ['a wrong shape that is null', 'null', 'unreadable', false],
    ['a list that loses entries', '[1,"x"]', 'ok', true],
    ['a list that is only mended', '[-1]', 'ok', false],
  ])('%s → %s', async (_, text, kind, kept) => {
    if (text !== null) localStorage.setItem('plans', text)
    const doc = numbersDocument()
    const read = doc.load()
    expect(read.kind).toBe(kind)
    if (read.kind === 'unreadable') expect(read.text).toBe(text)
    expect(console.error).not.toHaveBeenCalled()

    expect(await doc.save([9])).toBe(true)
    expect(localStorage.getItem('plans')).toBe('[9]')
    expect(localStorage.getItem('plans.unreadable')).toBe(kept ? text : null)
  })

  it('loadLogged reports an unreadable or mended value under the document message', async () => {
    const doc = numbersDocument()
    localStorage.setItem('plans', '{')
    doc.loadLogged()
    expect(console.error).toHaveBeenLastCalledWith(
      'Failed to parse plans:',
      expect.any(SyntaxError),
    )
    localStorage.setItem('plans', '[-3]')
    expect(doc.loadLogged()).toMatchObject({ kind: 'ok', value: [0] })
    expect(console.error).toHaveBeenLastCalledWith('Failed to parse plans:', new Error('mended'))
    localStorage.setItem('plans', '[3]')
    doc.loadLogged()
    expect(console.error).toHaveBeenCalledTimes(2)
  })
})

describe('snapshot and restore', () => {
  it.each<[string, string | null, string]>([
    ['readable text comes back compact', '[ 1, 2 ]', '[1,2]'],
    ['absent text gives the value in use', null, '[5]'],
    ['unreadable text gives the value in use', '[1,', '[5]'],
  ])('%s', async (_, text, restored) => {
    if (text !== null) localStorage.setItem('plans', text)
    const doc = numbersDocument()
    const before = doc.snapshot()
    doc.save([7, 8])
    expect(await doc.restore(before, [5])).toBe(true)
    expect(localStorage.getItem('plans')).toBe(restored)
  })

  it('a refused restore says so', async () => {
    const doc = numbersDocument()
    const before = doc.snapshot()
    localStorage.refuse = () => quotaExceeded()
    expect(await doc.restore(before, [])).toBe(false)
  })
})

describe('plannedWrite', () => {
  it.each<[string, string | null, boolean]>([
    ['readable', '[1]', false],
    ['absent', null, false],
    ['no JSON', '[1,', true],
    ['a wrong shape', '"text"', true],
  ])('over %s stored text keeps the old text: %s', async (_, text, keeps) => {
    if (text !== null) localStorage.setItem('plans', text)
    expect(numbersDocument().plannedWrite([1, 2])).toEqual({
      key: 'plans',
      text: '[1,2]',
      keepsOldText: keeps,
    })
  })

  it('throws for a value that has no JSON text, writing nothing', async () => {
    const doc = documents.defineDocument<unknown>('plans', (v) => ({ ok: true, value: v }), 'x')
    expect(() => doc.plannedWrite(undefined)).toThrow(TypeError)
    expect(localStorage.length).toBe(0)
  })
})
