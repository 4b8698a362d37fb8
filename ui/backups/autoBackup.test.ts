import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { AutoBackup, type AutoBackupDeps } from './autoBackup'
import type { BackupDocuments, CreatedBackup } from './backupCommands'
import { CHANGE_BACKUP_INTERVAL_MS, CHANGE_SETTLE_MS, changeBackupDelay } from './backupSchedule'

const EMPTY: BackupDocuments = {
  systemSettings: null,
  todoList: null,
  notes: null,
  plans: null,
  trash: null,
}

function harness(initial: Partial<BackupDocuments> = { notes: '[]' }) {
  let stored: BackupDocuments = { ...EMPTY, ...initial }
  let listener = () => {}
  const sent: BackupDocuments[] = []
  let failNext = false
  const deps: AutoBackupDeps = {
    readDocuments: () => ({ ...stored }),
    onStoredWrite: (l) => (listener = l),
    create: async (documents) => {
      if (failNext) {
        failNext = false
        throw new Error('disk full')
      }
      sent.push(documents)
      return {
        written: true,
        backup: { name: 'b', time: Date.now(), size: 1, cards: null, notes: 0, plans: null },
      } satisfies CreatedBackup
    },
    now: () => Date.now(),
    setTimer: (run, ms) => setTimeout(run, ms),
    clearTimer: (t) => clearTimeout(t),
  }
  const auto = new AutoBackup(deps)
  return {
    auto,
    sent,
    write(key: keyof BackupDocuments, text: string) {
      stored = { ...stored, [key]: text }
      listener()
    },
    failNext: () => (failNext = true),
  }
}

beforeEach(() => {
  vi.useFakeTimers()
  vi.setSystemTime(new Date('2026-12-14T09:00:00Z'))
  vi.spyOn(console, 'error').mockImplementation(() => {})
})
afterEach(() => {
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe('changeBackupDelay', () => {
  it.each([
    ['no backup for changes yet', null, 0, CHANGE_SETTLE_MS],
    ['one a minute ago', 0, 60_000, CHANGE_BACKUP_INTERVAL_MS - 60_000],
    ['one five minutes ago', 0, CHANGE_BACKUP_INTERVAL_MS, CHANGE_SETTLE_MS],
    ['one an hour ago', 0, 3_600_000, CHANGE_SETTLE_MS],
    ['one "in the future" (clock set back)', 3_600_000, 0, CHANGE_SETTLE_MS],
  ])('%s', (_, last, now, delay) => {
    expect(changeBackupDelay(last, now)).toBe(delay)
  })
})

describe('AutoBackup', () => {
  it('backs up at start-up, but never a store with no documents at all', async () => {
    const filled = harness({ todoList: '[1]' })
    await filled.auto.start()
    expect(filled.sent).toEqual([{ ...EMPTY, todoList: '[1]' }])

    const wiped = harness({})
    await wiped.auto.start()
    expect(wiped.sent).toEqual([])
  })

  it('after changes: one backup once a burst settles, then at most one every five minutes', async () => {
    const h = harness()
    h.write('notes', '[1]')
    h.write('notes', '[1,2]')
    await vi.advanceTimersByTimeAsync(CHANGE_SETTLE_MS)
    expect(h.sent.map((d) => d.notes)).toEqual(['[1,2]'])

    // More changes a minute later wait for the five minutes to pass.
    await vi.advanceTimersByTimeAsync(60_000)
    h.write('notes', '[1,2,3]')
    await vi.advanceTimersByTimeAsync(CHANGE_BACKUP_INTERVAL_MS - 60_000 - 1)
    h.write('todoList', '[9]')
    expect(h.sent).toHaveLength(1)
    await vi.advanceTimersByTimeAsync(1)
    expect(h.sent.map((d) => [d.notes, d.todoList])).toEqual([
      ['[1,2]', null],
      ['[1,2,3]', '[9]'],
    ])
    // Quiet afterwards: nothing more.
    await vi.advanceTimersByTimeAsync(CHANGE_BACKUP_INTERVAL_MS * 3)
    expect(h.sent).toHaveLength(2)
  })

  it('at quit backs up only what changed since the last backup', async () => {
    const h = harness()
    h.auto.flush()
    expect(h.sent).toHaveLength(0)
    h.write('plans', '[{"id":1}]')
    h.auto.flush()
    await vi.advanceTimersByTimeAsync(0)
    expect(h.sent.map((d) => d.plans)).toEqual(['[{"id":1}]'])
    // The pending timer went with the flush.
    await vi.advanceTimersByTimeAsync(CHANGE_BACKUP_INTERVAL_MS)
    expect(h.sent).toHaveLength(1)
  })

  it('a backup on request covers pending changes; a failed one is tried again', async () => {
    const h = harness()
    h.write('notes', '[1]')
    h.failNext()
    await expect(h.auto.backUp()).rejects.toThrow('disk full')
    await vi.advanceTimersByTimeAsync(CHANGE_SETTLE_MS)
    expect(h.sent.map((d) => d.notes)).toEqual(['[1]'])

    h.write('notes', '[2]')
    await h.auto.backUp()
    await vi.advanceTimersByTimeAsync(CHANGE_BACKUP_INTERVAL_MS)
    // The timer found nothing left to back up.
    expect(h.sent.map((d) => d.notes)).toEqual(['[1]', '[2]'])
  })

  it('takes the snapshot when asked, not when an earlier backup has finished', async () => {
    const h = harness()
    const first = h.auto.backUp()
    h.write('notes', '[5]')
    const second = h.auto.backUp()
    h.write('notes', '[6]')
    await Promise.all([first, second])
    expect(h.sent.map((d) => d.notes)).toEqual(['[]', '[5]'])
  })
})
