import { beforeEach, describe, expect, it, vi } from 'vitest'
import type { LocalLists } from './changes'

type Modules = {
  readLocalLists: () => LocalLists | null
  documents: typeof import('../store/documents').documents
  AppStore: typeof import('../store/AppStore').AppStore
}

/** A freshly started page whose Web Storage holds `stored`. */
async function start(stored: Record<string, string>): Promise<Modules> {
  localStorage.clear()
  for (const [key, text] of Object.entries(stored)) localStorage.setItem(key, text)
  vi.resetModules()
  const { loadAppStore, AppStore } = await import('../store/AppStore')
  loadAppStore()
  const { readLocalLists } = await import('./localLists')
  const { documents } = await import('../store/documents')
  return { readLocalLists, documents, AppStore }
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

describe("the notes page's store and a sync round", () => {
  it('every note edit on the page is a new list, also after the first', async () => {
    const { readLocalLists, AppStore } = await start({ notes: JSON.stringify([note]) })
    let before = readLocalLists()!.notes
    for (const content of ['一改', '二改', '三改']) {
      await AppStore.updateNote('n1', { content })!.saved
      const now = readLocalLists()!.notes
      expect(now).not.toBe(before)
      expect(now).toMatchObject([{ content }])
      before = now
    }
  })

  it("the notes a sync brings are on the page, and the page's next edit keeps them", async () => {
    const { readLocalLists, AppStore } = await start({ notes: JSON.stringify([note]) })
    const synced = { ...note, id: 'n2', title: '别处的', tags: ['工作'] }
    await AppStore.takeSyncedNotes([note, synced])
    expect(AppStore.state.notes.map((n) => n.id)).toEqual(['n1', 'n2'])
    expect(AppStore.state.availableTags).toEqual(['工作'])
    await AppStore.updateNote('n1', { content: '改' })!.saved
    expect(readLocalLists()!.notes.map((n) => (n as { id: string }).id)).toEqual(['n1', 'n2'])
    expect(JSON.parse(localStorage.getItem('notes')!)).toHaveLength(2)
  })
})
