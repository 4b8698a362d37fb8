import { describe, expect, it } from 'vitest'
import { buildSearchIndex, searchAll } from './globalSearch'

const index = buildSearchIndex(
  [
    { id: 'c1', title: '提交报销单', tasks: [{ content: '打印发票' }] },
    { id: 'c2', title: '周会', tasks: [{ content: '整理报销材料' }, { content: '订会议室' }] },
    { id: 'c3', title: '买菜', tasks: [] },
  ],
  [
    { id: 1, name: '年度报销', items: [] },
    { id: 2, name: '旅行', items: [{ name: '报销机票' }] },
  ],
  [
    {
      id: 'n1',
      title: '出差笔记',
      content: '# 流程\n先走 **报销** 流程，见[制度](https://example.invalid)',
      tags: ['财务'],
    },
    { id: 'n2', title: 'Vue 学习', content: '组件', tags: ['前端', '报销系统'] },
  ],
)

const ids = (query: string) => {
  const groups = searchAll(index, query)
  return [groups.card, groups.plan, groups.note].map((hits) => hits.map((hit) => hit.id))
}

describe('searchAll: cards, plans and notes by one word, ranked', () => {
  it.each<[string, string[][]]>([
    // title first (at its start before inside it), then the body, in record order
    [
      '报销',
      [
        ['c1', 'c2'],
        ['1', '2'],
        ['n1', 'n2'],
      ],
    ],
    [
      '  报销 ',
      [
        ['c1', 'c2'],
        ['1', '2'],
        ['n1', 'n2'],
      ],
    ],
    ['会议室', [['c2'], [], []]],
    ['vue', [[], [], ['n2']]],
    ['财务', [[], [], ['n1']]],
    ['制度', [[], [], ['n1']]],
    // the link's address is no text of the note
    ['example', [[], [], []]],
    ['', [[], [], []]],
    ['没有的词', [[], [], []]],
  ])('%j → %j', (query, expected) => {
    expect(ids(query)).toEqual(expected)
  })

  it('marks where the match is, in the title or in a snippet of the body as plain text', () => {
    const { card, note } = searchAll(index, '报销')
    expect(card[0]).toMatchObject({ text: '提交报销单', match: [2, 4], inTitle: true })
    expect(card[1].inTitle).toBe(false)
    expect(card[1].text.slice(...card[1].match)).toBe('报销')
    expect(note[0].text).not.toContain('**')
    expect(note[0].text.slice(...note[0].match)).toBe('报销')
  })

  it('keeps at most `limit` hits per kind', () => {
    expect(searchAll(index, '报销', 1).card.map((hit) => hit.id)).toEqual(['c1'])
  })
})
