// Helpers for the todo page in the real window: seeding storage, driving the
// create dialog and the cards, and watching what the page writes and plays.
import { spawn } from 'node:child_process'
import { writeFileSync } from 'node:fs'
import { setTimeout as sleep } from 'node:timers/promises'
import { waitFor, windowOf, writeDocuments } from './app.mjs'

export const TODO_URL = 'vesk://localhost/todo'

// WebDriver key codes.
export const KEY = {
  enter: '\uE007',
  backspace: '\uE003',
  control: '\uE009',
  escape: '\uE00C',
}

export const ICON_PALETTE = ['⭐', '🔔', '📌', '📝', '📅', '📊', '📈', '📚', '💼', '🎯', '🛠️', '🔧']
export const COLOR_PALETTE = [
  '#FFD6E7',
  '#FFADAD',
  '#FFC2A9',
  '#FFE9AA',
  '#D4F7BE',
  '#B5EAD7',
  '#C7CEEA',
  '#E2F0CB',
  '#FFDAC1',
  '#E0BBE4',
  '#FADDE1',
  '#FEF9A7',
]

/** The parsed `todoList`, or null when the key is absent. */
export async function storedTodos(app) {
  return JSON.parse((await app.storage('todoList')) ?? 'null')
}

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf'

/**
 * Loads `url` and waits until the router shows it and `css` is drawn.
 *
 * A new load within the first two seconds or so of a document (while the
 * web process is still setting up its media pipeline for the preloaded
 * sound) can stall WebKitWebDriver's navigation for its whole page-load
 * timeout, so the current document is given that long first.
 */
export async function open(app, url = TODO_URL, css = '.todo-page') {
  await waitFor(() => app.session.execute(() => performance.now() > 2000), {
    message: 'the current document to settle',
  })
  await app.session.navigate(url)
  await app.ready()
  const path = new URL(url).pathname
  await waitFor(
    () =>
      app.session.execute(
        (p, selector) => location.pathname === p && document.querySelector(selector) !== null,
        path,
        css,
      ),
    { message: `${url} to show ${css}` },
  )
}

/**
 * Replaces every stored document with `entries` (key → text) and reloads
 * `url`, so the store and the page load them as at start-up. The current
 * document's reminder checker works on the cards it holds in memory, so it
 * raises nothing for the seeded cards meanwhile.
 */
export async function seed(app, entries, url = TODO_URL, css = '.todo-page') {
  writeDocuments(app.home, entries, { replace: true })
  await open(app, url, css)
}

/** Ends the app and removes its home once all its processes have ended. */
export async function stopApp(app) {
  await app?.stop()
}

/** A real double click in the middle of an element (pointer actions). */
export async function doubleClick(session, element) {
  // Pointer actions do not bring the element into view as a click does, and
  // they aim at a point: wait until transitions have stopped moving it. The
  // driver reads the point against the top of the document, so the document
  // itself is kept unscrolled.
  const spot = await session.executeAsync(
    async (el) => {
      el.scrollIntoView({ block: 'nearest' })
      window.scrollTo(0, 0)
      const centre = () => {
        const box = el.getBoundingClientRect()
        return {
          x: Math.round(box.left + box.width / 2),
          y: Math.round(box.top + box.height / 2),
        }
      }
      const frame = () => new Promise((res) => setTimeout(() => requestAnimationFrame(res), 50))
      let last = centre()
      // Only bounds a hang: a loaded machine draws few frames a second.
      const end = Date.now() + 60000
      while (Date.now() < end) {
        await frame()
        const now = centre()
        if (now.x === last.x && now.y === last.y) return now
        last = now
      }
      throw new Error('the element keeps moving')
    },
    { [ELEMENT]: element.id },
  )
  if (!spot.ok) throw new Error(spot.error)
  const { x, y } = spot.value
  const click = [
    { type: 'pointerDown', button: 0 },
    { type: 'pointerUp', button: 0 },
  ]
  await session.cmd('POST', '/actions', {
    actions: [
      {
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [{ type: 'pointerMove', origin: 'viewport', x, y }, ...click, ...click],
      },
    ],
  })
  await session.cmd('DELETE', '/actions')
}

