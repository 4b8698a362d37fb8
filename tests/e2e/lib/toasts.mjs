// Toasts close themselves after a few seconds, and a loaded machine may look
// at the page less often than that: tests record every toast as it appears
// and wait for the record, never for the toast to be on screen.
import { waitFor } from './app.mjs'

/** The app-wide toast and the toasts of single components alike. */
export const TOAST = '.toast'

/**
 * Records every toast matching `css` that the page shows or changes from now
 * on (a new recording replaces the last one), so that one that came and went
 * between two looks is still seen.
 */
export async function recordToasts(app, css = TOAST) {
  await app.session.execute((selector) => {
    window.__veskToastObserver?.disconnect()
    const seen = (window.__veskToasts = [])
    const element = (node) => (node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement)
    // A change inside a toast, or a toast put in; not a toast that merely
    // sits in a changed part of the page.
    const inside = (node) => element(node)?.closest(selector)
    const added = (node) => inside(node) ?? element(node)?.querySelector(selector)
    window.__veskToastObserver = new MutationObserver((records) => {
      for (const record of records) {
        for (const toast of [inside(record.target), ...[...record.addedNodes].map(added)]) {
          const text = toast?.textContent.trim()
          if (text && seen.at(-1) !== text) seen.push(text)
        }
      }
    })
    window.__veskToastObserver.observe(document.body, {
      childList: true,
      subtree: true,
      characterData: true,
    })
  }, css)
}

/** The texts of the toasts shown since `recordToasts`, oldest first. */
export function recordedToasts(app) {
  return app.session.execute(() => window.__veskToasts ?? [])
}

/**
 * Waits until a toast recorded since `recordToasts` says `expected` (a text,
 * or a pattern it matches) and returns its text.
 */
export async function waitForToast(app, expected, message = `the toast ${expected}`) {
  const fits = (text) => (expected instanceof RegExp ? expected.test(text) : text === expected)
  try {
    return await waitFor(async () => (await recordedToasts(app)).find(fits), {
      message,
    })
  } catch (error) {
    const seen = await recordedToasts(app).catch(() => [])
    throw new Error(`${error.message}; toasts seen: ${JSON.stringify(seen)}`)
  }
}

/**
 * Waits until no toast is on screen: a lasting state, so a toast with the
 * same text as the last one is seen as new when it comes.
 */
export function waitForNoToast(app, css = TOAST) {
  return waitFor(() => app.session.execute((selector) => !document.querySelector(selector), css), {
    message: 'the toast to close',
  })
}
