import { test } from "node:test";
import { writeFileSync } from "node:fs";
import { launchWithNotes, makeNote, stopApp } from "./lib/notes.mjs";
test("debug", async () => {
  const notes = Array.from({ length: 120 }, (_, i) => makeNote(`note-${i}`, i, { title: `笔记 ${i}`, content: i % 2 ? "共同的词" : "别的" }));
  const app = await launchWithNotes(notes, "?q=%E5%85%B1%E5%90%8C&noteId=note-59");
  try {
    const t0 = Date.now();
    for (let k = 0; k < 40; k++) {
      const r = await app.session.execute(() => {
        const card = document.querySelector(".note-item--highlighted");
        if (!card) return "none " + document.querySelectorAll(".note-item").length + " scroll " + document.scrollingElement.scrollTop;
        const box = card.getBoundingClientRect();
        return `${card.dataset.noteId} top ${box.top} h ${box.height} inner ${window.innerHeight} off ${box.top + box.height / 2 - window.innerHeight / 2}`;
      });
      console.log(Date.now() - t0, r);
      await new Promise((r) => setTimeout(r, 150));
    }
    writeFileSync("/tmp/nr-debug.png", Buffer.from(await app.session.screenshot(), "base64"));
  } finally { await stopApp(app); }
});
