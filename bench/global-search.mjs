// The one search (Ctrl+K, the dashboard's field) at 5,000 cards, 500 plans and
// 2,000 notes: time per keystroke while typing a few words, side by side with
// the note-only search the dashboard ran before, over the same notes, and the
// index's build time (paid once when the search opens). It measures; it passes or fails nothing.
//
// Run (needs ui/node_modules): node bench/global-search.mjs
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { pathToFileURL } from 'node:url'
import { performance } from 'node:perf_hooks'
import { createRequire } from 'node:module'

const uiRoot = new URL('../ui/', import.meta.url).pathname
const require = createRequire(join(uiRoot, 'package.json'))
const { build } = await import(pathToFileURL(require.resolve('vite')).href)

// Bundles the two search modules as they run in the app.
async function bundle(entry, out) {
  await build({
    root: uiRoot,
    configFile: false,
    logLevel: 'silent',
    build: {
      outDir: out,
      emptyOutDir: false,
      minify: false,
      lib: {
        entry: join(uiRoot, entry),
        formats: ['es'],
        fileName: () => `${entry.replace(/\W/g, '_')}.mjs`,
      },
      rollupOptions: { external: ['vue', 'vue-router'] },
    },
  })
  return import(pathToFileURL(join(out, `${entry.replace(/\W/g, '_')}.mjs`)).href)
}

let seed = 42
const random = () => {
  seed = (seed * 1103515245 + 12345) % 2147483648
  return seed / 2147483648
}
const WORDS = [
  '数据',
  '会议',
  '纪要',
  '项目',
  '计划',
  '报销',
  '客户',
  '需求',
  '测试',
  '发布',
  'api',
  'vue',
  'release',
  'cache',
]
const phrase = (n) =>
  Array.from({ length: n }, () => WORDS[Math.floor(random() * WORDS.length)]).join(' ')

const cards = Array.from({ length: 5000 }, (_, i) => ({
  id: String(1700000000000 + i),
  title: phrase(2),
  tasks: Array.from({ length: 1 + (i % 4) }, () => ({ content: phrase(3) })),
}))
const plans = Array.from({ length: 500 }, (_, i) => ({
  id: i + 1,
  name: phrase(2),
  items: Array.from({ length: i % 6 }, () => ({ name: phrase(3) })),
}))
const notes = Array.from({ length: 2000 }, (_, i) => ({
  id: `note-${i}`,
  createdAt: i,
  updatedAt: i,
  title: phrase(2),
  content: `# ${phrase(2)}\n\n**${phrase(3)}** ${phrase(20)}\n\n- [ ] ${phrase(4)}\n`,
  tags: i % 3 === 0 ? [WORDS[i % WORDS.length]] : [],
}))

const QUERIES = ['报销', 'release', '会议 纪要', 'zzz']

function median(values) {
  const sorted = [...values].sort((a, b) => a - b)
  return sorted[Math.floor(sorted.length / 2)]
}

const out = mkdtempSync(join(tmpdir(), 'vesk-bench-search-'))
try {
  const globalSearch = await bundle('search/globalSearch.ts', out)
  const noteSearch = await bundle('dashboard/quickNoteSearch.ts', out)

  const buildTimes = []
  let index
  for (let round = 0; round < 5; round += 1) {
    const start = performance.now()
    index = globalSearch.buildSearchIndex(cards, plans, notes)
    buildTimes.push(performance.now() - start)
  }

  const perKeystroke = { one: [], notesOnly: [] }
  for (let round = 0; round < 20; round += 1) {
    for (const query of QUERIES) {
      for (let end = 1; end <= query.length; end += 1) {
        const typed = query.slice(0, end)
        let start = performance.now()
        globalSearch.searchAll(index, typed)
        perKeystroke.one.push(performance.now() - start)
        start = performance.now()
        noteSearch.searchNotes(notes, typed)
        perKeystroke.notesOnly.push(performance.now() - start)
      }
    }
  }
  const fmt = (ms) => `${ms.toFixed(2)} ms`
  console.log(`records: ${cards.length} cards, ${plans.length} plans, ${notes.length} notes`)
  console.log(`index build (once per opening), median of 5: ${fmt(median(buildTimes))}`)
  for (const [name, times] of [
    ['one search (cards, plans, notes)', perKeystroke.one],
    ['the former note-only search', perKeystroke.notesOnly],
  ]) {
    console.log(
      `${name}: median ${fmt(median(times))}, worst ${fmt(Math.max(...times))} per keystroke`,
    )
  }
} finally {
  rmSync(out, { recursive: true, force: true })
}
