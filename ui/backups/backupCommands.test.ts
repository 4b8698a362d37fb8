import { afterEach, describe, expect, it, vi } from 'vitest'
import { createBackup, readBackup, UPLOAD_PIECE_CHARS } from './backupCommands'

interface Call {
  cmd: string
  args: Record<string, unknown>
}

/** A host stand-in that assembles uploads as the real one does. */
function fakeHost() {
  const calls: Call[] = []
  const uploads = new Map<string, string>()
  let received: Record<string, unknown> = {}
  vi.stubGlobal('veskBridge', {
    invoke: async (cmd: string, args: Record<string, unknown>) => {
      calls.push({ cmd, args })
      if (cmd === 'backup_upload') {
        const id = args.upload as string
        uploads.set(id, (uploads.get(id) ?? '') + (args.text as string))
        return null
      }
      const documents = args.documents as Record<string, unknown>
      received = Object.fromEntries(
        Object.entries(documents).map(([key, value]) => [
          key,
          typeof value === 'object' && value !== null
            ? uploads.get((value as { upload: string }).upload)
            : value,
        ]),
      )
      return {
        written: true,
        backup: { name: 'b', time: 1, size: 1, cards: null, notes: null, plans: null },
      }
    },
  })
  return { calls, received: () => received }
}

afterEach(() => {
  vi.unstubAllGlobals()
})

describe('createBackup', () => {
  it('sends small documents whole and large ones in pieces that join up exactly', async () => {
    const host = fakeHost()
    // A surrogate pair right across the first piece boundary.
    const notes = 'n'.repeat(UPLOAD_PIECE_CHARS - 1) + '😀' + '记'.repeat(UPLOAD_PIECE_CHARS * 2)
    const documents = { systemSettings: '{}', todoList: null, notes, plans: '[]', trash: null }
    await createBackup(documents)
    expect(host.received()).toEqual(documents)
    const pieces = host.calls.filter((c) => c.cmd === 'backup_upload')
    expect(pieces).toHaveLength(4)
    for (const piece of pieces) {
      const text = piece.args.text as string
      expect(text.length).toBeLessThanOrEqual(UPLOAD_PIECE_CHARS)
      expect(text.charCodeAt(text.length - 1) & 0xfc00).not.toBe(0xd800)
    }
    expect(host.calls.at(-1)?.cmd).toBe('backup_create')
  })

  it('urgent: every message goes out before the first answer is awaited', () => {
    const host = fakeHost()
    void createBackup(
      {
        systemSettings: null,
        todoList: null,
        notes: 'x'.repeat(UPLOAD_PIECE_CHARS * 3),
        plans: null,
        trash: null,
      },
      true,
    )
    expect(host.calls.map((c) => c.cmd)).toEqual([
      'backup_upload',
      'backup_upload',
      'backup_upload',
      'backup_create',
    ])
  })
})

describe('readBackup', () => {
  /** A host that answers backup_read with `answer` and hands out `pieces` in turn. */
  function readingHost(answer: unknown, pieces: unknown[] = []) {
    const calls: string[] = []
    vi.stubGlobal('veskBridge', {
      invoke: async (cmd: string) => {
        calls.push(cmd)
        return cmd === 'backup_read' ? answer : pieces.shift()
      },
    })
    return calls
  }

  it('takes a short backup whole and a long one piece by piece', async () => {
    readingHost({ name: 'b', text: '{"notes":[]}' })
    await expect(readBackup('b')).resolves.toBe('{"notes":[]}')

    const calls = readingHost({ name: 'b', download: 'load-3', bytes: 9 }, [
      { text: '{"notes"', last: false },
      { text: ':[1]}', last: true },
    ])
    await expect(readBackup('b')).resolves.toBe('{"notes":[1]}')
    expect(calls).toEqual(['backup_read', 'document_download', 'document_download'])
  })

  it.each([
    ['no text and no download', { name: 'b' }, []],
    ['a piece without its end mark', { name: 'b', download: 'd' }, [{ text: 'x' }]],
  ])('rejects %s', async (_, answer, pieces) => {
    readingHost(answer, pieces)
    await expect(readBackup('b')).rejects.toThrow(/unexpected answer/)
  })
})
