import { describe, expect, it } from 'vitest'
import { hostTransport, SYNC_UPLOAD_PIECE_CHARS, passwordState, setPassword } from './hostTransport'
import { SYNC_ERROR_MESSAGES, SyncError, syncErrorFrom, syncErrorMessage } from './transport'

type Call = { cmd: string; args: Record<string, unknown> }

function fakeHost(answer: (call: Call) => unknown) {
  const calls: Call[] = []
  const invoke = async (cmd: string, args: Record<string, unknown> = {}) => {
    calls.push({ cmd, args })
    const result = answer({ cmd, args })
    if (result instanceof Error) throw result
    return result
  }
  return { calls, transport: hostTransport(invoke), invoke }
}

describe('the sync transport over the bridge', () => {
  it('a long text goes up in pieces, then one write names the upload', async () => {
    const text = `${'字'.repeat(SYNC_UPLOAD_PIECE_CHARS - 1)}😀${'x'.repeat(SYNC_UPLOAD_PIECE_CHARS)}`
    const { calls, transport } = fakeHost(({ cmd }) =>
      cmd === 'sync_write' ? { etag: '"7"' } : {},
    )
    expect(await transport.write('devices/a/log-0000000001.json', text, { create: true })).toEqual({
      etag: '"7"',
    })
    const uploads = calls.filter((c) => c.cmd === 'sync_upload')
    expect(uploads.length).toBeGreaterThan(1)
    expect(uploads.map((c) => c.args.text).join('')).toBe(text)
    const write = calls.at(-1)!
    expect(write).toEqual({
      cmd: 'sync_write',
      args: { name: 'devices/a/log-0000000001.json', create: true, upload: uploads[0].args.upload },
    })
    expect(uploads.every((c) => c.args.upload === write.args.upload)).toBe(true)
  })

  it('a short text goes in the write itself, with its condition', async () => {
    const { calls, transport } = fakeHost(() => ({ etag: '"2"' }))
    await transport.write('vesk-sync.json', '{}', { ifMatch: '"1"' })
    expect(calls).toEqual([
      { cmd: 'sync_write', args: { name: 'vesk-sync.json', ifMatch: '"1"', text: '{}' } },
    ])
  })

  it('a long file comes down in pieces', async () => {
    const parts = ['{"a":', '"长', '文"}']
    const { transport } = fakeHost(({ cmd }) =>
      cmd === 'sync_read'
        ? { download: 'd1', bytes: 20, etag: '"e"' }
        : { text: parts.shift(), last: parts.length === 0 },
    )
    expect(await transport.read('devices/a/snapshot-0000000020.json')).toEqual({
      text: '{"a":"长文"}',
      etag: '"e"',
    })
  })

  it('rejections keep their code, and a missing folder lists as not-found', async () => {
    const { transport } = fakeHost(() => new Error('busy: 503 retryAfterMs=1500'))
    await expect(transport.list('devices')).rejects.toMatchObject({
      code: 'busy',
      retryAfterMs: 1500,
    })
    const missing = fakeHost(() => new Error('not-found: devices'))
    await expect(missing.transport.list('devices')).rejects.toBeInstanceOf(SyncError)
  })

  it('the password is sent once and its place read back; it is never in an answer', async () => {
    const { calls, invoke } = fakeHost(({ cmd }) =>
      cmd === 'sync_password_set'
        ? { where: 'session' }
        : { known: true, where: 'session', keyringAvailable: false },
    )
    const account = { url: 'https://dav.example/remote.php/dav', user: 'li' }
    expect(await setPassword(invoke, account, 's3cret')).toBe('session')
    expect(await passwordState(invoke, account)).toEqual({
      known: true,
      where: 'session',
      keyringAvailable: false,
    })
    expect(calls.filter((c) => JSON.stringify(c.args).includes('s3cret'))).toHaveLength(1)
  })
})

describe('error codes in plain Chinese', () => {
  it.each([
    ['offline: could not resolve host', 'offline', '无法连接'],
    ['auth: 401', 'auth', '密码错误'],
    ['full: 507 Insufficient Storage', 'full', '空间已满'],
    ['refused: 403', 'refused', '拒绝'],
    ['busy: 429', 'busy', '正忙'],
    ['something odd happened', 'io', '出错'],
  ])('%s', (text, code, words) => {
    expect(syncErrorFrom(new Error(text)).code).toBe(code)
    expect(syncErrorMessage(new Error(text))).toContain(words)
    expect(SYNC_ERROR_MESSAGES[code as keyof typeof SYNC_ERROR_MESSAGES]).not.toMatch(/[A-Za-z]{4}/)
  })
})
