import { describe, expect, it } from 'vitest'
import type { RoundResult } from './syncRound'
import { lastSyncText, questionText, roundText } from './syncTexts'
import { SyncError } from './transport'

describe('what the sync group says', () => {
  it('the last sync names the time and the other computers', () => {
    expect(lastSyncText(null)).toBe('尚未同步')
    expect(lastSyncText({ at: Date.UTC(2026, 0, 2, 3, 4), from: ['家里', '笔记本'] })).toMatch(
      /^上次同步：2026-01-0\d \d\d:\d\d:\d\d，与 「家里」、「笔记本」$/,
    )
  })

  it.each([
    [{ kind: 'failed', message: '无法连接', error: new SyncError('offline') }, '无法连接'],
    [{ kind: 'refused', message: '较新版本' }, '较新版本'],
    [
      {
        kind: 'done',
        sent: 1,
        received: 3,
        from: ['家里'],
        application: { lists: {}, trash: null, added: 2, changed: 0, removed: 1, revived: 0 },
        notices: ['已跳过'],
      },
      '同步完成：新增 2 项，1 项移到了回收站。 已跳过',
    ],
    [
      { kind: 'done', sent: 0, received: 0, from: [], application: null, notices: [] },
      '同步完成。',
    ],
  ] satisfies [RoundResult, string][])('a round: %#', (result, text) => {
    expect(roundText(result)).toContain(text)
  })

  it('the removal question says how many and that they go to the trash', () => {
    expect(questionText({ question: 'removals', removed: 60, total: 100 }).message).toContain(
      '删除了 60 项（本机共 100 项）',
    )
    expect(questionText({ question: 'setUpFresh' }).message).toContain('不会删除任何数据')
  })
})
