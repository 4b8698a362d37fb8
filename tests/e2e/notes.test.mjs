// The notes page in the real app: notes created, edited, searched, filtered,
// grouped, viewed, copied and deleted through the UI; the Markdown kit
// running from the app's own files only; the hand-over from the dashboard.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { waitFor } from "./lib/app.mjs";
import {
  click,
  goToNotesPage,
  launchNotesApp,
  launchWithNotes,
  makeNote,
  requestsLeavingTheApp,
  startRequestLog,
  stopApp,
  storedNotes,
  textsOf,
  typeInto,
  waitForElement,
  waitForGone,
} from "./lib/notes.mjs";
import { recordToasts, waitForToast } from "./lib/toasts.mjs";

const ENTER = "\uE007";
const END = "\uE010";
const NO_NOTES = '暂无笔记，点击"新建笔记"按钮创建第一条笔记';

async function screenshot(app, name) {
  writeFileSync(
    `/tmp/vesk-notes-${name}.png`,
    Buffer.from(await app.session.screenshot(), "base64"),
  );
}

describe("notes through the UI", () => {
  let app;
  before(async () => {
    app = await launchNotesApp();
  });
  after(() => stopApp(app));

  test("create, edit, search, filter, group, sort, view, copy and delete", async () => {
    await goToNotesPage(app);
    assert.deepEqual(await textsOf(app, ".notes-page__empty"), [NO_NOTES]);

    // A blank title is refused.
    await click(app, ".notes-page__new");
    await waitForElement(app, ".note-form .cm-content", "the Markdown editor");
    await typeInto(app, ".note-form__title-input", "   ");
    await recordToasts(app);
    await click(app, ".note-form__save");
    await waitForToast(app, "❌标题不能为空");
    assert.equal(await app.storage("notes"), null);

    // First note: blanks kept in the title and tags; Enter and "添加" add tags.
    await typeInto(app, ".note-form__title-input", "  周报  ");
    await (await app.session.find(".note-form .cm-content")).click();
    await (
      await app.session.find(".note-form .cm-content")
    ).type(`第一行${ENTER}**粗体**`);
    await typeInto(app, ".note-form__tag-input", `工作${ENTER}`);
    await typeInto(app, ".note-form__tag-input", " 空格 ");
    await click(app, ".note-form__tag-add");
    await click(app, ".note-form__save");
    await waitForGone(app, ".note-form");

    let notes = await storedNotes(app);
    assert.equal(notes.length, 1);
    assert.deepEqual(
      { title: notes[0].title, content: notes[0].content, tags: notes[0].tags },
      {
        title: "  周报  ",
        content: "第一行\n**粗体**",
        tags: ["工作", " 空格 "],
      },
    );
    assert.match(notes[0].id, /^note-\d{13}-[0-9a-z]{1,9}$/);
    assert.equal(notes[0].updatedAt, notes[0].createdAt);
    assert.deepEqual(Object.keys(notes[0]), [
      "id",
      "createdAt",
      "updatedAt",
      "title",
      "content",
      "tags",
    ]);

    // Second note takes an indexed tag from the pills.
    await click(app, ".notes-page__new");
    await waitForElement(app, ".note-form .cm-content");
    assert.deepEqual(await textsOf(app, ".note-form__tag--offered"), [
      "工作",
      "空格",
    ]);
    await typeInto(app, ".note-form__title-input", "购物清单");
    await (await app.session.find(".note-form .cm-content")).click();
    await (
      await app.session.find(".note-form .cm-content")
    ).type("Milk and 鸡蛋");
    await click(app, ".note-form__tag--offered");
    await click(app, ".note-form__save");
    await waitForGone(app, ".note-form");
    notes = await storedNotes(app);
    assert.deepEqual(
      notes.map((n) => [n.title, n.tags]),
      [
        ["  周报  ", ["工作", " 空格 "]],
        ["购物清单", ["工作"]],
      ],
    );
    assert.ok(notes[1].createdAt >= notes[0].createdAt);

    // Sort, search, tag filter and grouping.
    assert.deepEqual(await textsOf(app, ".note-item__title"), [
      "购物清单",
      "周报",
    ]);
    await click(app, ".notes-page__sort");
    assert.deepEqual(await textsOf(app, ".note-item__title"), [
      "周报",
      "购物清单",
    ]);
    assert.deepEqual(await textsOf(app, ".notes-page__sort"), ["🕒 时间正序"]);
    await click(app, ".notes-page__sort");
    await typeInto(app, ".notes-page__search", "MILK");
    assert.deepEqual(await textsOf(app, ".note-item__title"), ["购物清单"]);
    await typeInto(app, ".notes-page__search", "");
    assert.deepEqual(await textsOf(app, ".notes-page__chip"), [
      "全部",
      "工作",
      "空格",
    ]);
    await (await app.session.findAll(".notes-page__chip"))[2].click();
    assert.deepEqual(await textsOf(app, ".note-item__title"), ["周报"]);
    await typeInto(app, ".notes-page__search", "没有这样的笔记");
    assert.deepEqual(await textsOf(app, ".notes-page__empty"), [
      '没有包含标签" 空格 "的笔记',
    ]);
    await typeInto(app, ".notes-page__search", "");
    await (await app.session.findAll(".notes-page__chip"))[0].click();
    await click(app, ".notes-page__group");
    assert.deepEqual(await textsOf(app, ".notes-page__group-heading"), [
      "工作",
      "空格",
    ]);
    assert.deepEqual(await textsOf(app, ".note-item__title"), [
      "购物清单",
      "周报",
      "周报",
    ]);
    await click(app, ".notes-page__group");

    // Edit the first note: new title, one tag removed.
    await click(app, `[data-note-id="${notes[0].id}"] .note-item__edit`);
    await waitForElement(app, ".note-form .cm-content");
    assert.deepEqual(await textsOf(app, ".note-form__heading"), ["编辑笔记"]);
    await typeInto(app, ".note-form__title-input", "周报（改）");
    await (await app.session.findAll(".note-form__tag-remove"))[1].click();
    await click(app, ".note-form__save");
    await waitForGone(app, ".note-form");
    const edited = (await storedNotes(app))[0];
    assert.deepEqual(
      [edited.id, edited.title, edited.tags],
      [notes[0].id, "周报（改）", ["工作"]],
    );
    assert.ok(edited.updatedAt > edited.createdAt);
    assert.deepEqual(await textsOf(app, ".notes-page__chip"), ["全部", "工作"]);

    // View and copy: exactly the Markdown source reaches the clipboard.
    await click(app, `[data-note-id="${notes[0].id}"] .note-item__title`);
    await waitForElement(app, ".note-detail .md-editor-preview");
    await recordToasts(app);
    await click(app, ".note-detail__copy");
    await waitForToast(app, "✅复制成功！");
    const pasted = await app.session.execute(() => {
      const area = document.createElement("textarea");
      document.body.append(area);
      area.focus();
      document.execCommand("paste");
      const text = area.value;
      area.remove();
      return text;
    });
    assert.equal(pasted, "第一行\n**粗体**");
    await screenshot(app, "viewer");
    await click(app, ".note-detail__close");
    await waitForGone(app, ".note-detail");

    // Delete: the blocking question; Cancel keeps the note, OK removes it.
    await click(app, `[data-note-id="${notes[1].id}"] .note-item__delete`);
    assert.equal(await app.session.alertText(), "确定要删除这条笔记吗？");
    await app.session.dismissAlert();
    assert.equal((await storedNotes(app)).length, 2);
    await click(app, `[data-note-id="${notes[1].id}"] .note-item__delete`);
    await app.session.acceptAlert();
    await waitForGone(app, `[data-note-id="${notes[1].id}"]`);
    assert.deepEqual(
      (await storedNotes(app)).map((n) => n.id),
      [notes[0].id],
    );
  });
});

