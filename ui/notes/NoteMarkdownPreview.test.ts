// @vitest-environment jsdom
// The sanitiser needs a faithful DOM parser: jsdom, not happy-dom.
import { flushPromises, mount } from '@vue/test-utils'
import { describe, expect, it } from 'vitest'
import NoteMarkdownPreview from './NoteMarkdownPreview.vue'
import { sanitizeDiagramSvg } from './sanitize'

async function render(text: string): Promise<HTMLElement> {
  const wrapper = mount(NoteMarkdownPreview, { props: { text }, attachTo: document.body })
  await flushPromises()
  return wrapper.element as HTMLElement
}

const ATTACKS = [
  '<script>window.__xss = 1</script>',
  '<img src="missing.png" onerror="window.__xss = 2">',
  '<svg onload="window.__xss = 3"><circle r="5"></circle></svg>',
  '<svg><script>window.__xss = 4</script></svg>',
  '<iframe srcdoc="<script>parent.__xss = 5</script>"></iframe>',
  '<a href="javascript:window.__xss = 6">js link</a>',
  '<a href="JaVaScRiPt:window.__xss = 7">mixed case</a>',
  '<a href="&#106;avascript:window.__xss = 8">entity</a>',
  '[md link](javascript:window.__xss=9)',
  '<details open ontoggle="window.__xss = 10"><summary>s</summary>d</details>',
  '<object data="javascript:window.__xss = 11"></object><embed src="javascript:1">',
  '<form action="javascript:window.__xss = 12"><button>go</button></form>',
  '<math><mtext><table><mglyph><style><img src=x onerror="window.__xss = 13">',
  '<svg><a xlink:href="javascript:window.__xss = 14"><text>t</text></a></svg>',
  '<body onload="window.__xss = 15">',
]

function dangerousParts(root: HTMLElement): string[] {
  const found: string[] = []
  for (const el of root.querySelectorAll('*')) {
    const tag = el.tagName.toLowerCase()
    if (['script', 'iframe', 'object', 'embed', 'frame', 'base', 'meta'].includes(tag)) {
      found.push(`<${tag}>`)
    }
    for (const attr of el.attributes) {
      if (attr.name.toLowerCase().startsWith('on')) found.push(`${tag}[${attr.name}]`)
      if (
        /^\s*(javascript|vbscript|data:text\/html)/i.test(
          attr.value.replace(/[\u0000-\u0020]/g, ''),
        )
      ) {
        if (['href', 'src', 'action', 'data', 'xlink:href', 'formaction'].includes(attr.name)) {
          found.push(`${tag}[${attr.name}=${attr.value}]`)
        }
      }
    }
  }
  return found
}

describe('rendered note HTML', () => {
  it.each(ATTACKS)('%s: nothing that could run is left', async (attack) => {
    const root = await render(`Before <b>kept</b>\n\n${attack}\n\nAfter`)
    expect(dangerousParts(root)).toEqual([])
    const text = root.textContent ?? ''
    expect(text).toContain('Before')
    expect(root.querySelector('b')?.textContent).toBe('kept')
  })

  it('keeps ordinary HTML, tables, details and styles', async () => {
    const root = await render(
      '<span style="color: red">红色</span> <kbd>Ctrl</kbd>\n\n' +
        '<table><tr><td>格子</td></tr></table>\n\n' +
        '<details><summary>更多</summary>隐藏的内容</details>',
    )
    expect(root.querySelector('span[style]')?.textContent).toBe('红色')
    expect(root.querySelector('kbd')?.textContent).toBe('Ctrl')
    expect(root.querySelector('td')?.textContent).toBe('格子')
    expect(root.querySelector('details summary')?.textContent).toBe('更多')
  })

  it('renders line breaks, bare links, task boxes and unique heading anchors', async () => {
    const root = await render(
      '# 标题\n\n第一行\n第二行 https://example.org/x\n\n- [ ] 待办\n- [x] 完成\n\n# 标题',
    )
    const paragraph = [...root.querySelectorAll('p')].find((p) => p.textContent?.includes('第一行'))
    expect(paragraph?.querySelector('br')).not.toBeNull()
    expect(paragraph?.querySelector('a')?.getAttribute('href')).toBe('https://example.org/x')
    const boxes = [...root.querySelectorAll<HTMLInputElement>('input[type=checkbox]')]
    expect(boxes.map((b) => [b.checked, b.disabled])).toEqual([
      [false, true],
      [true, true],
    ])
    expect([...root.querySelectorAll('h1')].map((h) => h.id)).toEqual(['标题', '标题-1'])
  })

  it('code blocks keep their line numbers, language header and fold from 30 lines', async () => {
    const lines = (n: number) => Array.from({ length: n }, (_, i) => `x${i}`).join('\n')
    const root = await render(
      '```python\nprint(1)\nprint(2)\n```\n\n' +
        `\`\`\`\n${lines(29)}\n\`\`\`\n\n` +
        `\`\`\`\n${lines(30)}\n\`\`\``,
    )
    const blocks = [...root.querySelectorAll('details')]
    expect(blocks).toHaveLength(3)
    expect(blocks.map((b) => b.open)).toEqual([true, true, false])
    expect(blocks[0].querySelectorAll('[rn-wrapper][data-line-number]')).toHaveLength(2)
    expect(blocks[0].textContent).toContain('python')
    expect(blocks[0].querySelector('.hljs-built_in, .hljs-number')).not.toBeNull()
  })
})

describe('diagram SVG', () => {
  it('keeps the drawing and its HTML labels, drops what could run', async () => {
    const svg =
      '<svg xmlns="http://www.w3.org/2000/svg" onload="window.__xss=1"><style>.a{fill:red}</style>' +
      '<g class="a"><rect width="10" height="10"></rect>' +
      '<foreignObject width="50" height="20"><div xmlns="http://www.w3.org/1999/xhtml"><span class="nodeLabel">节点</span><img src=x onerror="window.__xss=2"></div></foreignObject>' +
      '</g><script>window.__xss=3</script></svg>'
    const host = document.createElement('div')
    host.innerHTML = await sanitizeDiagramSvg(svg)
    expect(host.querySelector('rect')).not.toBeNull()
    expect(host.querySelector('foreignObject span')?.textContent).toBe('节点')
    expect(dangerousParts(host)).toEqual([])
  })
})
