// The host's main loop during a 4 MiB backup, and the time of one document
// save, in the real app. Not a test: it measures and prints.
//
// Stall: while the page's backup_create of 4 MiB runs, the page keeps calling
// get_autostart (answered on the host's main loop) back to back; the longest
// round trip, minus nothing, is the longest the main loop could not answer.
// The same loop with no backup gives the floor. Run once against this build
// and once against a baseline build (e.g. main's), side by side.
//
// Save: page → acknowledgement of one document_write of a 2,000-note
// document (median of 15), this build only.
//
// Run (automation builds; the baseline's directory as argument):
//   dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" node bench/host-stall.mjs ../main/build
import { execFileSync } from "node:child_process";
import { resolve } from "node:path";

const CHILD = process.argv[2] === "--child";

async function measure() {
  const { launchApp } = await import("../tests/e2e/lib/app.mjs");
  const app = await launchApp();
  const run = async (fn, ...args) => {
    const r = await app.session.executeAsync(fn, ...args);
    if (!r.ok) throw new Error(r.error);
    return r.value;
  };
  try {
    await app.session.cmd("POST", "/timeouts", { script: 600000 });
    const stall = await run(async () => {
      const invoke = (cmd, args) => window.veskBridge.invoke(cmd, args);
      const notes = [];
      for (let i = 0, size = 0; size < 4 << 20; i += 1) {
        const note = {
          id: `n${i}`,
          createdAt: i,
          updatedAt: i,
          title: `笔记 ${i}`,
          content: "计划 会议 report 学习 ".repeat(30),
          tags: ["a"],
        };
        notes.push(note);
        size += JSON.stringify(note).length + 1;
      }
      const text = JSON.stringify(notes);
      // The longest get_autostart round trip while `busy` is pending.
      const longestWhile = async (busy) => {
        let done = false;
        busy.then(() => (done = true));
        let longest = 0;
        let calls = 0;
        while (!done) {
          const t = performance.now();
          await invoke("get_autostart", {});
          longest = Math.max(longest, performance.now() - t);
          calls += 1;
        }
        return { longest, calls };
      };
      const rounds = [];
      for (let round = 0; round < 5; round += 1) {
        for (let at = 0; at < text.length; at += 1 << 20)
          await invoke("backup_upload", {
            upload: `b${round}`,
            text: text.slice(at, at + (1 << 20)),
          });
        const idle = await longestWhile(new Promise((r) => setTimeout(r, 500)));
        // A new text each round, so every backup is really written.
        const backup = invoke("backup_create", {
          documents: { notes: { upload: `b${round}` }, plans: `[${round}]` },
        });
        const busy = await longestWhile(backup);
        rounds.push({
          idle: idle.longest,
          busy: busy.longest,
          calls: busy.calls,
        });
      }
      return rounds;
    });
    let save = null;
    const hasDocuments = await run(() =>
      window.veskBridge.invoke("storage_info", {}).then(
        () => true,
        () => false,
      ),
    );
    if (hasDocuments) {
      save = await run(async () => {
        const notes = Array.from({ length: 2000 }, (_, i) => ({
          id: `note-${i}`,
          createdAt: i,
          updatedAt: i,
          title: `笔记 ${i}`,
          content: "今天的计划：整理 report，学习 Vue。",
          tags: ["工作"],
        }));
        const times = [];
        for (let round = 0; round < 15; round += 1) {
          notes[0].updatedAt = round;
          const text = JSON.stringify(notes);
          const t = performance.now();
          const answer = await window.veskBridge.invoke("document_write", {
            name: "notes",
            text,
          });
          times.push(performance.now() - t);
          if (!answer.ok) throw new Error(answer.message);
        }
        times.sort((a, b) => a - b);
        return { medianMs: times[7], bytes: JSON.stringify(notes).length };
      });
    }
    return { stall, save };
  } finally {
    await app.stop();
  }
}

if (CHILD) {
  console.log(JSON.stringify(await measure()));
} else {
  const baseline = resolve(process.argv[2] ?? "../main/build");
  const here = resolve(process.env.VESK_BUILD_DIR ?? "build");
  const runIn = (dir) =>
    JSON.parse(
      execFileSync(
        process.execPath,
        [new URL(import.meta.url).pathname, "--child"],
        {
          env: { ...process.env, VESK_BUILD_DIR: dir },
          encoding: "utf8",
          stdio: ["ignore", "pipe", "ignore"],
          maxBuffer: 1 << 24,
        },
      )
        .trim()
        .split("\n")
        .at(-1),
    );
  const median = (xs) =>
    [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const ms = (x) => `${x.toFixed(1)} ms`;
  for (const [label, dir] of [
    ["baseline", baseline],
    ["this build", here],
  ]) {
    const { stall, save } = runIn(dir);
    const busy = stall.map((r) => r.busy);
    console.log(
      `${label} (${dir}): longest main-loop stall during a 4 MiB backup: median ${ms(median(busy))}, ` +
        `worst ${ms(Math.max(...busy))} (idle floor ${ms(median(stall.map((r) => r.idle)))}; ` +
        `${median(stall.map((r) => r.calls))} calls answered during a backup; goal ≤ 16 ms)`,
    );
    if (save)
      console.log(
        `${label}: one document_write of 2,000 notes (${(save.bytes / 1024).toFixed(0)} KiB), page → acknowledgement: median ${ms(save.medianMs)}`,
      );
  }
}
