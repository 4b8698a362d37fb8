// What only the real window shows of a page that can do nothing but be
// itself: a hostile import loads nothing, frames and odd addresses reach
// neither the bridge nor the window, a crafted backup folder neither blocks
// nor fools the app, and the session's end always ends it, whichever path
// (session manager, portal, logind) tells.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, symlinkSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import {
  documentsFolder,
  isAlive,
  launchApp,
  makeHome,
  waitFor,
} from "./lib/app.mjs";
import { backupFolder } from "./lib/backups.mjs";
import { startDesktopServices } from "./lib/desktop.mjs";
import { startSessionEndServices, systemBusEnv } from "./lib/sessionEnd.mjs";
import { chooseFile, openSettings } from "./lib/settings.mjs";
import { recordedToasts } from "./lib/toasts.mjs";

const DAY = 86_400_000;
const invoke = (app, cmd, args = {}) =>
  app.session.executeAsync(
    (c, a) =>
      window.veskBridge.invoke(c, a).then(
        (value) => ({ ok: true, value }),
        (error) => ({ ok: false, error: String(error) }),
      ),
    cmd,
    args,
  );

/** A backup file as the app writes one, named for `nameTime`, written at `written`. */
function putBackup(home, nameTime, written, cards, cut = 0) {
  const folder = backupFolder(home);
  mkdirSync(folder, { recursive: true });
  const list = JSON.stringify(
    Array.from({ length: cards }, (_, i) => ({ id: String(i) })),
  );
  const text = `{"backup":{"format":1,"written":${written},"cards":${cards}},\n"todoList":${list}\n}\n`;
  const name = `backup-${new Date(nameTime).toISOString().replaceAll(":", "-").replace(".", "-")}`;
  writeFileSync(join(folder, `${name}.json`), cut ? text.slice(0, -cut) : text);
  return `${name}.json`;
}

describe("a hostile settings import", () => {
  let server;
  let requests = 0;
  let app;
  before(async () => {
    server = createServer((_, response) => {
      requests += 1;
      response.end("");
    });
    await new Promise((done) => server.listen(0, "127.0.0.1", done));
    app = await launchApp();
  });
  after(async () => {
    await app?.stop();
    server?.close();
  });

  test("makes no request and leaves readable defaults, naming the fields it reset", async () => {
    const port = server.address().port;
    const file = join(app.home.path, "hostile.json");
    writeFileSync(
      file,
      JSON.stringify({
        systemSettings: {
          clockBackground: `url(http://127.0.0.1:${port}/clock.png)`,
          siteName: { a: 1 },
          navbarBackgroundColor: 12345,
          backgroundMode: "yes",
        },
      }),
    );
    await openSettings(app);
    await chooseFile(app, file);
    const toast = await waitFor(async () => (await recordedToasts(app))[0], {
      message: "the import toast",
    });
    assert.match(
      toast,
      /以下设置的值无效，已恢复为默认值：网站名称、顶部导航栏背景色、时钟背景颜色、关闭窗口后在后台继续提醒/,
    );
    // Loaded anew, so the stored settings go through the start-up checks too.
    await app.session.navigate("vesk://localhost/");
    await app.ready();
    await waitFor(
      () =>
        app.session.execute(() => !!document.querySelector(".dashboard-clock")),
      {
        message: "the dashboard",
      },
    );
    const shown = await app.session.execute(() => ({
      title: document.querySelector(".top-navbar__title").textContent,
      navbar: getComputedStyle(document.querySelector("nav.top-navbar"))
        .backgroundColor,
      clock: getComputedStyle(document.querySelector(".dashboard-clock"))
        .backgroundImage,
    }));
    const stored = await waitFor(
      async () => JSON.parse((await app.storage("systemSettings")) ?? "null"),
      {
        message: "the settings file",
      },
    );
    assert.equal(shown.title, "Vesk便利贴");
    assert.equal(shown.navbar, "rgb(170, 128, 198)");
    assert.match(shown.clock, /^linear-gradient/);
    assert.equal(stored.backgroundMode, false);
    // The page has drawn the clock; a request to the server would have been sent by now.
    const ping = await fetch(`http://127.0.0.1:${port}/after`);
    await ping.text();
    assert.equal(requests, 1, "only the test itself reached the server");
  });
});

