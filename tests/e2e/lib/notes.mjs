// Helpers for the notes end-to-end tests: seeding notes, opening the page,
// typing, and a log of every resource the page asked for.
import { UI_ORIGIN, launchApp, waitFor, writeDocuments } from "./app.mjs";

/**
 * Launches the app and waits until its media engine has started (the UI
 * preloads the alarm sound at start): leaving the first document while
 * that is still starting up can hang the web process.
 */
export async function launchNotesApp() {
  const app = await launchApp();
  await app.session.executeAsync(
    () =>
      new Promise((done) => {
        const audio = new Audio("/sounds/dingdong.wav");
        audio.preload = "auto";
        audio.oncanplaythrough = audio.onerror = () => done();
        audio.load();
      }),
  );
  return app;
}

export function makeNote(id, minute, fields = {}) {
  const createdAt = Date.UTC(2025, 5, 15, 6, minute);
  return {
    id,
    createdAt,
    updatedAt: createdAt,
    title: id,
    content: "",
    tags: [],
    ...fields,
  };
}

/** Loads that never finished, seen by `launchWithNotes`. */
export const stalledLoads = [];

/** Opens the notes page inside the running UI, as the navigation bar does. */
export async function goToNotesPage(app) {
  await app.session.execute(() => {
    history.pushState({}, "", "/notes");
    dispatchEvent(new PopStateEvent("popstate", { state: history.state }));
  });
  await waitForElement(app, ".notes-page", "the notes page");
}

async function loadNotesPage(app, url) {
  await app.session.setTimeouts({ pageLoad: 60000 });
  await app.session.navigate(url);
  await waitFor(
    () =>
      app.session.execute(
        (expected) =>
          location.href === expected && !!document.querySelector(".notes-page"),
        url,
      ),
    { timeout: 60000, message: "the notes page" },
  );
}

/**
 * Launches the app with `notes` stored and the notes page open (a new
 * document, so the store loads them). Now and then the web process hangs
 * for good while it leaves its first document (the alarm sound it preloads
 * at start seems to be involved); such a launch is given up and retried.
 */
export async function launchWithNotes(notes, query = "") {
  const url = `${UI_ORIGIN}/notes${query}`;
  for (let attempt = 1; ; attempt += 1) {
    const app = await launchNotesApp();
    try {
      writeDocuments(app.home, { notes: JSON.stringify(notes) });
      await loadNotesPage(app, url);
      return app;
    } catch (error) {
      await stopApp(app);
      if (attempt === 3) throw error;
      stalledLoads.push(`${url}: ${error.message}`);
    }
  }
}

/** Ends the app and removes its home once all its processes have ended. */
export async function stopApp(app) {
  await app?.stop();
}

export async function storedNotes(app) {
  return JSON.parse((await app.storage("notes")) ?? "[]");
}

/** Texts of the elements matching `css`, in document order. */
export function textsOf(app, css) {
  return app.session.execute(
    (selector) =>
      [...document.querySelectorAll(selector)].map((el) =>
        el.textContent.trim(),
      ),
    css,
  );
}

export async function waitForElement(app, css, message = css) {
  await waitFor(
    () => app.session.execute((s) => !!document.querySelector(s), css),
    { message },
  );
  return app.session.find(css);
}

export async function waitForGone(app, css) {
  await waitFor(
    () => app.session.execute((s) => !document.querySelector(s), css),
    {
      message: `${css} to go`,
    },
  );
}

export async function click(app, css) {
  await (await waitForElement(app, css)).click();
}

/** Replaces the value of an input the way a user would: clear, then type. */
export async function typeInto(app, css, text) {
  const input = await waitForElement(app, css);
  await input.clear();
  // Clearing fires no input event of its own; the page listens for one.
  await app.session.execute(
    (selector) =>
      document.querySelector(selector).dispatchEvent(new Event("input")),
    css,
  );
  if (text !== "") await input.type(text);
  return input;
}

/**
 * Starts watching everything the page could use to reach another origin:
 * the engine's resource timing (it reports http(s) loads, not the app's own
 * scheme), element addresses as they are added or changed, fetch and
 * XMLHttpRequest calls, and, when read, every url() of every stylesheet.
 */
export function startRequestLog(app) {
  return app.session.execute(() => {
    const log = [];
    window.__requestLog = log;
    performance.setResourceTimingBufferSize(100000);
    for (const entry of performance.getEntriesByType("resource"))
      log.push(entry.name);
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) log.push(entry.name);
    }).observe({ type: "resource" });

    const ADDRESSES = [
      "src",
      "href",
      "data",
      "srcset",
      "poster",
      "action",
      "xlink:href",
    ];
    const record = (el) => {
      if (!(el instanceof Element)) return;
      for (const name of ADDRESSES) {
        const value = el.getAttribute(name);
        if (value)
          log.push(
            ...(name === "srcset"
              ? value.split(",").map((s) => s.trim().split(" ")[0])
              : [value]),
          );
      }
    };
    for (const el of document.querySelectorAll("*")) record(el);
    new MutationObserver((changes) => {
      for (const change of changes) {
        if (change.type === "attributes") record(change.target);
        for (const node of change.addedNodes) {
          record(node);
          if (node instanceof Element)
            node.querySelectorAll("*").forEach(record);
        }
      }
    }).observe(document, {
      subtree: true,
      childList: true,
      attributes: true,
      attributeFilter: ADDRESSES,
    });

    const realFetch = window.fetch;
    window.fetch = function (input, init) {
      log.push(
        typeof input === "string" ? input : (input.url ?? String(input)),
      );
      return realFetch.call(this, input, init);
    };
    const realOpen = XMLHttpRequest.prototype.open;
    XMLHttpRequest.prototype.open = function (method, url, ...rest) {
      log.push(String(url));
      return realOpen.call(this, method, url, ...rest);
    };
  });
}

/**
 * Every logged address that leaves the app's own origin (blob: and data:
 * addresses and in-page anchors stay in the page), with the stylesheets'
 * url()s and @imports read now.
 */
export function requestsLeavingTheApp(app) {
  return app.session.execute((origin) => {
    const local = (url) => {
      if (!url || /^(blob:|data:|#|about:blank$)/.test(url)) return true;
      try {
        return new URL(url, location.href).origin === origin;
      } catch {
        return false;
      }
    };
    const styleUrls = [];
    const readRules = (rules, base) => {
      for (const rule of rules) {
        if (rule.href) styleUrls.push(new URL(rule.href, base).href);
        if (rule.styleSheet)
          readRules(rule.styleSheet.cssRules, rule.styleSheet.href ?? base);
        if (rule.cssRules) readRules(rule.cssRules, base);
        for (const match of (rule.cssText ?? "").matchAll(
          /url\(\s*(['"]?)([^'")]+)\1\s*\)/g,
        )) {
          styleUrls.push(new URL(match[2], base).href);
        }
      }
    };
    for (const sheet of document.styleSheets)
      readRules(sheet.cssRules, sheet.href ?? location.href);
    const log = window.__requestLog ?? [];
    const all = [...log, ...styleUrls];
    return { total: all.length, outside: all.filter((url) => !local(url)) };
  }, UI_ORIGIN);
}
