import { describe, expect, it } from 'vitest'
import type { Note } from '../store/types'
import { emptyListText, formatNoteTime, groupNotes, noteExcerpt, visibleNotes } from './noteList'

function note(id: string, createdAt: number, fields: Partial<Note> = {}): Note {
  return { id, createdAt, updatedAt: createdAt, title: id, content: '', tags: [], ...fields }
}

const NOTES: Note[] = [
  note('a', 100, { title: 'Vue 笔记', content: 'Hello World', tags: ['前端'] }),
  note('b', 300, { title: '购物清单', content: '牛奶  鸡蛋', tags: ['生活', '前端'] }),
  note('c', 200, { title: 'Plain', content: 'nothing here', tags: [] }),
  note('d', 200, { title: 'Same time', content: 'HELLO again', tags: ['生活'] }),
]

const ids = (notes: Note[]) => notes.map((n) => n.id)

describe('visible list', () => {
  it.each([
    ['no search, newest first', '', null, 'desc', ['b', 'c', 'd', 'a']],
    [
      'no search, oldest first; equal times keep store order',
      '',
      null,
      'asc',
      ['a', 'c', 'd', 'b'],
    ],
    ['search is case-insensitive over title and content', 'hello', null, 'desc', ['d', 'a']],
    ['upper-case search finds lower-case text', 'PLAIN', null, 'desc', ['c']],
    ['Chinese text', '鸡蛋', null, 'desc', ['b']],
    ['blanks are not trimmed: two blanks match only "牛奶  鸡蛋"', '  ', null, 'desc', ['b']],
    ['one blank matches every text holding a blank', ' ', null, 'asc', ['a', 'c', 'd', 'b']],
    ['a blank around the text must match too', ' hello', null, 'desc', []],
    ['tag filter alone', '', '前端', 'desc', ['b', 'a']],
    ['search and tag together', 'hello', '生活', 'desc', ['d']],
    ['a tag no note has', '', '无', 'desc', []],
  ] as const)('%s', (_, search, tag, order, expected) => {
    expect(ids(visibleNotes(NOTES, search, tag, order))).toEqual(expected)
  })

  it('survives notes whose title or content is not text', () => {
    const odd = { ...note('x', 1), title: null, content: 42 } as unknown as Note
    expect(ids(visibleNotes([odd, NOTES[0]], 'vue', null, 'desc'))).toEqual(['a'])
  })
})

describe('groups', () => {
  const index = ['前端', '生活', '未分类', '孤立']

  it.each([
    [
      'untagged first, then index order; a note sits under every one of its tags',
      NOTES,
      ['未分类:c', '前端:a,b', '生活:b,d'],
    ],
    ['empty groups are dropped', [NOTES[2]], ['未分类:c']],
    [
      'a tag literally named "未分类" shares the first group',
      [note('u', 1, { tags: ['未分类'] }), note('v', 2)],
      ['未分类:u,v'],
    ],
    [
      'a tag missing from the index gets no group',
      [note('w', 1, { tags: ['不在索引'] }), note('y', 2, { tags: ['生活'] })],
      ['生活:y'],
    ],
    [
      'a tag repeated on one note lists the note once',
      [note('r', 1, { tags: ['生活', '生活'] })],
      ['生活:r'],
    ],
  ])('%s', (_, visible, expected) => {
    const groups = groupNotes(visible, index).map((g) => `${g.name}:${ids(g.notes).join(',')}`)
    expect(groups).toEqual(expected)
  })

  it('with tag filter A a note with A and B shows under both; other tags only through such notes', () => {
    const notes = [
      note('ab', 3, { tags: ['A', 'B'] }),
      note('a', 2, { tags: ['A'] }),
      note('c', 1, { tags: ['C'] }),
    ]
    const visible = visibleNotes(notes, '', 'A', 'desc')
    expect(groupNotes(visible, ['A', 'B', 'C']).map((g) => [g.name, ids(g.notes)])).toEqual([
      ['A', ['ab', 'a']],
      ['B', ['ab']],
    ])
  })
})

describe('excerpt', () => {
  const hundred = '字'.repeat(50) + 'a'.repeat(50)
  it.each([
    ['empty', '', ''],
    ['exactly 100 characters is shown whole', hundred, hundred],
    ['101 characters: first 100 and "..."', hundred + 'b', hundred + '...'],
    ['counts the text, not its Markdown', '**' + 'x'.repeat(120) + '**', 'x'.repeat(100) + '...'],
    ['never splits an emoji in half', 'x'.repeat(99) + '😀' + 'tail', 'x'.repeat(99) + '...'],
    [
      'an emoji ending exactly at 100 stays',
      'x'.repeat(98) + '😀' + 'tail',
      'x'.repeat(98) + '😀...',
    ],
  ])('%s', (_, content, expected) => {
    expect(noteExcerpt(content)).toBe(expected)
  })
})

describe('creation time', () => {
  it.each([
    [new Date(2025, 5, 15, 14, 30, 59).getTime(), '2025/06/15 14:30'],
    [new Date(2024, 0, 2, 3, 4).getTime(), '2024/01/02 03:04'],
    [new Date(2023, 11, 31, 23, 59).getTime(), '2023/12/31 23:59'],
    [Number.NaN, ''],
  ])('%d → %j (local time)', (ms, text) => {
    expect(formatNoteTime(ms)).toBe(text)
  })
})

describe('empty list text', () => {
  it.each([
    [null, false, '暂无笔记，点击"新建笔记"按钮创建第一条笔记'],
    ['工作', false, '没有包含标签"工作"的笔记'],
    ['工作', true, '暂无笔记，点击"新建笔记"按钮创建第一条笔记'],
    [null, true, '暂无笔记，点击"新建笔记"按钮创建第一条笔记'],
  ])('tag %j, grouped %s', (tag, grouped, text) => {
    expect(emptyListText(tag, grouped)).toBe(text)
  })
})