const KIT_NOTE = [
  "# 同名",
  "",
  "## 同名",
  "",
  "```python",
  "def greet(name):",
  '    return f"你好 {name}"',
  "```",
  "",
  "$$",
  "\\int_0^1 x^2\\,dx = \\frac{1}{3}",
  "$$",
  "",
  "```mermaid",
  "graph TD",
  "  A[开始] --> B{判断}",
  "  B -->|是| C[结束]",
  "```",
  "",
  '<b class="kept">保留的标记</b>',
  '<script>window.__xss = "script"</script>',
  '<img src="/missing.png" onerror="window.__xss = \'onerror\'">',
  '<svg onload="window.__xss = \'onload\'"><circle r="4"></circle></svg>',
  '<a class="jslink" href="javascript:window.__xss=\'link\'">链接</a>',
  "<iframe srcdoc=\"<script>parent.__xss = 'srcdoc'</script>\"></iframe>",
  '<svg><script>window.__xss = "svg script"</script></svg>',
].join("\n");

describe("the Markdown kit runs from the app alone", () => {
  let app;
  after(() => stopApp(app));

  test("viewer and editor with code, a formula and a diagram ask nothing of any other origin", async () => {
    app = await launchWithNotes([
      makeNote("note-kit", 1, {
        title: "全功能",
        content: KIT_NOTE,
        tags: ["演示"],
      }),
    ]);
    await startRequestLog(app);

    // The viewer: highlighted code, the formula in its own fonts, the diagram.
    await click(app, '[data-note-id="note-kit"] .note-item__title');
    await waitForElement(
      app,
      ".note-detail .md-editor-mermaid svg",
      "the diagram",
    );
    const viewer = await app.session.executeAsync(async () => {
      await document.fonts.ready;
      const root = document.querySelector(".note-detail");
      return {
        headings: [
          ...root.querySelectorAll(".md-editor-preview :is(h1, h2)"),
        ].map((h) => h.id),
        keywords: root.querySelectorAll("code .hljs-keyword").length,
        lineNumbers: root.querySelectorAll("[rn-wrapper]").length,
        copyButton: root
          .querySelector(".md-editor-copy-button")
          ?.textContent.trim(),
        formula: !!root.querySelector(".katex .katex-html"),
        katexFonts: [...document.fonts]
          .filter((f) => f.family.includes("KaTeX") && f.status === "loaded")
          .map((f) => f.family),
        kept: root.querySelector("b.kept")?.textContent,
        jsLink: root.querySelector("a.jslink")?.getAttribute("href") ?? null,
        iframes: root.querySelectorAll("iframe").length,
        xss: window.__xss ?? null,
      };
    });
    assert.equal(viewer.ok, true, viewer.error);
    const seen = viewer.value;
    assert.deepEqual(seen.headings, ["同名", "同名-1"]);
    assert.ok(seen.keywords > 0, "code is highlighted");
    assert.equal(seen.lineNumbers, 2);
    assert.equal(seen.copyButton, "复制代码");
    assert.equal(seen.formula, true);
    assert.ok(
      seen.katexFonts.includes("KaTeX_Main"),
      `KaTeX fonts loaded: ${seen.katexFonts}`,
    );
    assert.equal(seen.kept, "保留的标记");
    assert.equal(seen.jsLink, null);
    assert.equal(seen.iframes, 0);
    assert.equal(seen.xss, null);
    await screenshot(app, "kit-viewer");

    // The editor: toolbar, footer, live preview and editing-area highlighting
    // whose language definition loads on demand.
    await click(app, ".note-detail__edit");
    await waitForElement(
      app,
      ".note-form .md-editor-preview .md-editor-mermaid svg",
      "the diagram in the editor",
    );
    const editor = await app.session.execute(() => ({
      toolbar: [
        ...document.querySelectorAll(".note-form .md-editor-toolbar-item"),
      ].map((b) => b.getAttribute("title")),
      footer: document.querySelector(".note-form .md-editor-footer")
        ?.textContent,
      syncScroll: document
        .querySelector(".note-form .md-editor-checkbox")
        ?.classList.contains("md-editor-checkbox-checked"),
      placeholder: document
        .querySelector(".note-form .cm-content")
        ?.getAttribute("aria-placeholder"),
      height: document
        .querySelector(".note-form .md-editor")
        ?.getBoundingClientRect().height,
      xss: window.__xss ?? null,
    }));
    assert.deepEqual(editor.toolbar, [
      "加粗",
      "下划线",
      "斜体",
      "删除线",
      "标题",
      "引用",
      "无序列表",
      "有序列表",
      "任务列表",
      "块级代码",
      "预览",
      "屏幕全屏",
    ]);
    assert.match(editor.footer, new RegExp(`字数:${KIT_NOTE.length}(?!\\d)`));
    assert.match(editor.footer, /同步滚动/);
    assert.equal(editor.syncScroll, true);
    assert.equal(editor.height, 400);
    assert.equal(editor.xss, null);
    // The editing area highlights the fenced Python: its definition came from our assets.
    // The editor parses in the background for 3 s of every 30 s, and gets more only
    // while it has focus: on a crowded machine the first 3 s can run out before the
    // Python arrives, so the look focuses the editor (as the user's first click would).
    await waitFor(
      () =>
        app.session.execute(() => {
          const highlighted = [
            ...document.querySelectorAll(".note-form .cm-line"),
          ].some(
            (line) =>
              line.textContent.startsWith("def greet") &&
              line.querySelector("span")?.textContent === "def",
          );
          const editor = document.querySelector(".note-form .cm-content");
          if (!highlighted && editor && document.activeElement !== editor) {
            editor.focus();
          }
          return highlighted;
        }),
      { timeout: 180000, message: "Python highlighted in the editing area" },
    );
    await screenshot(app, "kit-editor");

    const fonts = await app.session.execute(
      () => document.getElementById("vesk-katex").textContent,
    );
    const fontSources = [...fonts.matchAll(/src:([^;}]*)/g)].map((m) => m[1]);
    assert.equal(fontSources.length, 20);
    assert.ok(
      fontSources.every((src) =>
        /^url\("\/assets\/KaTeX_[\w-]+\.woff2"\) format\("woff2"\)$/.test(src),
      ),
      fontSources[0],
    );

    const requests = await requestsLeavingTheApp(app);
    assert.ok(requests.total > 20, `addresses seen: ${requests.total}`);
    assert.deepEqual(requests.outside, []);

    // The watch sees an attempt to reach another origin: a loopback server.
    const probes = [];
    const server = createServer((request, response) => {
      probes.push(request.url);
      response.end();
    });
    await new Promise((done) => server.listen(0, "127.0.0.1", done));
    try {
      const probe = `http://127.0.0.1:${server.address().port}`;
      await app.session.executeAsync(async (base) => {
        const image = document.createElement("img");
        image.src = `${base}/image.png`;
        document.body.append(image);
        await fetch(`${base}/fetch`).catch(() => {});
      }, probe);
      const seen = await requestsLeavingTheApp(app);
      assert.deepEqual([...new Set(seen.outside)].sort(), [
        `${probe}/fetch`,
        `${probe}/image.png`,
      ]);
      // The document's policy stops both before they leave the app.
      assert.deepEqual(probes, [], "the policy keeps the probe from the server");
    } finally {
      server.close();
    }
  });
});

