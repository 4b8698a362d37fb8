// The host-written documents, seen from the page through the command bridge:
// an acknowledged write survives every app process being killed at once, and
// a big backup runs off the main loop, so other calls are answered first.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { killEveryProcessOf, launchApp, makeHome } from "./lib/app.mjs";

/** Calls a bridge command from the page; resolves with {ok, value} or {ok: false, error}. */
function invoke(app, cmd, args) {
  return app.session.executeAsync(
    (cmd, args) => window.veskBridge.invoke(cmd, args),
    cmd,
    args,
  );
}

function notesText(round) {
  const now = Date.UTC(2026, 11, 14, 12, 0, round);
  return JSON.stringify([
    {
      id: `n${round}`,
      createdAt: now,
      updatedAt: now,
      title: `笔记 ${round}`,
      content: `第 ${round} 次`,
      tags: [],
    },
  ]);
}

test(
  "an acknowledged document write survives SIGKILL of every app process",
  { timeout: 900000 },
  async () => {
    const home = makeHome();
    try {
      for (let round = 1; round <= 4; round += 1) {
        const app = await launchApp({ home, ownsHome: false });
        if (round > 1) {
          const loaded = await invoke(app, "documents_load", {});
          assert.ok(loaded.ok, loaded.error);
          assert.equal(
            loaded.value.documents.notes,
            notesText(round - 1),
            `round ${round - 1} kept`,
          );
        }
        const text = notesText(round);
        const written = await invoke(app, "document_write", {
          name: "notes",
          text,
        });
        assert.deepEqual(written, {
          ok: true,
          value: { ok: true, bytes: Buffer.byteLength(text) },
        });
        await killEveryProcessOf(home.path);
        // What the next start will read is on the disk already.
        assert.equal(
          readFileSync(
            join(home.dataFolder, "documents", "notes.json"),
            "utf8",
          ),
          text,
        );
      }
    } finally {
      await home.dispose();
    }
  },
);

test(
  "during a 4 MiB backup another bridge call is answered first",
  { timeout: 300000 },
  async () => {
    const app = await launchApp();
    try {
      // 4 MiB of notes, sent in 1 MiB pieces as the page does.
      const uploaded = await app.session.executeAsync(async () => {
        const notes = [];
        for (let i = 0, size = 0; size < 4 << 20; i += 1) {
          const note = {
            id: `n${i}`,
            createdAt: i,
            updatedAt: i,
            title: `笔记 ${i}`,
            content: "内容 ".repeat(200),
            tags: ["a"],
          };
          notes.push(note);
          size += JSON.stringify(note).length + 1;
        }
        const text = JSON.stringify(notes);
        for (let at = 0; at < text.length; at += 1 << 20)
          await window.veskBridge.invoke("document_upload", {
            upload: "big",
            text: text.slice(at, at + (1 << 20)),
          });
        return window.veskBridge.invoke("document_write", {
          name: "notes",
          upload: "big",
        });
      });
      assert.equal(
        uploaded.ok && uploaded.value.ok,
        true,
        JSON.stringify(uploaded),
      );
      assert.ok(uploaded.value.bytes >= 4 << 20);

      const order = await app.session.executeAsync(async () => {
        const answered = [];
        const backup = window.veskBridge
          .invoke("backup_create", {})
          .then((r) => {
            answered.push("backup_create");
            return r;
          });
        const autostart = window.veskBridge
          .invoke("get_autostart", {})
          .then(() => {
            answered.push("get_autostart");
          });
        const result = await backup;
        await autostart;
        return { answered, written: result.written };
      });
      assert.ok(order.ok, order.error);
      assert.equal(order.value.written, true);
      assert.deepEqual(order.value.answered, [
        "get_autostart",
        "backup_create",
      ]);
    } finally {
      await app.stop();
    }
  },
);
