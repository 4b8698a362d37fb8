import { describe, expect, it } from 'vitest'
import { BACKED_UP_KEYS, EXPORTED_KEYS, SYNCED_KEYS } from '../store/registry'
import { forgetOldDeletions, TOMBSTONE_DAYS } from './changes'
import { makeStamp } from './hlc'
import { emptyItems, freshSyncState, parseSyncState } from './syncState'

const DAY = 86_400_000

describe('the sync state document', () => {
  it('is this computer’s own: not exported, not synced, not in backups; settings stay per computer', () => {
    for (const keys of [SYNCED_KEYS, EXPORTED_KEYS, BACKED_UP_KEYS]) {
      expect(keys).not.toContain('syncState')
      expect(keys).not.toContain('syncItems')
    }
    expect(SYNCED_KEYS).not.toContain('systemSettings')
    expect(SYNCED_KEYS).toEqual(expect.arrayContaining(['todoList', 'notes', 'plans', 'trash']))
  })

  it('reads back what it wrote', () => {
    const state = { ...freshSyncState('abc'), enabled: true, syncId: 's', seq: 4 }
    state.items.notes['"n1"'] = {
      id: 'n1',
      v: { $: true },
      s: { $: makeStamp({ wall: 1, counter: 0, device: 'abc' }) },
    }
    expect(parseSyncState(JSON.parse(JSON.stringify(state)))).toEqual({ ok: true, value: state })
  })

  it.each([
    ['no device id', { deviceName: 'x' }, false],
    ['a list', [], false],
  ])('cannot be read with %s', (_, value, ok) => {
    expect(parseSyncState(value).ok).toBe(ok)
  })

  it('an item it cannot read is dropped, and everything is sent again', () => {
    const state = {
      ...freshSyncState('abc'),
      sentUpTo: makeStamp({ wall: 5, counter: 0, device: 'abc' }),
    }
    const stored = { ...state, items: { ...emptyItems(), notes: { bad: { id: 'n1', v: {} } } } }
    const read = parseSyncState(stored)
    expect(read).toMatchObject({ ok: true, value: { sentUpTo: null }, repaired: expect.any(Error) })
  })
})

describe('deleted items are forgotten after the records of deletions are', () => {
  it.each([
    [TOMBSTONE_DAYS - 1, true],
    [TOMBSTONE_DAYS + 1, false],
  ])('deleted %i days ago: kept %s', (days, kept) => {
    const now = 1000 * DAY
    const tables = emptyItems()
    tables.notes['"n1"'] = {
      id: 'n1',
      v: { $: false, 'f:title': 'x' },
      s: {
        $: makeStamp({ wall: now - days * DAY, counter: 0, device: 'a' }),
        'f:title': makeStamp({ wall: 1, counter: 0, device: 'a' }),
      },
    }
    tables.notes['"n2"'] = {
      id: 'n2',
      v: { $: true },
      s: { $: makeStamp({ wall: 1, counter: 0, device: 'a' }) },
    }
    expect(Object.keys(forgetOldDeletions(tables, now).notes)).toEqual(
      kept ? ['"n1"', '"n2"'] : ['"n2"'],
    )
  })
})