describe("hand-over from the dashboard", () => {
  let app;
  after(() => stopApp(app));

  test("q fills the search; noteId scrolls its card to the centre and highlights it for 3 s", async () => {
    // 60 matches in 15 rows: the card sits far below the first screen.
    const notes = Array.from({ length: 120 }, (_, i) =>
      makeNote(`note-${i}`, i, {
        title: `笔记 ${i}`,
        content: i % 2 ? "共同的词" : "别的",
      }),
    );
    app = await launchWithNotes(notes);
    // Handed over from another page, as the dashboard's search does.
    await app.session.execute(() => {
      history.pushState({}, "", "/");
      dispatchEvent(new PopStateEvent("popstate", { state: history.state }));
    });
    await waitForElement(app, ".dashboard", "the dashboard");
    // The highlight lasts 3 s of the page's clock: a loaded machine can
    // spend them between two round trips, or even between two frames. So
    // every change of the cards' classes is looked at as it happens, from
    // before the address changes, and the most centred highlight is kept.
    const centred = await app.session.executeAsync(async (address) => {
      let best = null;
      const look = () => {
        const card = document.querySelector(".note-item--highlighted");
        if (!card) return;
        const box = card.getBoundingClientRect();
        const offset = Math.abs(
          box.top + box.height / 2 - window.innerHeight / 2,
        );
        if (!best || offset < best.offset)
          best = { id: card.dataset.noteId, offset };
      };
      const observer = new MutationObserver(look);
      observer.observe(document.body, {
        subtree: true,
        childList: true,
        attributes: true,
        attributeFilter: ["class"],
      });
      document.addEventListener("scroll", look, true);
      const deadline = Date.now() + 60000;
      const found = new Promise((resolve) => {
        const frame = () => {
          look();
          // Done once the highlight has come, been centred and gone.
          const done =
            best?.offset < 40 &&
            !document.querySelector(".note-item--highlighted");
          if (done || Date.now() > deadline) {
            observer.disconnect();
            document.removeEventListener("scroll", look, true);
            resolve(best);
          } else requestAnimationFrame(frame);
        };
        frame();
      });
      history.pushState({}, "", address);
      dispatchEvent(new PopStateEvent("popstate", { state: history.state }));
      return found;
    }, "/notes?q=%E5%85%B1%E5%90%8C&noteId=note-59");
    const search = await app.session.find(".notes-page__search");
    assert.equal(await search.property("value"), "共同");
    assert.equal(centred.value?.id, "note-59", "the highlighted card");
    assert.ok(centred.value.offset < 40, `off centre by ${centred.value.offset}px`);
    await screenshot(app, "handover");
    // Only the cards in and near the view are drawn.
    const drawn = await app.session.execute(
      () => document.querySelectorAll(".note-item").length,
    );
    assert.ok(drawn > 0 && drawn < 60, `cards drawn: ${drawn}`);
    await waitForGone(app, ".note-item--highlighted");
    assert.ok(
      (await textsOf(app, ".note-item__title")).every(
        (t) => Number(t.split(" ")[1]) % 2 === 1,
      ),
    );
  });
});

