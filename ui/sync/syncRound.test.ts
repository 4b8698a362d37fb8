import { beforeEach, describe, expect, it } from 'vitest'
import { allChanges } from './changes'
import {
  DEVICES_DIR,
  FORMAT,
  IDENTITY_FILE,
  logFile,
  readSegment,
  segmentText,
  snapshotFile,
} from './format'
import { MemoryTarget } from './memoryTransport'
import { SimulatedComputer, card, note, plan } from './simulatedComputer'
import {
  APPLY_FAILED_MESSAGE,
  ATTEMPTS_WHILE_EDITING,
  BACKUP_FAILED_MESSAGE,
  DAMAGED_IDENTITY_MESSAGE,
  KEPT_EDITING_MESSAGE,
  LOCAL_UNREADABLE_MESSAGE,
  NEWER_FORMAT_MESSAGE,
  SNAPSHOT_EVERY,
  syncRound,
} from './syncRound'
import { SyncError, SYNC_ERROR_MESSAGES } from './transport'

const HOUR = 3_600_000

function readSegmentChanges(computer: SimulatedComputer) {
  return allChanges(computer.state.items)
}
let target: MemoryTarget
let time: { now: number }
let a: SimulatedComputer
let b: SimulatedComputer

beforeEach(() => {
  target = new MemoryTarget()
  time = { now: Date.UTC(2026, 11, 15, 9, 0) }
  a = new SimulatedComputer('A', target, time)
  b = new SimulatedComputer('B', target, time)
})

/** Lets the shared time pass, as between two edits. */
const later = (ms = 60_000) => {
  time.now += ms
}

async function syncAll(...computers: SimulatedComputer[]) {
  for (const computer of computers) {
    const result = await computer.round()
    expect(result.kind, JSON.stringify(result)).toBe('done')
  }
}

