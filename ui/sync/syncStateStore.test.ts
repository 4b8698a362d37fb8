import { beforeEach, describe, expect, it, vi } from 'vitest'
import { makeStamp } from './hlc'
import { emptyItems, freshSyncState, type ItemState, type SyncState } from './syncState'

const stamp = (wall: number) => makeStamp({ wall, counter: 0, device: 'aaaabbbbccccdddd' })
const note = (title: string, wall: number): ItemState => ({
  id: 'n1',
  v: { 'f:title': title },
  s: { 'f:title': stamp(wall) },
})
const withNote = (state: SyncState, item: ItemState): SyncState => ({
  ...state,
  items: { ...state.items, notes: { ...state.items.notes, '"n1"': item } },
})

async function load() {
  vi.resetModules()
  const { loadAppStore } = await import('../store/AppStore')
  loadAppStore()
  const { onStoredWrite } = await import('../store/storage')
  const writes: string[] = []
  onStoredWrite((key) => writes.push(key))
  return { ...(await import('./syncStateStore')), writes }
}

const storedJson = (key: string): unknown => JSON.parse(localStorage.getItem(key) ?? 'null')
const shardKeys = () => Object.keys(localStorage).filter((key) => key.startsWith('syncItems'))
/** The item tables as stored, the shards joined. */
const storedItems = () => {
  const items = emptyItems()
  for (const key of shardKeys()) {
    const shard = storedJson(key) as ReturnType<typeof emptyItems>
    for (const doc of ['todoList', 'notes', 'plans'] as const) Object.assign(items[doc], shard[doc])
  }
  return items
}

beforeEach(() => localStorage.clear())

describe('the sync state is stored apart from its item tables, in shards', () => {
  it('writes only the shards in which an item changed, and before the state', async () => {
    const { readSyncState, saveSyncState, shardOf, writes } = await load()
    const first = withNote({ ...freshSyncState('aaaabbbbccccdddd'), syncId: 's' }, note('一', 1))
    first.items.todoList = Object.fromEntries(
      Array.from({ length: 40 }, (_, i) => [String(i), { id: i, v: {}, s: {} }]),
    )
    expect(await saveSyncState(first)).toBe(true)
    expect(writes).toHaveLength(17)
    expect(writes.at(-1)).toBe('syncState')
    writes.length = 0
    const noteShard = `syncItems${shardOf('notes', '"n1"').toString(16)}`

    // A round that only read: new cursors and last sync, the same item versions in new tables.
    const read = readSyncState()
    const again = {
      ...read,
      items: { ...read.items, notes: { ...read.items.notes } },
      lastSync: { at: 9, from: ['家里'] },
    }
    expect(await saveSyncState(again)).toBe(true)
    expect(writes).toEqual(['syncState'])

    const edited = { ...withNote(again, note('二', 2)), lastSync: { at: 10, from: ['家里'] } }
    expect(await saveSyncState(edited)).toBe(true)
    expect(writes.slice(1)).toEqual([noteShard, 'syncState'])
    expect(storedJson('syncState')).not.toHaveProperty('items')
    expect(storedItems()).toEqual({ ...edited.items })
    expect(readSyncState()).toMatchObject({ syncId: 's', lastSync: { at: 10 } })
    expect(readSyncState().items.notes['"n1"']).toEqual(note('二', 2))
  })

  it('reads the older form with the tables inside the state, and moves them out at its first save', async () => {
    const older = withNote({ ...freshSyncState('aaaabbbbccccdddd'), seq: 3 }, note('一', 1))
    localStorage.setItem('syncState', JSON.stringify(older))
    const { readSyncState, saveSyncState } = await load()
    expect(readSyncState()).toEqual(older)
    await saveSyncState({ ...readSyncState(), seq: 4 })
    expect(storedJson('syncState')).not.toHaveProperty('items')
    expect(storedItems()).toEqual(older.items)
    expect(readSyncState()).toEqual({ ...older, seq: 4 })
  })

  it.each([
    ['an item it cannot read', JSON.stringify({ notes: { bad: { id: 'n1', v: {} } } }), {}],
    ['text that is no JSON', '{"notes":', {}],
  ])('tables with %s: what can be read stays, everything is sent again', async (_, text, notes) => {
    const state = { ...freshSyncState('aaaabbbbccccdddd'), syncId: 's', sentUpTo: stamp(5) }
    localStorage.setItem('syncState', JSON.stringify({ ...state, items: undefined }))
    localStorage.setItem('syncItems3', text)
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const { readSyncState } = await load()
    const read = readSyncState()
    expect(read.sentUpTo).toBeNull()
    expect(read.syncId).toBe('s')
    expect(read.items.notes).toEqual(notes)
  })
})