/** Saves a screenshot once the last change has been painted, to look at. */
export async function screenshot(session, path) {
  await session.executeAsync(
    () => new Promise((res) => requestAnimationFrame(() => requestAnimationFrame(res))),
  )
  await sleep(300)
  writeFileSync(path, Buffer.from(await session.screenshot(), 'base64'))
}

/** Sets a date, time, number or select field the way a picker would. */
export async function setField(session, css, value) {
  await session.execute(
    (selector, v) => {
      const field = document.querySelector(selector)
      if (!field) throw new Error(`no field ${selector}`)
      field.value = v
      field.dispatchEvent(new Event('input', { bubbles: true }))
      field.dispatchEvent(new Event('change', { bubbles: true }))
    },
    css,
    value,
  )
}

/** The text content of the first element matching `css`, trimmed. */
export async function textOf(session, css) {
  const text = await session.execute(
    (selector) => document.querySelector(selector)?.textContent ?? null,
    css,
  )
  if (text === null) throw new Error(`no element ${css}`)
  return text.trim()
}

/** Texts of all elements matching `css`, trimmed, in document order. */
export function textsOf(session, css) {
  return session.execute(
    (selector) => [...document.querySelectorAll(selector)].map((el) => el.textContent.trim()),
    css,
  )
}

/** Clicks the first element matching `css` whose trimmed text is `text`. */
export async function clickText(session, css, text) {
  const index = (await textsOf(session, css)).indexOf(text)
  if (index < 0) throw new Error(`no ${css} with text ${text}`)
  return (await session.findAll(css))[index].click()
}

/** The card tile of the card with that id. */
export const cardCss = (id) => `.todo-card[data-id="${id}"]`

/**
 * Creates a card through the page's dialog: types the title and the task
 * texts with real keys, picks the type and sets the date fields.
 * `when` holds the field values by type: { datetime } for "normal" (as
 * YYYY-MM-DDTHH:MM:SS), { time } for "day", { weekday or weekdays, time } for
 * "week", { day or lastDay, time } for "month", { month, day, time } for
 * "year"; { interval, start, end } for any recurring type. `tasks` are typed into the rows from the
 * second on when the first was mirrored from the title (pass `firstTask`
 * to type into the first row too).
 */
export async function createCard(
  app,
  { title, type = 'normal', when = {}, tasks = [], firstTask },
) {
  const { session } = app
  await (await session.find('.todo-list__add')).click()
  await session.find('.todo-dialog__panel')
  await (await session.find('#todo-dialog-title')).type(title)
  if (type !== 'normal') {
    await (await session.find(`#todo-dialog-type option[value="${type}"]`)).click()
    await waitFor(
      () => session.execute((t) => document.querySelector('#todo-dialog-type').value === t, type),
      { message: `type ${type} chosen` },
    )
  }
  if (type === 'normal' && when.datetime !== undefined) {
    await setField(session, '.todo-dialog__datetime-input', when.datetime)
  }
  if (type === 'day' && when.time !== undefined) {
    await setField(session, '#todo-dialog-when', when.time)
  }
  if (type === 'week' && (when.weekday !== undefined || when.weekdays !== undefined)) {
    await pickWeekdays(session, when.weekdays ?? [when.weekday])
  }
  if (type === 'year' && when.month !== undefined) {
    await setField(session, '.todo-dialog__month-select', String(when.month))
  }
  if ((type === 'month' || type === 'year') && when.day !== undefined) {
    await setField(session, '.todo-dialog__day-input', String(when.day))
  }
  if (type === 'month' && when.lastDay) {
    await (await session.find('.todo-dialog__last-day')).click()
  }
  if (type !== 'normal' && type !== 'day' && when.time !== undefined) {
    await setField(session, '.todo-dialog__recurrence .todo-dialog__time-input', when.time)
  }
  if (when.interval !== undefined) {
    await setField(session, '#todo-dialog-interval', String(when.interval))
  }
  if (when.start !== undefined) await setField(session, '#todo-dialog-start', when.start)
  if (when.end !== undefined) await setField(session, '#todo-dialog-end', when.end)
  if (firstTask !== undefined) {
    const first = await session.find('.todo-dialog__task-input')
    await first.clear()
    await first.type(firstTask)
  }
  for (const task of tasks) {
    await clickText(session, '.todo-dialog__add-task', '添加任务')
    const inputs = await session.findAll('.todo-dialog__task-input')
    await inputs.at(-1).type(task)
  }
  await clickText(session, '.todo-dialog__confirm', '确认')
  await waitFor(async () => (await session.findAll('.todo-dialog__panel')).length === 0, {
    message: 'the dialog to close',
  })
}