describe('a sync round between computers sharing one target', () => {
  it('a note, a card and a plan made on A appear on B, once', async () => {
    a.add('notes', note('n1', '会议纪要', '# 周一'))
    a.add('todoList', card('c1', '交报告', [{ id: 't1', content: '写摘要' }]))
    a.add('plans', plan(5, '健身', [{ id: 1, name: '跑步' }]))
    await syncAll(a, b)
    expect(b.lists).toEqual(a.lists)
    await syncAll(a, b, a, b)
    expect(b.lists.notes).toHaveLength(1)
    expect(b.lists).toEqual(a.lists)
  })

  it('an edit travels as the change only', async () => {
    for (let i = 0; i < 50; i += 1) a.add('notes', note(`n${i}`, `笔记${i}`, 'x'.repeat(500)))
    await syncAll(a, b)
    const before = target.written.length
    later()
    a.edit('notes', 'n7', { title: '改名' })
    await syncAll(a)
    const sent = target.written.slice(before)
    expect(sent).toHaveLength(1)
    expect(sent[0].bytes).toBeLessThan(400)
    await syncAll(b)
    expect(b.find('notes', 'n7')?.title).toBe('改名')
  })

  it('concurrent edits of different fields both land, on both computers', async () => {
    a.add('todoList', card('c1', '买菜'))
    await syncAll(a, b)
    later()
    a.edit('todoList', 'c1', { title: '买水果' })
    b.edit('todoList', 'c1', { bgColor: '#ffe0e0' })
    await syncAll(a, b, a)
    expect(a.find('todoList', 'c1')).toMatchObject({ title: '买水果', bgColor: '#ffe0e0' })
    expect(b.lists).toEqual(a.lists)
  })

  it('a note text changed on both: the newer wins and the other stays as a copy, one on each', async () => {
    a.add('notes', note('n1', '周报', '初稿'))
    await syncAll(a, b)
    later()
    a.edit('notes', 'n1', { content: 'A 写的' })
    later()
    b.edit('notes', 'n1', { content: 'B 写的' })
    await syncAll(a, b, a, b)
    expect(a.lists.notes).toHaveLength(2)
    expect(b.lists).toEqual(a.lists)
    expect(a.find('notes', 'n1')?.content).toBe('B 写的')
    const copy = a.lists.notes.find((row) => row.id !== 'n1')!
    expect(copy).toMatchObject({ content: 'A 写的' })
    expect(String(copy.title)).toMatch(/^周报（冲突副本 A /)
  })

  it('a delete on A moves the item into B’s trash', async () => {
    a.add('notes', note('n1', '草稿', '…'))
    a.add('notes', note('n2', '留着', '…'))
    await syncAll(a, b)
    later()
    a.remove('notes', 'n1')
    await syncAll(a, b)
    expect(b.lists.notes.map((row) => row.id)).toEqual(['n2'])
    expect(b.trash.items).toEqual([
      expect.objectContaining({ document: 'notes', record: expect.objectContaining({ id: 'n1' }) }),
    ])
    expect(b.backups).toBeGreaterThan(0)
  })

  it('edit on B, delete on A: the item comes back on A, out of its trash', async () => {
    a.add('todoList', card('c1', '旧'))
    a.add('todoList', card('c2', '别的'))
    await syncAll(a, b)
    later()
    a.remove('todoList', 'c1')
    b.edit('todoList', 'c1', { title: '新' })
    await syncAll(a, b, a)
    for (const computer of [a, b]) {
      expect(computer.find('todoList', 'c1')?.title).toBe('新')
      expect(computer.trash.items).toEqual([])
    }
    expect(a.lists.todoList.map((row) => row.id)).toEqual(['c1', 'c2'])
  })

  it('deleted on both: one trash entry each, nothing comes back', async () => {
    a.add('plans', plan(1, '一'))
    a.add('plans', plan(2, '二'))
    a.add('plans', plan(3, '三'))
    await syncAll(a, b)
    later()
    a.remove('plans', 1)
    b.remove('plans', 1)
    await syncAll(a, b, a)
    for (const computer of [a, b]) {
      expect(computer.lists.plans.map((row) => row.id)).toEqual([2, 3])
      expect(computer.trash.items).toHaveLength(1)
    }
  })

  it('a task added on both sides: both tasks on both computers', async () => {
    a.add('todoList', card('c1', '出差', [{ id: 't1', content: '订票' }]))
    await syncAll(a, b)
    later()
    const add = (computer: SimulatedComputer, id: string, content: string) =>
      computer.edit('todoList', 'c1', {
        tasks: [
          ...(computer.find('todoList', 'c1')!.tasks as object[]),
          { id, content, completed: false },
        ],
      })
    add(a, 'ta', '订酒店')
    add(b, 'tb', '带充电器')
    await syncAll(a, b, a)
    expect(b.lists).toEqual(a.lists)
    expect(
      (a.find('todoList', 'c1')!.tasks as { content: string }[]).map((t) => t.content),
    ).toEqual(['订票', '订酒店', '带充电器'])
  })

  it('a computer whose clock is hours behind still wins with the edit it made later', async () => {
    a.skewMs = 5 * HOUR
    b.skewMs = -5 * HOUR
    a.add('notes', note('n1', '标题', '正文'))
    await syncAll(a, b)
    later()
    b.edit('notes', 'n1', { title: 'B 后来改的' })
    await syncAll(b, a)
    expect(a.find('notes', 'n1')?.title).toBe('B 后来改的')
    later()
    a.edit('notes', 'n1', { title: 'A 再改' })
    await syncAll(a, b)
    expect(b.find('notes', 'n1')?.title).toBe('A 再改')
  })

  it('three computers converge', async () => {
    const c = new SimulatedComputer('C', target, time)
    a.add('notes', note('n1', '一', '1'))
    b.add('notes', note('n2', '二', '2'))
    c.add('notes', note('n3', '三', '3'))
    await syncAll(a, b, c, a, b)
    // Each computer keeps its own order; new records arrive at the end.
    const byId = (computer: SimulatedComputer) =>
      [...computer.lists.notes].sort((x, y) => String(x.id).localeCompare(String(y.id)))
    expect(byId(a).map((row) => row.id)).toEqual(['n1', 'n2', 'n3'])
    expect(byId(b)).toEqual(byId(a))
    expect(byId(c)).toEqual(byId(a))
  })
})

