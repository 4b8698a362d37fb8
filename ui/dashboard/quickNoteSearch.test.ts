import { describe, expect, it } from 'vitest'
import type { Note } from '../store/types'
import { noteExcerpt, notesLocation, searchNotes } from './quickNoteSearch'

function note(id: string, title: string, content = ''): Note {
  return { id, createdAt: 0, updatedAt: 0, title, content, tags: [] }
}

const NOTES = [
  note('a', 'Vue 入门', '组件与响应式'),
  note('b', '购物清单', 'milk and BREAD'),
  note('c', '会议记录', '讨论 vue 迁移'),
  note('d', 'Ideas', 'nothing'),
]

const ids = (notes: Note[]) => notes.map((n) => n.id)

describe('searchNotes', () => {
  it.each(['', ' ', '   ', '\t', '\n ', '\u3000'])('blank text %j opens no drop-down', (text) => {
    expect(searchNotes(NOTES, text)).toEqual({ visible: false, results: [] })
  })

  it.each([
    ['title, other case', 'VUE', ['a', 'c']],
    ['content, other case', 'bread', ['b']],
    ['Chinese text', '清单', ['b']],
    ['leading blank is part of the key', ' vue', ['c']],
    ['trailing blank is part of the key', 'milk ', ['b']],
    ['blank inside the key', 'and bread', ['b']],
    ['no match', '不存在', []],
  ])('%s: %j', (_, text, expected) => {
    const found = searchNotes(NOTES, text)
    expect(found.visible).toBe(true)
    expect(ids(found.results)).toEqual(expected)
  })

  it('lists the first five matches in store order', () => {
    const many = Array.from({ length: 8 }, (_, i) => note(`n${i}`, `笔记 ${i}`))
    const reversed = [...many].reverse()
    expect(ids(searchNotes(many, '笔记').results)).toEqual(['n0', 'n1', 'n2', 'n3', 'n4'])
    expect(ids(searchNotes(reversed, '笔记').results)).toEqual(['n7', 'n6', 'n5', 'n4', 'n3'])
  })

  it('skips a stored note whose title or content is no text', () => {
    const broken = { ...note('x', '标题'), content: null } as unknown as Note
    expect(ids(searchNotes([broken, note('y', 'z', '标题')], '标题').results)).toEqual(['x', 'y'])
  })
})

describe('noteExcerpt', () => {
  const fifty = '一二三四五六七八九十'.repeat(5)

  it.each([
    ['empty', '', ''],
    ['short', '短内容', '短内容'],
    ['exactly 50 characters, whole', fifty, fifty],
    ['51 characters, cut to 50 and "..."', `${fifty}尾`, `${fifty}...`],
    ['an emoji across the cut stays whole', `${'a'.repeat(49)}😀bc`, `${'a'.repeat(49)}...`],
    ['an emoji just before the cut', `${'a'.repeat(48)}😀bc`, `${'a'.repeat(48)}😀...`],
    ['no text at all', null, ''],
    [
      'Markdown shows as text',
      '# 周报 **登录模块** [设计文档](https://example.invalid/a)',
      '周报 登录模块 设计文档',
    ],
  ])('%s', (_, content, expected) => {
    expect(noteExcerpt(content)).toBe(expected)
  })
})

describe('notesLocation', () => {
  it.each([
    [
      'a result row',
      ' Vue ',
      'note-1',
      { path: '/notes', query: { q: ' Vue ', noteId: 'note-1' } },
    ],
    ['more, text as typed', ' Vue ', undefined, { path: '/notes', query: { q: ' Vue ' } }],
    ['more, blank text', '  ', undefined, { path: '/notes' }],
    ['more, empty text', '', undefined, { path: '/notes' }],
  ])('%s', (_, text, noteId, expected) => {
    expect(notesLocation(text, noteId)).toEqual(expected)
  })
})
