import { describe, expect, it } from 'vitest'
import { plainExcerptOf } from './excerpt'
import { markdownToPlainText } from './plainText'

describe('markdownToPlainText', () => {
  it.each([
    ['a heading and strong text', '# 周报\n本周完成了 **登录模块**', '周报 本周完成了 登录模块'],
    [
      'a link keeps its text, not its address',
      '见[设计文档](https://example.invalid/doc)',
      '见设计文档',
    ],
    ['an image keeps its description', '![架构图](a.png) 说明', '架构图 说明'],
    ['emphasis, strike-through and code spans', '*斜* ~~删~~ `code`', '斜 删 code'],
    ['lists and task lists', '- [ ] 买菜\n- [x] 做饭\n1. 第一', '[ ] 买菜 [x] 做饭 第一'],
    ['a quote', '> 引用的话', '引用的话'],
    ['a fenced code block keeps its code', '```js\nlet a = 1\n```', 'let a = 1'],
    ['inline HTML tags go, their text stays', '<b>粗</b>体 <span style="x">字</span>', '粗体 字'],
    ['an HTML block reads as its text', '<div>\n<p>段落</p>\n</div>', '段落'],
    ['a table reads cell by cell', '| 名 | 值 |\n| - | - |\n| a | 1 |', '名 值 a 1'],
    ['escaped characters are shown as characters', '1\\*2 \\# 号', '1*2 # 号'],
    ['empty', '', ''],
  ])('%s', (_, markdown, text) => {
    expect(markdownToPlainText(markdown)).toBe(text)
  })

  it('excerpts count the text a reader sees', () => {
    expect(plainExcerptOf(`## ${'字'.repeat(60)}`, 50)).toBe(`${'字'.repeat(50)}...`)
    expect(plainExcerptOf(42, 50)).toBe('')
  })
})