describe('a round cut off half-way', () => {
  it('a write failing in the middle loses nothing, and the next round completes', async () => {
    a.add('notes', note('n1', '一', '1'))
    await syncAll(a, b)
    later()
    b.add('notes', note('n2', 'B 的', '2'))
    await syncAll(b)
    a.edit('notes', 'n1', { content: 'A 改的' })
    target.failWith = (operation, name) =>
      operation === 'write' && name.includes('/log-') ? new SyncError('offline', 'cut') : null
    const failed = await a.round()
    expect(failed).toMatchObject({ kind: 'failed', message: SYNC_ERROR_MESSAGES.offline })
    // Nothing from B applied yet, nothing of A's lost.
    expect(a.lists.notes.map((row) => row.id)).toEqual(['n1'])
    expect(a.find('notes', 'n1')?.content).toBe('A 改的')
    target.failWith = null
    await syncAll(a, b)
    expect(a.lists.notes.map((row) => row.id)).toEqual(['n1', 'n2'])
    expect(b.find('notes', 'n1')?.content).toBe('A 改的')
  })

  it('the documents refusing the write: the next round applies again', async () => {
    a.add('notes', note('n1', '一', '1'))
    await syncAll(a)
    b.failApply = true
    expect(await b.round()).toMatchObject({ kind: 'failed', message: APPLY_FAILED_MESSAGE })
    b.failApply = false
    await syncAll(b)
    expect(b.lists).toEqual(a.lists)
  })

  it('a document that cannot be read here: no round, so its records are not taken as deleted', async () => {
    a.add('notes', note('n1', '一', '1'))
    await syncAll(a, b)
    b.unreadable = true
    expect(await b.round()).toMatchObject({ kind: 'failed', message: LOCAL_UNREADABLE_MESSAGE })
    expect(target.written.filter((entry) => entry.name.includes('devB/log-'))).toHaveLength(0)
  })

  it('no backup, no change here', async () => {
    a.add('notes', note('n1', '一', '1'))
    await syncAll(a)
    b.failBackup = true
    expect(await b.round()).toMatchObject({ kind: 'failed', message: BACKUP_FAILED_MESSAGE })
    expect(b.lists.notes).toEqual([])
  })
})