describe("frames and odd addresses", () => {
  let app;
  before(async () => {
    app = await launchApp();
  });
  after(async () => {
    await app?.stop();
  });

  test("an injected frame cannot call the bridge, and neither frames nor addresses blank the UI", async () => {
    const autostart = join(
      app.home.env.XDG_CONFIG_HOME,
      "autostart",
      "com.tarnel.vesk.desktop",
    );
    const r = await app.session.executeAsync(async () => {
      const post = (target) =>
        Promise.resolve()
          .then(() =>
            target.webkit.messageHandlers.veskBridge.postMessage(
              JSON.stringify({ cmd: "set_autostart", args: { enabled: true } }),
            ),
          )
          .then(
            () => "answered",
            () => "refused",
          );
      const srcdoc = document.createElement("iframe");
      srcdoc.srcdoc = "<script>parent.__framed = 1</script>";
      const same = document.createElement("iframe");
      same.src = "vesk://localhost/";
      const blank = document.createElement("iframe");
      document.body.append(srcdoc, same, blank);
      const fromBlank = await post(blank.contentWindow);
      const fromPage = await post(window);
      try {
        location.href = "about:srcdoc";
      } catch {
        // refused either way
      }
      try {
        location.href = "javascript:'blanked'";
      } catch {
        // refused either way
      }
      return { fromBlank, fromPage };
    });
    assert.deepEqual(r.value, { fromBlank: "refused", fromPage: "refused" });
    // The page is still ours and its own bridge still answers.
    const later = await invoke(app, "get_autostart");
    assert.deepEqual(later.value, { ok: true, value: false });
    const page = await app.session.execute(() => ({
      origin: location.origin,
      shown: document.querySelector("#app").children.length > 0,
      framed: window.__framed ?? null,
      sameHasBridge: (() => {
        try {
          return !!document.querySelectorAll("iframe")[1].contentWindow
            .veskBridge;
        } catch {
          return false;
        }
      })(),
    }));
    assert.deepEqual(page, {
      origin: "vesk://localhost",
      shown: true,
      framed: null,
      sameHasBridge: false,
    });
    assert.equal(existsSync(autostart), false);
  });
});

describe("a crafted backups folder", () => {
  test("a pipe and a link named as backups are not listed and block nothing", async () => {
    const home = makeHome();
    const now = Date.now();
    const good = putBackup(home, now - DAY, now - DAY, 2);
    const folder = backupFolder(home);
    const pipe = putBackup(home, now + 1000, now, 1);
    execFileSync("rm", [join(folder, pipe)]);
    execFileSync("mkfifo", [join(folder, pipe)]);
    const link = putBackup(home, now + 2000, now, 1);
    execFileSync("rm", [join(folder, link)]);
    symlinkSync("/etc/passwd", join(folder, link));
    const app = await launchApp({ home });
    try {
      const listed = await invoke(app, "backup_list");
      assert.equal(listed.value.ok, true);
      assert.deepEqual(
        listed.value.value.map((b) => b.name),
        [good],
      );
      for (const name of [pipe, link]) {
        const read = await invoke(app, "backup_read", { name });
        assert.equal(read.value.ok, false, name);
      }
      // Still answering: nothing waits for a writer of the pipe.
      assert.deepEqual((await invoke(app, "get_autostart")).value, {
        ok: true,
        value: false,
      });
    } finally {
      await app.stop();
    }
  });

  test("after a wipe the offer names the newest backup that can be restored", async () => {
    const home = makeHome();
    const now = Date.now();
    putBackup(home, now - 3 * DAY, now - 3 * DAY, 1);
    putBackup(home, now - DAY, now - DAY, 2);
    // Newer by name but torn, and one named a year ahead that holds old data
    putBackup(home, now - 1000, now - 1000, 5, 10);
    putBackup(home, now + 365 * DAY, now - 2 * DAY, 3);
    const app = await launchApp({ home });
    try {
      const offer = await waitFor(
        () =>
          app.session.execute(
            () => document.querySelector(".confirm-dialog")?.textContent,
          ),
        { message: "the offer" },
      );
      assert.match(offer, /待办 2、笔记 0、计划 0/);
    } finally {
      await app.stop();
    }
  });
});