const FLOWCHART = "```mermaid\ngraph TD\n  A[开始] --> B[结束]\n```";

describe("rendered notes stay inside their own box", () => {
  let app;
  before(async () => {
    app = await launchWithNotes([
      makeNote("note-style", 1, {
        title: "样式",
        content: "前言<style>body{display:none}</style>",
      }),
      makeNote("note-overlay", 2, {
        title: "遮罩",
        content:
          '<div class="overlay" style="position:fixed;inset:0;z-index:2147483647;background:red">遮罩</div>',
      }),
      makeNote("note-diagram", 3, {
        title: "流程图",
        content: `流程\n\n${FLOWCHART}`,
      }),
      makeNote("note-links", 4, {
        title: "链接",
        content: "[设置](/system-settings) [笔记](notes.md)",
      }),
      makeNote("note-excerpt", 5, {
        title: "摘要",
        content: "# 大标题\n\n```python\nprint(1)\n```",
      }),
      makeNote("note-remote", 6, {
        title: "远程",
        content:
          '![图](https://example.org/a.png)\n\n<span style="background:url(https://example.org/b.png)">背景</span>\n\n' +
          "```dockerfile\nFROM debian:12\nRUN apt-get update\n```",
      }),
    ]);
    await startRequestLog(app);
  });
  after(() => stopApp(app));

  test("a note's style and overlay leave the page untouched, and both can be deleted", async () => {
    await waitForElement(app, '[data-note-id="note-overlay"] .note-item__excerpt');
    const page = await app.session.execute(() => {
      const bar = document.querySelector(".top-navbar").getBoundingClientRect();
      const atBar = document.elementFromPoint(
        bar.left + 20,
        bar.top + bar.height / 2,
      );
      return {
        bodyShown: getComputedStyle(document.body).display !== "none",
        barOnTop: !!atBar?.closest(".top-navbar"),
        // Cards show excerpts as plain text: the note's markup never reaches the page.
        overlays: document.querySelectorAll(".overlay").length,
        excerpt: document
          .querySelector('[data-note-id="note-overlay"] .note-item__excerpt')
          .textContent.trim(),
      };
    });
    assert.deepEqual(page, {
      bodyShown: true,
      barOnTop: true,
      overlays: 0,
      excerpt: "遮罩",
    });
    await screenshot(app, "contained");

    for (const id of ["note-style", "note-overlay"]) {
      await click(app, `[data-note-id="${id}"] .note-item__delete`);
      await app.session.acceptAlert();
      await waitForGone(app, `[data-note-id="${id}"]`);
    }
    const ids = (await storedNotes(app)).map((n) => n.id);
    assert.deepEqual(
      ids.filter((id) => id === "note-style" || id === "note-overlay"),
      [],
    );
  });

  test("excerpts are plain text at the card's text size", async () => {
    const card = await app.session.execute(() => {
      const root = document.querySelector('[data-note-id="note-excerpt"]');
      const body = root.querySelector(".note-item__body");
      return {
        title: getComputedStyle(root.querySelector(".note-item__title")).fontSize,
        markup: body.querySelectorAll("h1, pre, code, [rn-wrapper], svg").length,
        text: body.textContent.replace(/\s+/g, " ").trim(),
        diagramCardSvg: !!document.querySelector(
          '[data-note-id="note-diagram"] .note-item__body svg',
        ),
        diagramCardText: document
          .querySelector('[data-note-id="note-diagram"] .note-item__body')
          .textContent.includes("A[开始] --> B[结束]"),
      };
    });
    assert.deepEqual(card, {
      title: "18px",
      markup: 0,
      text: "大标题 print(1)",
      diagramCardSvg: false,
      diagramCardText: true,
    });
    await screenshot(app, "excerpts");
  });

  async function diagramLabels(scope) {
    await waitForElement(
      app,
      `${scope} .md-editor-mermaid svg`,
      `the diagram in ${scope}`,
    );
    return waitFor(
      () =>
        app.session.execute((s) => {
          const labels = [
            ...document.querySelectorAll(
              `${s} .md-editor-mermaid svg foreignObject`,
            ),
          ].filter(
            (f) => f.getBoundingClientRect().width > 0 && f.textContent.trim(),
          );
          const texts = labels.map((f) => f.textContent.trim());
          return texts.length === 2 ? texts : false;
        }, scope),
      { message: `two labels in ${scope}` },
    );
  }

  test("a flowchart keeps its labels when drawn again, in the viewer and the editor", async () => {
    await click(app, '[data-note-id="note-diagram"] .note-item__title');
    assert.deepEqual(await diagramLabels(".note-detail"), ["开始", "结束"]);
    await click(app, ".note-detail__close");
    await waitForGone(app, ".note-detail");

    // Reopened: the diagram comes from the Markdown kit's cache this time.
    await click(app, '[data-note-id="note-diagram"] .note-item__title');
    assert.deepEqual(await diagramLabels(".note-detail"), ["开始", "结束"]);
    await screenshot(app, "diagram-again");

    await click(app, ".note-detail__edit");
    assert.deepEqual(await diagramLabels(".note-form .md-editor-preview"), [
      "开始",
      "结束",
    ]);
    // A keystroke at the end renders the preview again.
    await (await app.session.findAll(".note-form .cm-line")).at(-1).click();
    await (
      await app.session.find(".note-form .cm-content")
    ).type(`${END}${ENTER}又`);
    await waitFor(
      () =>
        app.session.execute(() =>
          document
            .querySelector(".note-form .md-editor-preview")
            .textContent.includes("又"),
        ),
      { message: "the preview drawn again" },
    );
    assert.deepEqual(await diagramLabels(".note-form .md-editor-preview"), [
      "开始",
      "结束",
    ]);
    await click(app, ".note-form__cancel");
    await waitForGone(app, ".note-form");
  });

  test("a link in the preview keeps the editor open with its text; closing asks first", async () => {
    await click(app, '[data-note-id="note-links"] .note-item__edit');
    await waitForElement(app, ".note-form .md-editor-preview a");
    await typeInto(app, ".note-form__title-input", "改过的标题");
    for (const link of await app.session.findAll(
      ".note-form .md-editor-preview a",
    )) {
      await link.click();
    }
    const state = await app.session.execute(() => ({
      path: location.pathname,
      form: !!document.querySelector(".note-form"),
      title: document.querySelector(".note-form__title-input").value,
    }));
    assert.deepEqual(state, {
      path: "/notes",
      form: true,
      title: "改过的标题",
    });

    await click(app, ".note-form__close");
    await waitForElement(app, ".confirm-dialog");
    await click(app, ".confirm-dialog__cancel");
    await waitForGone(app, ".confirm-dialog");
    assert.equal(
      await (
        await app.session.find(".note-form__title-input")
      ).property("value"),
      "改过的标题",
    );
    await click(app, ".note-form__close");
    await click(app, ".confirm-dialog__confirm");
    await waitForGone(app, ".note-form");
    assert.equal(
      (await storedNotes(app)).find((n) => n.id === "note-links").title,
      "链接",
    );
  });

  test("Enter after a closing fence starts a new line; no chart block is offered", async () => {
    await click(app, ".notes-page__new");
    await waitForElement(app, ".note-form .cm-content");
    await typeInto(app, ".note-form__title-input", "代码");
    const editor = await app.session.find(".note-form .cm-content");
    await editor.click();
    await editor.type(`\`\`\`js${ENTER}let a = 1${ENTER}`);
    await editor.type("```");
    // The completion list is open when Enter comes.
    const offered = await waitFor(
      () =>
        app.session.execute(() => {
          const items = [
            ...document.querySelectorAll(".cm-tooltip-autocomplete li"),
          ];
          return items.length ? items.map((li) => li.textContent) : false;
        }),
      { message: "the completion list" },
    );
    assert.ok(!offered.some((o) => o.includes("echarts")), offered.join(" | "));
    await editor.type(`${ENTER}b`);
    await click(app, ".note-form__save");
    await waitForGone(app, ".note-form");
    const saved = (await storedNotes(app)).find((n) => n.title === "代码");
    assert.equal(saved.content, "```js\nlet a = 1\n```\nb");
  });

  test("remote images show their address, other languages are coloured, nothing leaves the app", async () => {
    await click(app, '[data-note-id="note-remote"] .note-item__title');
    await waitForElement(app, ".note-detail .note-remote-image");
    const viewer = await waitFor(
      () =>
        app.session.execute(() => {
          const root = document.querySelector(".note-detail");
          const keyword = root.querySelector("code .hljs-keyword");
          return keyword
            ? {
                placeholder:
                  root.querySelector(".note-remote-image").textContent,
                images: root.querySelectorAll(".md-editor-preview img").length,
                keyword: keyword.textContent,
                backgroundImage: getComputedStyle(
                  [...root.querySelectorAll("span")].find(
                    (s) => s.textContent === "背景",
                  ),
                ).backgroundImage,
              }
            : false;
        }),
      { message: "the dockerfile block coloured" },
    );
    assert.deepEqual(viewer, {
      placeholder: "🖼 https://example.org/a.png",
      images: 0,
      keyword: "FROM",
      backgroundImage: "none",
    });
    await click(app, ".note-detail__close");
    await waitForGone(app, ".note-detail");
    const requests = await requestsLeavingTheApp(app);
    assert.deepEqual(requests.outside, []);
  });
});
