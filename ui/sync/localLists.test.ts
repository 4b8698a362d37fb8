import { beforeEach, describe, expect, it, vi } from 'vitest'
import type { LocalLists } from './changes'

type Modules = {
  readLocalLists: () => LocalLists | null
  documents: typeof import('../store/documents').documents
}

/** A freshly started page whose Web Storage holds `stored`. */
async function start(stored: Record<string, string>): Promise<Modules> {
  localStorage.clear()
  for (const [key, text] of Object.entries(stored)) localStorage.setItem(key, text)
  vi.resetModules()
  const { loadAppStore } = await import('../store/AppStore')
  loadAppStore()
  const { readLocalLists } = await import('./localLists')
  const { documents } = await import('../store/documents')
  return { readLocalLists, documents }
}

const note = { id: 'n1', createdAt: 1, updatedAt: 1, title: '一', content: '', tags: [] }

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

// A round writes nothing when a list is no longer the object it read at its start.
describe('the lists a round reads are the same objects until a save replaces one', () => {
  it.each([
    ['every document absent', {}],
    ['notes stored, the rest absent', { notes: JSON.stringify([note]) }],
  ])('%s: read twice, nothing differs', async (_, stored) => {
    const { readLocalLists } = await start(stored)
    const first = readLocalLists()!
    const again = readLocalLists()!
    for (const doc of ['todoList', 'notes', 'plans'] as const) expect(again[doc]).toBe(first[doc])
  })

  it('a save is in the lists at once, before its write is answered, and only that list changes', async () => {
    const { readLocalLists, documents } = await start({})
    const first = readLocalLists()!
    const edited = [note]
    const saved = documents.notes.save(edited)
    const now = readLocalLists()!
    expect(now.notes).toBe(edited)
    expect(now.todoList).toBe(first.todoList)
    expect(now.plans).toBe(first.plans)
    await saved
  })
})