describe('an edit saved while a round waits on the target or its backup', () => {
  /** The user's edit on B, made once at the moment `when` names. */
  const moments: [string, (edit: () => void) => void][] = [
    [
      "reading A's segment",
      (edit) => {
        target.failWith = (operation, name) => {
          if (operation === 'read' && name.startsWith(`${DEVICES_DIR}/devA/log-`)) {
            target.failWith = null
            edit()
          }
          return null
        }
      },
    ],
    [
      'writing its own segment',
      (edit) => {
        target.failWith = (operation, name) => {
          if (operation === 'write' && name.startsWith(`${DEVICES_DIR}/devB/log-`)) {
            target.failWith = null
            edit()
          }
          return null
        }
      },
    ],
    [
      'taking its backup',
      (edit) => {
        b.duringBackup = () => {
          b.duringBackup = null
          edit()
        }
      },
    ],
  ]

  /** What B's log segments carry, by item and field: each once. */
  const sentByB = () =>
    [...target.files]
      .filter(([name]) => name.startsWith(`${DEVICES_DIR}/devB/log-`))
      .flatMap(([, file]) => {
        const read = readSegment(file.text)
        if (!read.ok) throw new Error('a damaged segment')
        return read.value.changes.flatMap((change) =>
          Object.keys(change.s).map((field) => `${String(change.id)} ${field}`),
        )
      })

  it.each(moments)(
    'while %s: the edit is kept, the round still applies, and it reaches A',
    async (_, when) => {
      a.add('notes', note('n1', '周报', '初稿'))
      await syncAll(a, b)
      later()
      a.edit('notes', 'n1', { content: 'A 改的' })
      await syncAll(a)
      b.add('notes', note('n2', 'B 的', '买菜'))
      when(() => b.edit('notes', 'n1', { title: 'B 改的标题' }))

      expect(await b.round()).toMatchObject({ kind: 'done', received: 1 })
      expect(b.find('notes', 'n1')).toMatchObject({ title: 'B 改的标题', content: 'A 改的' })
      expect(b.find('notes', 'n2')).toBeDefined()
      await syncAll(a)
      expect(a.lists).toEqual(b.lists)
      const sent = sentByB()
      expect(sent).toEqual([...new Set(sent)])
    },
  )

  it('an edit at every attempt: the round gives up without writing over one, the next completes', async () => {
    a.add('notes', note('n1', '周报', '初稿'))
    await syncAll(a, b)
    a.edit('notes', 'n1', { content: 'A 改的' })
    await syncAll(a)
    let edits = 0
    b.duringBackup = () => {
      edits += 1
      b.add('todoList', card(`c${edits}`, `第 ${edits} 张`))
    }
    expect(await b.round()).toMatchObject({ kind: 'failed', message: KEPT_EDITING_MESSAGE })
    expect(edits).toBe(ATTEMPTS_WHILE_EDITING)
    expect(b.find('notes', 'n1')?.content).toBe('初稿')
    expect(b.lists.todoList).toHaveLength(ATTEMPTS_WHILE_EDITING)

    b.duringBackup = null
    await syncAll(b, a)
    expect(b.find('notes', 'n1')?.content).toBe('A 改的')
    expect(a.lists).toEqual(b.lists)
  })
})

