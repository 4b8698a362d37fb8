// Notes page with 10,000 stored notes in the real app: time from a keystroke
// in the search box to the updated list, the longest frame while typing, and
// the page's first render. It measures; it passes or fails nothing.
//
// The web view keeps at most 5 MiB per origin in localStorage (measured:
// 5,241,856 Latin-1 or 2,620,416 other characters), so the notes are as large
// as 10,000 notes can be there: 40–150 characters of mixed Chinese and ASCII,
// 0–4 tags each.
//
// Run (after building with -DVESK_AUTOMATION=ON):
//   VESK_BUILD_DIR=build dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" \
//     node bench/notes-search.mjs
import { launchWithNotes, stopApp } from "../tests/e2e/lib/notes.mjs";

const NOTE_COUNT = 10000;
const QUERIES = ["数据 api", "e", "会议纪要", "zzz"];

function generateNotes() {
  let seed = 42;
  const random = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
  const pick = (list) => list[Math.floor(random() * list.length)];
  const chinese = [
    "数据",
    "会议",
    "纪要",
    "项目",
    "计划",
    "学习",
    "笔记",
    "周报",
    "客户",
    "需求",
    "测试",
    "发布",
    "问题",
    "方案",
    "总结",
  ];
  const ascii = [
    "api",
    "vue",
    "build",
    "release",
    "test",
    "server",
    "query",
    "cache",
    "index",
    "error",
    "note",
    "TODO",
    "Meeting",
    "Data",
  ];
  const tags = Array.from({ length: 30 }, (_, i) => `标签${i}`);
  const start = Date.UTC(2024, 0, 1);
  return Array.from({ length: NOTE_COUNT }, (_, i) => {
    const length = 40 + Math.floor(random() * 111);
    let content = "";
    while (content.length < length)
      content +=
        (random() < 0.5 ? pick(chinese) : pick(ascii)) +
        (random() < 0.3 ? "\n" : " ");
    const createdAt = start + i * 60000;
    return {
      id: `note-${createdAt}-${i.toString(36).padStart(9, "0")}`,
      createdAt,
      updatedAt: createdAt,
      title: `${pick(chinese)}${pick(ascii)} ${i}`,
      content: content.slice(0, length),
      tags: Array.from(
        new Set(
          Array.from({ length: Math.floor(random() * 5) }, () => pick(tags)),
        ),
      ),
    };
  });
}

const median = (values) =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const max = (values) => Math.max(...values);
const round = (n) => Math.round(n * 10) / 10;

async function firstRender(app) {
  // Leave for the dashboard and come back, as the navigation bar does.
  const result = await app.session.executeAsync(async () => {
    const frame = () =>
      new Promise((done) => requestAnimationFrame(() => done()));
    const go = (path) => {
      history.pushState({}, "", path);
      dispatchEvent(new PopStateEvent("popstate", { state: history.state }));
    };
    go("/");
    while (document.querySelector(".notes-page")) await frame();
    await frame();
    const start = performance.now();
    go("/notes");
    while (!document.querySelector(".note-item .md-editor-preview"))
      await new Promise((d) => setTimeout(d, 1));
    const drawn = performance.now() - start;
    await frame();
    await frame();
    return { drawn, painted: performance.now() - start };
  });
  if (!result.ok) throw new Error(result.error);
  return result.value;
}

async function typeQuery(app, query) {
  const result = await app.session.executeAsync(async (text) => {
    const frame = () =>
      new Promise((done) => requestAnimationFrame(() => done()));
    const input = document.querySelector(".notes-page__search");
    const keystrokes = [];
    const frameGaps = [];
    let last = performance.now();
    let watching = true;
    const watch = () => {
      const now = performance.now();
      frameGaps.push(now - last);
      last = now;
      if (watching) requestAnimationFrame(watch);
    };
    requestAnimationFrame(watch);
    const type = async (value) => {
      const start = performance.now();
      input.value = value;
      input.dispatchEvent(new Event("input"));
      // The page's update runs in a microtask after the event: list computed and DOM patched.
      await Promise.resolve();
      await Promise.resolve();
      const updated = performance.now() - start;
      await new Promise((done) => setTimeout(done, 0));
      const flushed = performance.now() - start;
      await frame();
      await frame();
      keystrokes.push({
        value,
        updated,
        flushed,
        painted: performance.now() - start,
        cards: document.querySelectorAll(".note-item").length,
      });
      // About the pace of fast typing.
      await new Promise((done) => setTimeout(done, 80));
    };
    for (let i = 1; i <= text.length; i += 1) await type(text.slice(0, i));
    for (let i = text.length - 1; i >= 0; i -= 1) await type(text.slice(0, i));
    watching = false;
    return { keystrokes, frameGaps };
  }, query);
  if (!result.ok) throw new Error(result.error);
  return result.value;
}

const notes = generateNotes();
const text = JSON.stringify(notes);
console.log(
  `notes: ${notes.length}, stored text: ${(text.length / 1e6).toFixed(2)} M characters`,
);

const app = await launchWithNotes(notes);
try {
  const stored = await app.session.execute(
    () => localStorage.getItem("notes")?.length ?? 0,
  );
  if (stored !== text.length)
    throw new Error(`the notes were not stored (${stored} characters)`);
  await app.session.setTimeouts({ script: 300000 });

  const renders = [];
  for (let i = 0; i < 7; i += 1) renders.push(await firstRender(app));
  console.log(
    `first render of the notes page: cold ${round(renders[0].drawn)} ms to the first rendered card ` +
      `(${round(renders[0].painted)} ms painted); warm median ${round(median(renders.slice(1).map((r) => r.drawn)))} ms ` +
      `(${round(median(renders.slice(1).map((r) => r.painted)))} ms painted)`,
  );

  const all = [];
  let longestFrame = 0;
  for (const query of QUERIES) {
    const { keystrokes, frameGaps } = await typeQuery(app, query);
    all.push(...keystrokes);
    longestFrame = Math.max(longestFrame, max(frameGaps));
    const updated = keystrokes.map((k) => k.updated);
    const painted = keystrokes.map((k) => k.painted);
    const flushed = keystrokes.map((k) => k.flushed);
    console.log(
      `  cards drawn ${keystrokes.map((k) => k.cards)}; all page work of the keystroke done ` +
        `median ${round(median(flushed))} ms, max ${round(max(flushed))} ms`,
    );
    console.log(
      `"${query}" typed and deleted (${keystrokes.length} keystrokes): list updated median ${round(median(updated))} ms, ` +
        `max ${round(max(updated))} ms; painted median ${round(median(painted))} ms, max ${round(max(painted))} ms; ` +
        `longest frame ${round(max(frameGaps))} ms`,
    );
  }
  const updated = all.map((k) => k.updated);
  console.log(
    `all ${all.length} keystrokes: list updated median ${round(median(updated))} ms, max ${round(max(updated))} ms ` +
      `(goal ≤ 16 ms); longest frame while typing ${round(longestFrame)} ms (goal ≤ 100 ms)`,
  );
} finally {
  await stopApp(app);
}