/** Presses the dialog's weekday buttons so that exactly `days` (0 = Sunday …) are on. */
export async function pickWeekdays(session, days) {
  const pressed = await session.execute(() =>
    [...document.querySelectorAll('.todo-dialog__weekday[aria-pressed="true"]')].map((b) =>
      Number(b.dataset.weekday),
    ),
  )
  for (let day = 0; day < 7; day += 1) {
    if (pressed.includes(day) !== days.includes(day)) {
      await (await session.find(`.todo-dialog__weekday[data-weekday="${day}"]`)).click()
    }
  }
  await waitFor(
    () =>
      session.execute(
        (want) =>
          [...document.querySelectorAll('.todo-dialog__weekday[aria-pressed="true"]')]
            .map((b) => Number(b.dataset.weekday))
            .sort()
            .join() === want,
        [...days].sort().join(),
      ),
    { message: `weekdays ${days} picked` },
  )
}

/**
 * Moves the page's clock to a local date (month 1–12) and time of day (noon
 * unless given), keeping it running: what the page takes for now changes,
 * nothing waits. A reload gives the page the real clock back.
 */
export function setPageDate(session, [year, month, day], [hour, minute, second] = [12, 0, 0]) {
  return session.execute(
    (y, m, d, hh, mm, ss) => {
      const Real = window.__realDate ?? Date
      window.__realDate = Real
      const offset = new Real(y, m - 1, d, hh, mm, ss).getTime() - Real.now()
      class Shifted extends Real {
        constructor(...args) {
          if (args.length === 0) super(Real.now() + offset)
          else super(...args)
        }
        static now() {
          return Real.now() + offset
        }
      }
      window.Date = Shifted
    },
    year,
    month,
    day,
    hour,
    minute,
    second,
  )
}

/** Goes to the dashboard and back, so the todo page reads the day afresh. */
export async function reopenTodo(session) {
  await (await session.find('.top-navbar a[href="/"]')).click()
  await waitFor(() => session.execute(() => document.querySelector('.dashboard') !== null), {
    message: 'the dashboard',
  })
  await (await session.find('.top-navbar a[href="/todo"]')).click()
  await waitFor(() => session.execute(() => document.querySelector('.todo-page') !== null), {
    message: 'the todo page',
  })
}

/** Goes to the todo page and back, so the dashboard reads today's agenda afresh. */
export async function reopenDashboard(session) {
  await (await session.find('.top-navbar a[href="/todo"]')).click()
  await waitFor(() => session.execute(() => document.querySelector('.todo-page') !== null), {
    message: 'the todo page',
  })
  await (await session.find('.top-navbar a[href="/"]')).click()
  await waitFor(() => session.execute(() => document.querySelector('.dashboard') !== null), {
    message: 'the dashboard',
  })
}

/** The titles of the cards on the dashboard's agenda, in order. */
export const agendaTitles = (session) =>
  session.execute(() =>
    [...document.querySelectorAll('.today .todo-card__title')].map((e) => e.textContent.trim()),
  )

/**
 * Records every write of `todoList` in the page (window.__todoWrites), so a
 * test can count saves per keystroke.
 */
export function recordTodoWrites(session) {
  return session.execute(() => {
    window.__todoWrites = []
    const original = Storage.prototype.setItem
    Storage.prototype.setItem = function (key, value) {
      if (key === 'todoList') window.__todoWrites.push(String(value))
      return original.call(this, key, value)
    }
  })
}

export const todoWrites = (session) => session.execute(() => window.__todoWrites.slice())

/**
 * Watches, in the page, every start of playback (window.__plays: the element,
 * its source and the time) and the popup's appearances (window.__popups: the
 * time, the two lines, and whether the page was visible and focused).
 */
