// @vitest-environment jsdom
// The sanitiser needs a faithful DOM parser: jsdom, not happy-dom.
import { flushPromises, mount } from '@vue/test-utils'
import { afterAll, describe, expect, it, vi } from 'vitest'
import NoteMarkdownPreview from './NoteMarkdownPreview.vue'
import { sanitizeDiagramSvg, sanitizeNoteHtml } from './sanitize'

// Only bounds a hang: lazy modules load slowly on a busy machine.
const WAIT = { timeout: 30_000, interval: 20 }

// Diagrams are drawn by a stand-in shaped like the real renderer's output:
// its own stylesheet and HTML labels in `foreignObject`.
const diagramRenders = vi.hoisted(() => ({ count: 0 }))
vi.mock('./lazyMermaid', () => ({
  lazyMermaid: {
    initialize() {},
    async render(id: string, text: string) {
      diagramRenders.count += 1
      const labels = [...text.matchAll(/\[([^\]]+)\]/g)].map((m) => m[1])
      const nodes = labels
        .map(
          (label) =>
            `<g class="node"><rect width="80" height="30"></rect><foreignObject width="80" height="30">` +
            `<div xmlns="http://www.w3.org/1999/xhtml" style="display: table-cell; white-space: nowrap;">` +
            `<span class="nodeLabel"><p>${label}</p></span></div></foreignObject></g>`,
        )
        .join('')
      return {
        diagramType: 'flowchart',
        svg:
          `<svg id="${id}" xmlns="http://www.w3.org/2000/svg" width="100%" viewBox="0 0 200 100">` +
          `<style>#${id}{font-family:"trebuchet ms",verdana,arial;fill:#333;}` +
          `#${id} .node rect{fill:#ECECFF;stroke:#9370DB;}` +
          `body{display:none;}#${id} .label{position:fixed;z-index:99999;color:#333;}` +
          `@import url(https://example.org/x.css);</style>` +
          `<defs><marker id="${id}-arrow"><path d="M0,0 L10,5"></path></marker></defs>` +
          `<g class="edge"><path marker-end="url(#${id}-arrow)" d="M0,0 L10,10"></path></g>` +
          `${nodes}</svg>`,
      }
    },
  },
}))

// The Markdown kit reads diagram sources with innerText, which jsdom lacks.
if (!('innerText' in HTMLElement.prototype)) {
  Object.defineProperty(HTMLElement.prototype, 'innerText', {
    get(this: HTMLElement) {
      return this.textContent
    },
  })
}

// The editor kit zooms preview images from a 200 ms debounce that nothing
// cancels. On a loaded machine the last one could run after the test
// environment was gone ("document is not defined"): a timer of the same
// length set after all of them fires after them, so the file ends last.
const EDITOR_DEBOUNCE_MS = 200
afterAll(() => new Promise<void>((done) => window.setTimeout(done, EDITOR_DEBOUNCE_MS)))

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