describe('safety rules', () => {
  it('an empty target is set up only after the user agrees, and nothing local is touched', async () => {
    a.add('notes', note('n1', '一', '1'))
    expect(await a.round({})).toEqual({ kind: 'ask', question: 'setUpFresh' })
    expect(target.files.size).toBe(0)
    expect(a.lists.notes).toHaveLength(1)
    await syncAll(a)
    expect(target.files.has(IDENTITY_FILE)).toBe(true)
  })

  it('a target with another sync id asks to join; joining merges both sides', async () => {
    a.add('notes', note('n1', '一', '1'))
    await syncAll(a)
    b.add('notes', note('n2', '二', '2'))
    b.state = { ...b.state, syncId: 'another-target' }
    expect(await b.round({})).toMatchObject({ kind: 'ask', question: 'join' })
    expect(b.lists.notes.map((row) => row.id)).toEqual(['n2'])
    await syncAll(b, a)
    expect(b.lists.notes.map((row) => row.id)).toEqual(['n2', 'n1'])
    expect(a.lists.notes.map((row) => row.id)).toEqual(['n1', 'n2'])
  })

  it('pointing at an empty folder after another one deletes nothing and sends everything', async () => {
    a.add('notes', note('n1', '一', '1'))
    await syncAll(a, b)
    const empty = new MemoryTarget()
    const moved = new SimulatedComputer('B', empty, time)
    moved.state = b.state
    moved.lists = b.lists
    expect(await moved.round({})).toEqual({ kind: 'ask', question: 'setUpFresh' })
    expect(await moved.round()).toMatchObject({ kind: 'done', sent: 1 })
    expect(moved.lists.notes).toHaveLength(1)
  })

  it('removing more than half of the records asks first', async () => {
    for (let i = 0; i < 4; i += 1) a.add('notes', note(`n${i}`, `${i}`, ''))
    await syncAll(a, b)
    later()
    for (let i = 0; i < 3; i += 1) a.remove('notes', `n${i}`)
    await syncAll(a)
    expect(await b.round()).toEqual({ kind: 'ask', question: 'removals', removed: 3, total: 4 })
    expect(b.lists.notes).toHaveLength(4)
    expect(await b.round({ removals: true })).toMatchObject({ kind: 'done' })
    expect(b.lists.notes).toHaveLength(1)
    expect(b.trash.items).toHaveLength(3)
  })

  it('removing more than 50 asks first, even from a long list', async () => {
    for (let i = 0; i < 200; i += 1) a.add('todoList', card(`c${i}`, `${i}`))
    await syncAll(a, b)
    later()
    for (let i = 0; i < 51; i += 1) a.remove('todoList', `c${i}`)
    await syncAll(a)
    expect(await b.round()).toMatchObject({ kind: 'ask', question: 'removals', removed: 51 })
  })

  it('one delete out of two records goes through without a question', async () => {
    a.add('notes', note('n1', '一', ''))
    a.add('notes', note('n2', '二', ''))
    await syncAll(a, b)
    a.remove('notes', 'n1')
    await syncAll(a, b)
    expect(b.lists.notes).toHaveLength(1)
  })

  it.each([
    [
      'a newer format',
      JSON.stringify({ format: FORMAT + 1, syncId: 'x', created: 1 }),
      NEWER_FORMAT_MESSAGE,
    ],
    ['a damaged identity', '{"format": 1, "sync', DAMAGED_IDENTITY_MESSAGE],
  ])('a target with %s is refused and nothing is written', async (_, text, message) => {
    target.files.set(IDENTITY_FILE, { text, etag: '"x"' })
    a.add('notes', note('n1', '一', '1'))
    expect(await a.round()).toEqual({ kind: 'refused', message })
    expect([...target.files.keys()]).toEqual([IDENTITY_FILE])
    expect(a.lists.notes).toHaveLength(1)
  })

  it('a damaged segment is skipped with a message; the rest arrives and nothing local is lost', async () => {
    a.add('notes', note('n1', '一', '1'))
    await syncAll(a)
    later()
    a.add('notes', note('n2', '二', '2'))
    await syncAll(a)
    b.add('notes', note('nb', 'B', 'b'))
    const damaged = logFile(a.state.deviceId, 2)
    target.files.set(damaged, { text: '{"format":1,"payload":{"chan', etag: '"d"' })
    const result = await b.round()
    expect(result).toMatchObject({
      kind: 'done',
      notices: [expect.stringContaining('已损坏，已跳过')],
    })
    expect(b.lists.notes.map((row) => row.id)).toEqual(['nb', 'n1'])
  })

  it('a segment of a newer format is skipped with a message, not read', async () => {
    a.add('notes', note('n1', '一', '1'))
    await syncAll(a)
    const name = logFile(a.state.deviceId, 2)
    target.files.set(name, { text: JSON.stringify({ format: 9, payload: {} }), etag: '"n"' })
    const result = await b.round()
    expect(result).toMatchObject({ kind: 'done', notices: [expect.stringContaining('较新版本')] })
  })
})

