// Automatic backups in the real app: the files the host writes, restore from
// the settings page, the offer after a wiped store, the undo of a wrong
// import, and backups that survive the host being killed mid-write.
import { test, describe } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { waitFor } from "./lib/app.mjs";
import {
  allFiles,
  backupFiles,
  backupFolder,
  homeForRuns,
} from "./lib/backups.mjs";

describe("backups that survive a crash", () => {
  test("a kill -9 while backups are being written never leaves an unreadable newest backup", async () => {
    const runs = homeForRuns();
    const ROUNDS = 6;
    let tornWrites = 0;
    try {
      for (let round = 0; round < ROUNDS; round += 1) {
        const app = await runs.launch();
        const before = backupFiles(runs.home).length;
        // A stream of backups of ~2 MiB, each different from the last, so
        // the host is writing one nearly all the time.
        await app.session.execute((r) => {
          const filler = "备".repeat(700_000);
          let i = 0;
          const next = () => {
            i += 1;
            const notes = JSON.stringify([
              { id: `${r}-${i}`, title: `${i}`, tags: [], content: filler },
            ]);
            window.veskBridge
              .invoke("backup_create", {
                documents: {
                  systemSettings: null,
                  todoList: "[]",
                  notes,
                  plans: "[]",
                },
              })
              .then(next, next);
          };
          next();
        }, round);
        await waitFor(
          () => backupFiles(runs.home).length > Math.min(before, 29),
          {
            timeout: 30000,
            message: "backups to land",
          },
        );
        // Kill while a write is under way (its temporary file is there).
        await waitFor(
          () => allFiles(runs.home).some((name) => name.endsWith(".tmp")),
          {
            timeout: 20000,
            interval: 1,
            message: "a backup being written",
          },
        );
        await runs.kill();

        if (allFiles(runs.home).some((name) => name.endsWith(".tmp")))
          tornWrites += 1;
        const names = backupFiles(runs.home);
        assert.ok(names.length > 0);
        const newest = names.at(-1);
        const text = readFileSync(
          join(backupFolder(runs.home), newest),
          "utf8",
        );
        const data = JSON.parse(text);
        assert.equal(data.notes.length, 1, `round ${round}: ${newest}`);
        assert.equal(data.backup.notes, 1);
      }
      // How often the kill landed inside a write (not a condition of the test).
      console.log(
        `kill -9 rounds that cut a write short: ${tornWrites} of ${ROUNDS}`,
      );
    } finally {
      await runs.end();
    }
  });
});
