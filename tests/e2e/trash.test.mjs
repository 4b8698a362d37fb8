// Trash and undo in the real window: a deleted card, note or plan comes back
// at its place from the toast's " 撤销 " (or Ctrl+Z); a delete survives a
// restart in the trash and is restored from there; the trash can be emptied.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { launchApp, makeHome, waitFor, writeDocuments } from "./lib/app.mjs";
import { KEY } from "./lib/todo.mjs";

const WAIT = { timeout: 60000 };
const ORIGIN = "vesk://localhost";

const cards = ["甲", "乙", "丙"].map((title, index) => ({
  id: `card-${index}`,
  title,
  datetime: `2030-05-2${index} 09:00:00`,
  type: "normal",
  tasks: [{ id: `task-${index}`, content: `${title}的任务`, completed: false }],
  icon: "⭐",
  bgColor: "#ffffff",
}));

const at = Date.UTC(2026, 11, 1, 8);
const notes = ["第一篇", "第二篇", "第三篇"].map((title, index) => ({
  id: `note-${index}`,
  createdAt: at + index,
  updatedAt: at + index,
  title,
  content: `**${title}**的内容`,
  tags: [],
}));

const plans = ["计划一", "计划二", "计划三"].map((name, index) => ({
  id: 1000 + index,
  createTime: at + index,
  name,
  items: [{ id: 1, name: `${name}的一项`, completed: 0, createTime: at }],
  completed: 0,
}));

const SEED = {
  todoList: JSON.stringify(cards),
  notes: JSON.stringify(notes),
  plans: JSON.stringify(plans),
};

const stored = async (app, key) =>
  JSON.parse((await app.storage(key)) ?? "null");
const ids = (list) => (list ?? []).map((entry) => entry.id);

async function open(app, path, css) {
  await app.session.navigate(`${ORIGIN}${path}`);
  await app.ready();
  await waitFor(
    () => app.session.execute((s) => !!document.querySelector(s), css),
    {
      ...WAIT,
      message: css,
    },
  );
}

async function click(app, css) {
  await (await app.session.find(css)).click();
}

const textOf = (app, css) =>
  app.session.execute(
    (s) => document.querySelector(s)?.textContent.trim() ?? null,
    css,
  );

function toastSays(app, message) {
  return waitFor(
    async () => (await textOf(app, ".undo-toast__message")) === message,
    {
      ...WAIT,
      message: `the toast "${message}"`,
    },
  );
}

async function storedBecomes(app, key, expected, message) {
  await waitFor(
    async () =>
      JSON.stringify(await stored(app, key)) === JSON.stringify(expected),
    {
      ...WAIT,
      message,
    },
  );
}

async function trashTitles(app) {
  return app.session.execute(() =>
    [...document.querySelectorAll(".trash-item")].map((row) => [
      row.querySelector(".trash-item__kind").textContent.trim(),
      row.querySelector(".trash-item__title").textContent.trim(),
    ]),
  );
}

async function deleteCard(app, index) {
  const card = `.todo-card[data-id="${cards[index].id}"]`;
  await click(app, `${card} .todo-card__delete`);
  await click(app, `${card} .confirm-dialog__confirm`);
}

async function deleteNote(app, index) {
  await click(app, `[data-note-id="${notes[index].id}"] .note-item__delete`);
  await app.session.acceptAlert();
}

async function deletePlan(app, index) {
  const rows = await app.session.findAll(".plan-list__row-delete");
  await rows[index].click();
  await click(app, ".confirm-dialog__confirm");
}