/** Every address an element of `root` carries, with what would be done with it. */
function addressesOf(root: Element): { tag: string; name: string; value: string }[] {
  const found: { tag: string; name: string; value: string }[] = []
  for (const el of root.querySelectorAll('*')) {
    for (const attr of el.attributes) {
      const value = attr.value.trim()
      if (
        ['src', 'href', 'xlink:href', 'srcset', 'poster', 'background', 'action'].includes(
          attr.name,
        )
      )
        found.push({ tag: el.localName, name: attr.name, value })
      for (const m of value.matchAll(/url\(\s*['"]?([^'")]*)/g))
        found.push({ tag: el.localName, name: attr.name, value: m[1] })
    }
  }
  for (const style of root.querySelectorAll('style')) {
    for (const m of (style.textContent ?? '').matchAll(/url\(\s*['"]?([^'")]*)|@import/g))
      found.push({ tag: 'style', name: 'css', value: m[1] ?? '@import' })
  }
  return found
}

/** Addresses that would be fetched or followed inside the app. */
function fetchedOrFollowed(root: Element): string[] {
  return addressesOf(root)
    .filter(({ tag, name, value }) => {
      if (value.startsWith('#') || /^data:image\//.test(value)) return false
      const link = (tag === 'a' || tag === 'area') && (name === 'href' || name === 'xlink:href')
      return !(link && /^(https?:\/\/|mailto:)/i.test(value))
    })
    .map(({ tag, name, value }) => `${tag}[${name}]=${value}`)
}

async function waitForDiagram(root: HTMLElement): Promise<void> {
  await vi.waitFor(() => expect(root.querySelector('.md-editor-mermaid svg')).not.toBeNull(), WAIT)
}

describe('diagrams keep their labels on every render', () => {
  const source = '```mermaid\ngraph TD\n  A[开始] --> B[结束]\n```'

  it('a diagram drawn anew and one re-inserted from the cache look the same', async () => {
    const first = await render(`第一次\n\n${source}`)
    await waitForDiagram(first)
    const drawn = diagramRenders.count
    // Another note with the same diagram: the kit re-inserts its cached SVG
    // into the HTML, which then passes the note's sanitiser.
    const again = await render(`第二次\n\n${source}`)
    await waitForDiagram(again)
    expect(diagramRenders.count).toBe(drawn)
    for (const root of [first, again]) {
      // jsdom's selectors miss names inside foreignObject: look the labels up by hand.
      const labels = [...root.getElementsByTagName('span')].filter(
        (s) => s.getAttribute('class') === 'nodeLabel',
      )
      expect(labels.map((l) => l.textContent)).toEqual(['开始', '结束'])
      expect(
        labels.every((l) => l.parentElement?.parentElement?.localName === 'foreignObject'),
      ).toBe(true)
      expect(root.querySelector('path[marker-end^="url(#"]')).not.toBeNull()
      expect(dangerousParts(root)).toEqual([])
      expect(fetchedOrFollowed(root)).toEqual([])
    }
    expect(again.querySelector('.md-editor-mermaid')!.innerHTML).toBe(
      first.querySelector('.md-editor-mermaid')!.innerHTML,
    )
  })

  it("keeps the diagram's own style rules, tied to the diagram and harmless", async () => {
    const root = await render(`图\n\n${source}\n\n说明`)
    await waitForDiagram(root)
    const svg = root.querySelector('.md-editor-mermaid svg')!
    const css = svg.querySelector('style')?.textContent ?? ''
    const rules = css.split('\n').filter(Boolean)
    expect(rules.length).toBeGreaterThan(0)
    for (const rule of rules)
      expect(rule).toMatch(new RegExp(`^\\.md-editor-mermaid #${svg.id}[ {.]`))
    expect(css).toContain('fill: rgb(236, 236, 255)')
    expect(css).not.toMatch(/body|display: none|position|z-index|@import|example\.org/)
  })

  it('sanitising a sanitised diagram changes nothing', async () => {
    const { svg } = await (await import('./lazyMermaid')).lazyMermaid.render('mermaid-9', 'A[甲]')
    const once = await sanitizeDiagramSvg(svg)
    expect(sanitizeNoteHtml(once)).toBe(once)
    expect(once).toContain('<span class="nodeLabel"><p>甲</p></span>')
  })
})

describe('a note styles nothing outside its box', () => {
  it.each([
    ['a page stylesheet after text', '前言<style>body{display:none}</style>'],
    ['a stylesheet in an SVG that is no diagram', '<svg><style>body{display:none}</style></svg>'],
    [
      'a diagram-like SVG whose rules reach out',
      '<svg id="x"><style>body, #x{display:none}</style></svg>',
    ],
    ['a stylesheet that imports', '字<style>@import url(https://example.org/a.css);</style>'],
  ])('%s: no rule reaches the page', async (_, html) => {
    const root = await render(`文字\n\n${html}`)
    const css = [...root.querySelectorAll('style')].map((s) => s.textContent).join('')
    expect(css).not.toMatch(/body|@import/)
    expect(root.textContent).not.toContain('display')
  })

  it.each([
    ['position:fixed;inset:0;z-index:2147483647;color:red', 'color: red;'],
    ['position:absolute;top:-500px;left:0;font-weight:bold', 'font-weight: bold;'],
    ['position:sticky;bottom:0', null],
    [
      'margin:-100px 0 0 -100px;padding:4px',
      'margin-right: 0px; margin-bottom: 0px; padding: 4px;',
    ],
    ['margin-top:-2em;margin-left:10px', 'margin-left: 10px;'],
    ['position:relative;color:blue', 'position:relative;color:blue'],
    ['background-image:url(https://example.org/a.png);color:green', 'color: green;'],
    ['background-image:image-set("https://example.org/a.png" 1x)', null],
    ['list-style:url("//example.org/dot.png")', null],
  ])('inline style %s → %s', async (style, kept) => {
    const root = await render(`文字 <span class="styled" style='${style}'>内容</span>`)
    const span = root.querySelector('span.styled')
    expect(span?.textContent).toBe('内容')
    expect(span?.getAttribute('style') ?? null).toBe(kept)
  })
})

describe('links and forms', () => {
  it('keeps web, mail and heading links; relative and in-app links lose their address', async () => {
    const root = await render(
      '# 标题\n\n' +
        '[设置](/system-settings) [笔记](notes.md) [应用](vesk://localhost/todo) [上级](../x) ' +
        '[网页](https://example.org/a) [邮件](mailto:a@example.org) [跳到标题](#标题) ' +
        '<a href="http://example.org/b" target="_blank" ping="http://example.org/p">新窗口</a> ' +
        '[脚本](javascript:alert(1)) <a href="data:text/html,<b>x</b>">数据</a> [ftp](ftp://example.org/f)',
    )
    const links = Object.fromEntries(
      [...root.querySelectorAll('.md-editor-preview a')].map((a) => [
        a.textContent,
        [a.getAttribute('href'), a.getAttribute('target'), a.getAttribute('ping')],
      ]),
    )
    expect(links).toMatchObject({
      设置: [null, null, null],
      笔记: [null, null, null],
      应用: [null, null, null],
      上级: [null, null, null],
      网页: ['https://example.org/a', null, null],
      邮件: ['mailto:a@example.org', null, null],
      跳到标题: ['#%E6%A0%87%E9%A2%98', null, null],
      新窗口: ['http://example.org/b', null, null],
      数据: [null, null, null],
      ftp: [null, null, null],
    })
    expect(root.textContent).toContain('脚本')
    expect(root.querySelector('a[title="/system-settings"]')?.textContent).toBe('设置')
    expect(fetchedOrFollowed(root)).toEqual([])
  })

  it('removes forms and their controls but keeps the task boxes, which cannot be ticked', async () => {
    const root = await render(
      '- [ ] 待办\n\n' +
        '<form action="/x" method="post"><fieldset><legend>表单</legend>' +
        '<input name="q" value="旧"><input type="submit"><input type="image" src="https://example.org/i.png">' +
        '<select><option>甲</option></select><textarea>多行</textarea><button formaction="/y">发送</button>' +
        '</fieldset></form><input type="checkbox" checked>',
    )
    expect(root.querySelectorAll('form, button, select, textarea, option, fieldset')).toHaveLength(
      0,
    )
    const inputs = [...root.querySelectorAll('input')]
    expect(inputs.map((i) => [i.type, i.disabled])).toEqual([
      ['checkbox', true],
      ['checkbox', true],
    ])
    expect(fetchedOrFollowed(root)).toEqual([])
  })
})

describe('nothing a note holds is fetched', () => {
  it('remote images become their address as text; images in the note itself stay', async () => {
    const pixel = 'data:image/png;base64,iVBORw0KGgo='
    const root = await render(
      '文字\n\n![远程](https://example.org/a.png)\n\n' +
        '<img src="//cdn.example.org/b.png" alt="b"> <img src="/local.png"> ' +
        `<img src="${pixel}" srcset="https://example.org/2x.png 2x" alt="内嵌">\n\n` +
        '<video src="https://example.org/v.mp4" poster="https://example.org/p.png">视频</video>' +
        '<audio src="https://example.org/a.mp3"></audio><picture><source srcset="https://example.org/s.png"></picture>' +
        '<table background="https://example.org/t.png"><tr><td>格</td></tr></table>' +
        '<svg><image href="https://example.org/i.svg"></image><rect fill="url(https://example.org/p.svg#g)"></rect>' +
        '<use href="https://example.org/u.svg#x"></use><a href="#top"><text>t</text></a></svg>',
    )
    const placeholders = [...root.querySelectorAll('.note-remote-image')].map((p) => p.textContent)
    expect(placeholders).toEqual([
      '🖼 https://example.org/a.png',
      '🖼 //cdn.example.org/b.png',
      '🖼 /local.png',
    ])
    expect([...root.querySelectorAll('img')].map((i) => i.getAttribute('src'))).toEqual([pixel])
    expect(root.querySelectorAll('video, audio, source, picture, image, use')).toHaveLength(0)
    expect(fetchedOrFollowed(root)).toEqual([])
  })
})

describe('code languages beyond the common set', () => {
  it.each([
    ['dockerfile', 'FROM debian:12\nRUN apt-get update', '.hljs-keyword'],
    ['powershell', 'Get-ChildItem -Path C:\\ | Write-Output', '.hljs-built_in'],
    ['haskell', 'main :: IO ()\nmain = putStrLn "hi"', '.hljs-string'],
  ])(
    'a %s block is coloured as %s once its definition has loaded',
    async (language, code, token) => {
      const root = await render(`\`\`\`${language}\n${code}\n\`\`\``)
      // Each definition is a chunk of its own, loaded on first use.
      await vi.waitFor(() => expect(root.querySelector(`code ${token}`)).not.toBeNull(), WAIT)
      expect(root.querySelector('code')?.className).toBe(`language-${language}`)
    },
  )
})

describe('excerpts', () => {
  it('show code and diagrams as their text, without code headers or line numbers', async () => {
    const wrapper = mount(NoteMarkdownPreview, {
      props: {
        text: '# 标题\n\n```python\nprint(1)\n```\n\n```mermaid\ngraph TD\n  A[开始]',
        excerpt: true,
      },
      attachTo: document.body,
    })
    await flushPromises()
    const root = wrapper.element as HTMLElement
    expect(root.classList).toContain('note-markdown--excerpt')
    expect(root.querySelector('h1')?.textContent).toBe('标题')
    expect(root.querySelectorAll('.md-editor-mermaid, [rn-wrapper], .hljs-built_in')).toHaveLength(
      0,
    )
    expect([...root.querySelectorAll('pre code')].map((c) => c.textContent?.trim())).toEqual([
      'print(1)',
      'graph TD\n  A[开始]',
    ])
  })
})