const NOTE =
  '[{"id":"n1","title":"kept","content":"","tags":[],"createdAt":1,"updatedAt":1}]';

/**
 * Starts the app on `home`, sends a note write without waiting for it, lets
 * `ready` wait for the desktop path to know the app, runs `end`, and checks
 * that the app ends by itself and that the write is kept at the next start.
 */
async function endsKeepingTheLastWrite(home, { ready, end }) {
  let app = await launchApp({ home, ownsHome: false });
  // Sent, not awaited: the session end must still keep it.
  await app.session.execute((text) => {
    void window.veskBridge.invoke("document_write", { name: "notes", text });
  }, NOTE);
  await ready();
  await end();
  await waitFor(() => !isAlive(app.pid), {
    timeout: 60000,
    message: "the app to end",
  });
  await app.stop();
  app = await launchApp({ home, ownsHome: false });
  try {
    assert.equal(
      JSON.parse((await app.storage("notes")) ?? "[]")[0]?.title,
      "kept",
    );
  } finally {
    await app.stop();
  }
}

describe("the end of the session", () => {
  test("EndSession without a query first ends the app, and the last write is kept", async () => {
    const services = await startDesktopServices();
    const home = makeHome();
    try {
      await endsKeepingTheLastWrite(home, {
        ready: () =>
          waitFor(
            () =>
              services
                .of("register")
                .some((e) => e.app_id === "com.tarnel.vesk"),
            { message: "the app to register with the session manager" },
          ),
        end: () => services.send("end-session"),
      });
    } finally {
      await home.dispose();
      await services.stop();
    }
  });

  // GTK makes a session monitor of its own where no session manager runs,
  // and answers a query-end through the app's query-end signal; "ending"
  // without a query only the app's own monitor acts on.
  for (const [state, what] of [
    ["query-end", "the portal's query-end is answered and ends the app"],
    ["ending", "the portal's ending without a query ends the app"],
  ]) {
    test(`${what}, keeping the last write`, async () => {
      const portal = await startSessionEndServices("portal");
      const home = makeHome();
      let monitors = [];
      try {
        await endsKeepingTheLastWrite(home, {
          ready: () =>
            waitFor(
              () =>
                portal.of("monitor").some((e) => /\/vesk\d+$/.test(e.session)),
              { message: "the app to create a session monitor" },
            ),
          end: () => {
            monitors = portal.of("monitor").map((e) => e.session);
            return portal.send(state);
          },
        });
        // The app's own monitor answers a query, once (GTK's answers for itself).
        const answered = portal.of("query-end-response").map((e) => e.session);
        const ours = monitors.filter((m) => /\/vesk\d+$/.test(m));
        assert.deepEqual(
          answered.filter((m) => ours.includes(m)),
          state === "query-end" ? ours : [],
        );
      } finally {
        await home.dispose();
        await portal.stop();
      }
    });
  }

  test("logind's shutdown ends the app; its delay lock is held until the write is on disk", async () => {
    const home = makeHome();
    const logind = await startSessionEndServices(
      "logind",
      join(documentsFolder(home), "notes.json"),
    );
    Object.assign(home.env, systemBusEnv());
    try {
      await endsKeepingTheLastWrite(home, {
        ready: () =>
          waitFor(() => logind.of("inhibit").length > 0, {
            message: "the app to take a shutdown delay lock",
          }),
        end: async () => {
          const [lock] = logind.of("inhibit");
          assert.equal(lock.what, "shutdown");
          assert.equal(lock.mode, "delay");
          assert.equal(logind.of("lock-released").length, 0);
          await logind.send("shutdown");
        },
      });
      // The lock of the first run went with it, after the note was written.
      const released = await waitFor(() => logind.of("lock-released")[0], {
        message: "the delay lock to be released",
      });
      assert.equal(JSON.parse(released.file)[0]?.title, "kept");
    } finally {
      await home.dispose();
      await logind.stop();
    }
  });
});