describe("trash and undo", { timeout: 600000 }, () => {
  let app;
  let home;

  before(async () => {
    home = makeHome();
    writeDocuments(home, SEED);
    app = await launchApp({ home, ownsHome: false });
  });

  after(async () => {
    await app?.stop();
    await home?.dispose();
  });

  test("a card, a note and a plan deleted come back at their place from the toast", async () => {
    await open(app, "/todo", ".todo-card");
    await deleteCard(app, 1);
    await storedBecomes(
      app,
      "todoList",
      [cards[0], cards[2]],
      "the card deleted",
    );
    await toastSays(app, "已删除「乙」");
    const trash = await stored(app, "trash");
    assert.deepEqual(trash.items[0].record, cards[1]);
    assert.deepEqual(
      trash.deletions.map((entry) => [entry.document, entry.id]),
      [["todoList", "card-1"]],
    );
    await click(app, ".undo-toast__undo");
    await storedBecomes(app, "todoList", cards, "the card back at its place");
    await waitFor(
      async () => (await stored(app, "trash")).items.length === 0,
      WAIT,
    );

    await open(app, "/notes", ".note-item");
    await deleteNote(app, 0);
    await storedBecomes(app, "notes", notes.slice(1), "the note deleted");
    await toastSays(app, "已删除「第一篇」");
    await click(app, ".undo-toast__undo");
    await storedBecomes(app, "notes", notes, "the note back at its place");

    await open(app, "/plans", ".plan-list__row-delete");
    await deletePlan(app, 2);
    await storedBecomes(app, "plans", plans.slice(0, 2), "the plan deleted");
    await toastSays(app, "已删除「计划三」");
    await click(app, ".undo-toast__undo");
    await storedBecomes(app, "plans", plans, "the plan back at its place");

    // Ctrl+Z does the same while no text field has the focus.
    await deletePlan(app, 0);
    await storedBecomes(app, "plans", plans.slice(1), "the first plan deleted");
    await app.session.execute(() => document.activeElement?.blur());
    await app.session.pressKeys(KEY.control, "z");
    await storedBecomes(
      app,
      "plans",
      plans,
      "the first plan back after Ctrl+Z",
    );
  });

  test("a note deleted before a restart is restored from the trash, opened from the settings", async () => {
    await open(app, "/notes", ".note-item");
    await deleteNote(app, 1);
    await storedBecomes(app, "notes", [notes[0], notes[2]], "the note deleted");

    await app.stop();
    app = await launchApp({ home, ownsHome: false });

    await open(app, "/system-settings", ".settings-group");
    await (
      await waitFor(
        async () => {
          const buttons = await app.session.findAll(".settings-group button");
          for (const button of buttons)
            if ((await button.text()).trim() === "打开回收站") return button;
          return null;
        },
        { ...WAIT, message: "the trash button" },
      )
    ).click();
    await waitFor(async () => (await trashTitles(app)).length === 1, {
      ...WAIT,
      message: "the row",
    });
    assert.deepEqual(await trashTitles(app), [["笔记", "第二篇"]]);
    assert.match(await textOf(app, ".trash-item__excerpt"), /第二篇的内容/);
    await click(app, ".trash-item__restore");
    await storedBecomes(app, "notes", notes, "the note restored at its place");
    await waitFor(
      async () => (await textOf(app, ".trash-page__empty")) === "回收站是空的",
      {
        ...WAIT,
        message: "the empty trash",
      },
    );
    assert.deepEqual((await stored(app, "trash")).deletions, []);
  });

  test("emptying the trash asks first, says how many, and deletes them for good", async () => {
    await open(app, "/todo", ".todo-card");
    await deleteCard(app, 0);
    await toastSays(app, "已删除「甲」");
    await open(app, "/plans", ".plan-list__row-delete");
    await deletePlan(app, 1);
    await toastSays(app, "已删除「计划二」");
    // The toast leads to the trash.
    await click(app, ".undo-toast__trash");
    await waitFor(async () => (await trashTitles(app)).length === 2, {
      ...WAIT,
      message: "rows",
    });
    assert.deepEqual(await trashTitles(app), [
      ["计划", "计划二"],
      ["待办", "甲"],
    ]);

    await click(app, ".trash-page__empty-button");
    assert.match(
      await textOf(app, ".confirm-dialog__message"),
      /其中的 2 项将被永久删除/,
    );
    await click(app, ".confirm-dialog__confirm");
    await waitFor(
      async () => (await textOf(app, ".trash-page__empty")) === "回收站是空的",
      {
        ...WAIT,
        message: "the empty trash",
      },
    );
    const trash = await stored(app, "trash");
    assert.deepEqual(trash.items, []);
    // The deletions are still on record for the other computers.
    assert.deepEqual(
      trash.deletions.map((entry) => [
        entry.document,
        entry.id,
        typeof entry.purgedAt,
      ]),
      [
        ["todoList", "card-0", "number"],
        ["plans", 1001, "number"],
      ],
    );
    assert.deepEqual(ids(await stored(app, "plans")), [1000, 1002]);
    assert.deepEqual(ids(await stored(app, "todoList")), ["card-1", "card-2"]);
  });
});
