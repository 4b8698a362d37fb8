import { readFileSync } from 'node:fs'
import { resolve } from 'node:path'
import { describe, expect, it } from 'vitest'
import { STORAGE_KEYS } from './registry'

describe('the document names', () => {
  it('are the ones the host accepts, every one of them', () => {
    // The host refuses any other name, so a document missing there could never be saved.
    const header = readFileSync(
      resolve(__dirname, '../../src/documents/document_names.hpp'),
      'utf8',
    )
    const table = /document_names = \{([^}]*)\}/.exec(header)?.[1] ?? ''
    const hostNames = [...table.matchAll(/"([^"]+)"/g)].map((match) => match[1])
    expect([...hostNames].sort()).toEqual([...STORAGE_KEYS].sort())
  })
})