export function watchReminders(session) {
  return session.execute(() => {
    window.__plays = []
    window.__popups = []
    const play = HTMLMediaElement.prototype.play
    HTMLMediaElement.prototype.play = function (...args) {
      window.__plays.push({ element: this, src: this.src, at: Date.now() })
      return play.apply(this, args)
    }
    let shown = false
    const look = () => {
      const modal = document.querySelector('.reminder-modal')
      if (modal && !shown) {
        window.__popups.push({
          at: Date.now(),
          title: modal.querySelector('.reminder-modal__title')?.textContent,
          desc: modal.querySelector('.reminder-modal__desc')?.textContent,
          page: {
            visibility: document.visibilityState,
            focused: document.hasFocus(),
          },
        })
      }
      shown = Boolean(modal)
    }
    new MutationObserver(look).observe(document.body, {
      childList: true,
      subtree: true,
    })
    look()
  })
}

/** What `watchReminders` has seen, with the playing element's state now. */
export function reminderState(session) {
  return session.execute(() => {
    const audio = window.__plays.at(-1)?.element
    return {
      popups: window.__popups,
      plays: window.__plays.map(({ element, src, at }) => ({
        src,
        at,
        sameElement: element === window.__plays[0].element,
      })),
      audio: audio
        ? {
            currentTime: audio.currentTime,
            paused: audio.paused,
            error: audio.error?.code ?? null,
          }
        : null,
      modalShown: document.querySelector('.reminder-modal') !== null,
    }
  })
}

/**
 * Starts another top-level window (xclock) as large as the screen, so it
 * covers the app's window, and returns the process and its window id. Under Xvfb a new client is now and then refused the display
 * ("Can't open display"); such a start is tried again.
 */
export { startOtherWindow } from './app.mjs'

/**
 * A due instant `aheadMs` ahead on the page's clock, in whole seconds: its
 * instant, the dialog field's value and the stored form.
 */
export const dueAhead = (session, aheadMs) =>
  session.execute((ahead) => {
    const due = new Date(Date.now() + ahead)
    due.setMilliseconds(0)
    const p = (n) => String(n).padStart(2, '0')
    const date = `${due.getFullYear()}-${p(due.getMonth() + 1)}-${p(due.getDate())}`
    const time = `${p(due.getHours())}:${p(due.getMinutes())}:${p(due.getSeconds())}`
    return {
      ms: due.getTime(),
      field: `${date}T${time}`,
      stored: `${date} ${time}`,
    }
  }, aheadMs)

/**
 * Counts seconds in the page as window.__ticks with an interval of the
 * checker's own period, started after the checker's: both run on the page's
 * one event loop, so between two of these counts the checker has ticked.
 */
export function countTicks(session) {
  return session.execute(() => {
    clearInterval(window.__tickCounter)
    window.__ticks = 0
    window.__tickCounter = setInterval(() => (window.__ticks += 1), 1000)
  })
}

/** Waits until the checker has ticked at least `n` more times (needs `countTicks`). */
export async function afterTicks(session, n = 3) {
  const start = await session.execute(() => window.__ticks)
  // One count more than asked: the first may come just before the checker's tick.
  await waitFor(() => session.execute((s, k) => window.__ticks >= s + k + 1, start, n), {
    timeout: 60000,
    message: `${n} reminder ticks`,
  })
}

/** The popup's two lines while it is shown, else null. */
export const popupShown = (session) =>
  session.execute(() => {
    const modal = document.querySelector('.reminder-modal')
    return modal
      ? {
          title: modal.querySelector('.reminder-modal__title')?.textContent,
          desc: modal.querySelector('.reminder-modal__desc')?.textContent,
        }
      : null
  })

/**
 * Presses a button of the reminder popup (`.reminder-modal__ok`,
 * `.reminder-modal__snooze`) once its opening animation has ended (a click
 * during it can land beside the growing box), and waits for it to close.
 */
export async function pressPopupButton(session, css) {
  await waitFor(
    () =>
      session.execute(() => {
        const modal = document.querySelector('.reminder-modal')
        return (
          modal !== null &&
          modal.getAnimations({ subtree: true }).every((a) => a.playState !== 'running')
        )
      }),
    { message: 'the popup to settle' },
  )
  await (await session.find(css)).click()
  await waitFor(() => session.execute(() => !document.querySelector('.reminder-modal')), {
    message: 'the popup to close',
  })
}
