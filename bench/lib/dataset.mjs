// The data sets of the scale benchmarks: cards, plans and notes as a user
// collects them over years. Deterministic (a fixed seed), so runs compare.
//
//   node bench/lib/dataset.mjs <cards> <notes> <plans> > data.json
// writes { todoList, notes, plans } as the stored texts.
//
// All texts are ASCII: the web view keeps at most 5 MiB per origin, and a
// value holding any other character counts two bytes a character, which the
// 5,000-card set would not fit into.

function random(seed) {
  let state = seed
  return () => {
    state = (state * 1103515245 + 12345) % 2147483648
    return state / 2147483648
  }
}

const WORDS = ['plan', 'review', 'report', 'meeting', 'data', 'build', 'release', 'test', 'client']
const TOPICS = ['weekly', 'meeting', 'project', 'study', 'retro']
const DAY_MS = 86400000

function phrase(next, words) {
  return Array.from({ length: words }, () => WORDS[Math.floor(next() * WORDS.length)]).join(' ')
}

/** `count` cards: most due once over the last years (up to today), a few recurring. */
export function makeCards(count, today = new Date()) {
  const next = random(7)
  const start = today.getTime() - Math.ceil(count / 5) * DAY_MS
  return Array.from({ length: count }, (_, i) => {
    const tasks = Array.from({ length: 1 + Math.floor(next() * 4) }, (_, t) => ({
      id: `${i}-${t}`,
      content: phrase(next, 3),
      completed: next() < 0.6,
    }))
    const base = {
      id: String(1600000000000 + i),
      title: `${WORDS[i % WORDS.length]} ${i}`,
      tasks,
      icon: '*',
      bgColor: '#FFD6E7',
    }
    const hh = String(8 + (i % 10)).padStart(2, '0')
    if (i % 25 === 0) return { ...base, type: 'day', datetime: `${hh}:00:00` }
    if (i % 25 === 1)
      return {
        ...base,
        type: 'week',
        datetime: `${hh}:30:00`,
        dayOfWeek: i % 7,
      }
    const day = new Date(start + Math.floor(i / 5) * DAY_MS)
    const date = `${day.getFullYear()}-${String(day.getMonth() + 1).padStart(2, '0')}-${String(day.getDate()).padStart(2, '0')}`
    return { ...base, type: 'normal', datetime: `${date} ${hh}:00:00` }
  })
}

/** A Markdown text of about `chars` characters: headings, paragraphs, lists and code. */
export function makeMarkdown(chars, seed = 1) {
  const next = random(seed)
  const blocks = []
  let length = 0
  for (let i = 0; length < chars; i += 1) {
    let block
    if (i % 12 === 0) block = `## ${TOPICS[i % 5]} ${phrase(next, 3)}`
    else if (i % 7 === 0)
      block = ['```js', `const x${i} = ${i}`, `console.log(x${i})`, '```'].join('\n')
    else if (i % 5 === 0) block = Array.from({ length: 3 }, () => `- ${phrase(next, 5)}`).join('\n')
    else block = `${phrase(next, 30)} ${TOPICS[i % 5]}.`
    blocks.push(block)
    length += block.length + 2
  }
  return blocks.join('\n\n').slice(0, chars)
}

/** `count` notes of 40–300 characters; every two-hundredth holds `bigChars`. */
export function makeNotes(count, bigChars = 50000) {
  const next = random(11)
  const start = Date.UTC(2022, 0, 1)
  return Array.from({ length: count }, (_, i) => {
    const size = i % 200 === 199 ? bigChars : 40 + Math.floor(next() * 260)
    const createdAt = start + i * 3600000
    return {
      id: `${createdAt}${i}`,
      createdAt,
      updatedAt: createdAt,
      title: `${TOPICS[i % 5]} ${phrase(next, 2)}`,
      content: makeMarkdown(size, i + 1),
      tags: i % 3 === 0 ? [`tag${i % 10}`] : [],
    }
  })
}

export function makePlans(count) {
  const next = random(13)
  const start = Date.UTC(2023, 0, 1)
  return Array.from({ length: count }, (_, i) => {
    const createTime = start + i * DAY_MS
    const items = Array.from({ length: 1 + (i % 5) }, (_, t) => ({
      id: createTime + t,
      name: phrase(next, 4),
      completed: next() < 0.5 ? 1 : 0,
      createTime,
    }))
    const plan = {
      id: createTime,
      createTime,
      name: `${WORDS[i % WORDS.length]} plan ${i}`,
      items,
      completed: items.every((item) => item.completed === 1) ? 1 : 0,
    }
    return i % 2 ? { ...plan, plannedCompletionTime: Date.UTC(2026, i % 12, 15) } : plan
  })
}

/** The stored texts of one data set. */
export function makeDataSet({ cards, notes, plans }) {
  return {
    todoList: JSON.stringify(makeCards(cards)),
    notes: JSON.stringify(makeNotes(notes)),
    plans: JSON.stringify(makePlans(plans)),
  }
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [cards = 5000, notes = 2000, plans = 500] = process.argv.slice(2).map(Number)
  process.stdout.write(JSON.stringify(makeDataSet({ cards, notes, plans })))
}
