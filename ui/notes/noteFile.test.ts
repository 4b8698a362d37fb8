import { describe, expect, it } from 'vitest'
import { noteFileName, noteMarkdown } from './noteFile'

describe('noteFileName', () => {
  it.each([
    ['周报', '周报.md'],
    ['a/b\\c:d*e?f"g<h>i|j', 'a b c d e f g h i j.md'],
    ['  两端  空格 ', '两端 空格.md'],
    ['..隐藏', '隐藏.md'],
    ['', '笔记.md'],
    ['???', '笔记.md'],
    [null, '笔记.md'],
    ['长'.repeat(100), `${'长'.repeat(80)}.md`],
  ])('%j → %s', (title, name) => {
    expect(noteFileName(title)).toBe(name)
  })
})

describe('noteMarkdown', () => {
  it.each([
    [
      'title, tags and content',
      { title: '周报', tags: ['工作', '周'], content: '正文' },
      '# 周报\n\n标签：工作、周\n\n正文\n',
    ],
    ['no tags: no tag line', { title: '周报', tags: [], content: '正文\n' }, '# 周报\n\n正文\n'],
    ['empty content', { title: '空', tags: [], content: '' }, '# 空\n'],
  ])('%s', (_, note, text) => {
    expect(noteMarkdown(note)).toBe(text)
  })
})