describe('the change log and its snapshots', () => {
  it(`after ${SNAPSHOT_EVERY} segments a snapshot replaces the older files; a late reader starts from it`, async () => {
    a.add('notes', note('n0', '0', ''))
    await syncAll(a, b)
    for (let i = 1; i <= SNAPSHOT_EVERY + 2; i += 1) {
      later()
      a.add('notes', note(`n${i}`, `${i}`, ''))
      await syncAll(a)
    }
    const own = [...target.files.keys()].filter((name) => name.startsWith(`${DEVICES_DIR}/devA/`))
    expect(own.sort()).toEqual(
      [
        'devices/devA/device.json',
        snapshotFile('devA', SNAPSHOT_EVERY),
        logFile('devA', SNAPSHOT_EVERY + 1),
        logFile('devA', SNAPSHOT_EVERY + 2),
        logFile('devA', SNAPSHOT_EVERY + 3),
      ].sort(),
    )
    const snapshot = readSegment(target.files.get(snapshotFile('devA', SNAPSHOT_EVERY))!.text)
    expect(snapshot.ok && snapshot.value.changes).toHaveLength(SNAPSHOT_EVERY)
    // B read only segment 1 before; a newcomer read nothing.
    const c = new SimulatedComputer('C', target, time)
    await syncAll(b, c)
    expect(b.lists.notes).toHaveLength(SNAPSHOT_EVERY + 3)
    expect(c.lists.notes.map((row) => row.id).sort()).toEqual(
      b.lists.notes.map((row) => row.id).sort(),
    )
  })

  it('a computer that changed nothing sends nothing', async () => {
    a.add('notes', note('n1', '一', ''))
    await syncAll(a, b, b, a)
    expect(target.written.filter((entry) => entry.name.includes('/log-'))).toHaveLength(1)
  })

  it('a segment compacted away between the listing and the read is no damage: the snapshot follows', async () => {
    a.add('notes', note('n1', '一', ''))
    await syncAll(a)
    target.failWith = (operation, name) => {
      if (operation === 'read' && name === logFile('devA', 1)) {
        target.files.delete(name)
        target.files.set(snapshotFile('devA', 1), {
          text: segmentText('devA', 1, readSegmentChanges(a)),
          etag: '"s"',
        })
      }
      return null
    }
    const result = await b.round()
    expect(result).toMatchObject({ kind: 'done', notices: [] })
    target.failWith = null
    await syncAll(b)
    expect(b.lists.notes.map((row) => row.id)).toEqual(['n1'])
  })

  it('a reader that is up to date reads only newer segments', async () => {
    a.add('notes', note('n1', '一', ''))
    await syncAll(a, b)
    const reads: string[] = []
    target.failWith = (operation, name) => {
      if (operation === 'read') reads.push(name)
      return null
    }
    later()
    a.edit('notes', 'n1', { title: '二' })
    await syncAll(a, b)
    expect(reads.filter((name) => name.includes('/log-'))).toEqual([logFile('devA', 2)])
  })

  it('files it cannot name are never read, and a gap waits for the missing file', async () => {
    a.add('notes', note('n1', '一', ''))
    await syncAll(a)
    const seg = (seq: number, title: string) =>
      segmentText('devA', seq, [
        {
          doc: 'notes',
          id: 'n9',
          v: { 'f:title': title },
          s: { 'f:title': `000000000000009:00000${seq}:devA` },
        },
      ])
    target.files.set(logFile('devA', 3), { text: seg(3, '三'), etag: '"3"' })
    target.files.set(`${DEVICES_DIR}/devA/.syncthing.log-0000000002.json.tmp`, {
      text: 'x',
      etag: '"t"',
    })
    await syncAll(b)
    expect(b.state.peers.devA.cursor).toBe(1)
    target.files.set(logFile('devA', 2), { text: seg(2, '二'), etag: '"2"' })
    await syncAll(b)
    expect(b.state.peers.devA.cursor).toBe(3)
  })

  it('each computer writes only under its own folder', async () => {
    a.add('notes', note('n1', '一', ''))
    b.add('notes', note('n2', '二', ''))
    await syncAll(a, b, a)
    const writers = target.written.map((entry) => entry.name)
    const identityWrites = writers.filter((name) => name === IDENTITY_FILE)
    expect(identityWrites).toHaveLength(1)
    for (const name of writers.filter((n) => n !== IDENTITY_FILE)) {
      expect(name).toMatch(/^devices\/dev[AB]\//)
    }
  })
})

describe('after a restore from a backup', () => {
  it('newer edits from elsewhere are kept, the restored text is kept as a copy, and the rest of the restore holds', async () => {
    a.add('notes', note('n1', '周报', '第一版'))
    a.add('notes', note('n2', '清单', '牛奶'))
    await syncAll(a, b)
    const backupTime = time.now
    const backup = structuredClone(a.lists)
    later()
    b.edit('notes', 'n1', { content: 'B 后来写的' })
    await syncAll(b)
    later()
    a.edit('notes', 'n2', { content: '牛奶、面包' })
    await syncAll(a)
    // A restores the backup taken before both edits.
    later()
    a.lists = backup
    a.state = { ...a.state, restoredFrom: backupTime }
    await syncAll(a, b, a)
    // B's newer edit is not undone by the old version...
    expect(a.find('notes', 'n1')?.content).toBe('B 后来写的')
    // ...but the restored text is not silently lost either.
    expect(
      a.lists.notes.some(
        (row) => row.content === '第一版' && String(row.title).includes('冲突副本'),
      ),
    ).toBe(true)
    // A's own later edit is what the restore meant to undo: the restore holds, everywhere.
    expect(a.find('notes', 'n2')?.content).toBe('牛奶')
    expect(b.find('notes', 'n2')?.content).toBe('牛奶')
    expect(b.lists).toEqual(a.lists)
  })

  it('a record the restore brings back that was deleted elsewhere since stays in the trash', async () => {
    a.add('notes', note('n1', '一', ''))
    a.add('notes', note('n2', '二', ''))
    a.add('notes', note('n3', '三', ''))
    await syncAll(a, b)
    const backupTime = time.now
    const backup = structuredClone(a.lists)
    later()
    b.remove('notes', 'n1')
    await syncAll(b, a)
    later()
    a.lists = backup
    a.state = { ...a.state, restoredFrom: backupTime }
    await syncAll(a)
    expect(a.lists.notes.map((row) => row.id)).toEqual(['n2', 'n3'])
    expect(a.trash.items.map((item) => item.record.id)).toContain('n1')
  })
})

it('the round needs no state but its own: a brand-new computer joins an existing target', async () => {
  a.add('notes', note('n1', '一', ''))
  await syncAll(a)
  let backups = 0
  const result = await syncRound(
    {
      transport: target.transport(),
      local: {
        // Absent documents, read as new empty ones each time: no edit, so one attempt.
        lists: () => ({ todoList: [], notes: [], plans: [] }),
        trash: () => ({ items: [], deletions: [] }),
        apply: async () => true,
        backUp: async () => {
          backups += 1
        },
      },
      loadState: () => b.state,
      saveState: async () => true,
      now: () => time.now,
    },
    { join: true },
  )
  expect(result).toMatchObject({ kind: 'done', received: 1, from: ['A'] })
  expect(backups).toBe(1)
})

describe('a round that gives the thread back between slices', () => {
  it('takes in a large first sync in many slices, as in one go, keeping an edit saved in a pause', async () => {
    for (let i = 0; i < 150; i += 1) a.add('notes', note(`n${i}`, `笔记${i}`, `第${i}篇`))
    for (let i = 0; i < 100; i += 1) {
      a.add('todoList', card(`c${i}`, `卡片${i}`, [{ id: `t${i}`, content: '任务' }]))
    }
    for (let i = 0; i < 50; i += 1) a.add('plans', plan(i, `计划${i}`, [{ id: 1, name: '一步' }]))
    await syncAll(a)
    const inOneGo = new SimulatedComputer('C', target, time)
    await syncAll(inOneGo)
    expect(inOneGo.lists).toEqual(a.lists)

    let pauses = 0
    b.pause = async () => {
      pauses += 1
      // Within the merge of A's changes: the user adds a note meanwhile.
      if (pauses === 20) b.add('notes', note('mine', '本机', '同步时写的'))
    }
    await syncAll(b)
    expect(pauses).toBeGreaterThan(40)
    expect(b.find('notes', 'mine')?.content).toBe('同步时写的')
    expect({ ...b.lists, notes: b.lists.notes.filter((row) => row.id !== 'mine') }).toEqual(
      inOneGo.lists,
    )
    await syncAll(a)
    expect(a.find('notes', 'mine')?.content).toBe('同步时写的')
  })
})
