// Reminders raised together and recurring cards' ticks, in the real window
// with a notification service of our own on the test session bus: two cards
// due at the same second give two popups in turn and two notifications, and
// closing a popup withdraws its own notification; a daily card whose tasks
// were ticked yesterday reminds today.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { launchApp, waitFor } from "./lib/app.mjs";
import { startDesktopServices } from "./lib/desktop.mjs";
import {
  agendaTitles,
  createCard,
  dueAhead,
  popupShown,
  pressPopupButton,
  reopenDashboard,
  reopenTodo,
  seed,
  setPageDate,
  stopApp,
  storedTodos,
} from "./lib/todo.mjs";

const card = (id, title, datetime, extra = {}) => ({
  id,
  title,
  datetime,
  type: "normal",
  tasks: [],
  icon: "⭐",
  bgColor: "#FFD6E7",
  ...extra,
});

describe("reminders raised together and per occurrence", () => {
  let services;
  before(async () => {
    services = await startDesktopServices();
  });
  after(() => services?.stop());

  test("two cards due at the same second: two popups in turn, two notifications, each withdrawn with its popup", async () => {
    const app = await launchApp();
    try {
      const { session } = app;
      const due = await dueAhead(session, 180_000);
      const notified = services.of("notify").length;
      const closed = services.of("close").length;
      await seed(app, {
        systemSettings: JSON.stringify({
          reminderTimes: [{ time: 300, enabled: true }],
        }),
        todoList: JSON.stringify([
          card("1700000000001", "开会", due.stored),
          card("1700000000002", "交报告", due.stored),
        ]),
      });
      const posted = await waitFor(
        () => {
          const list = services.of("notify").slice(notified);
          return list.length >= 2 ? list : null;
        },
        { timeout: 60_000, message: "two notifications" },
      );
      assert.deepEqual(posted.map((n) => n.body.split("\n")[0]).sort(), [
        "交报告",
        "开会",
      ]);
      assert.notEqual(posted[0].id, posted[1].id);

      const first = await waitFor(() => popupShown(session), {
        message: "the first popup",
      });
      const waiting = await session.execute(
        () =>
          document.querySelector(".reminder-modal__waiting")?.textContent ??
          null,
      );
      assert.equal(waiting, "还有1条提醒");
      const firstId = posted.find((n) => n.body.startsWith(first.title)).id;

      // Closing the first brings the second and withdraws only the first's notification.
      await (await session.find(".reminder-modal__ok")).click();
      const second = await waitFor(
        async () => {
          const shown = await popupShown(session);
          return shown && shown.title !== first.title ? shown : null;
        },
        { message: "the second popup" },
      );
      assert.deepEqual([first.title, second.title].sort(), ["交报告", "开会"]);
      await waitFor(() => services.of("close").length > closed, {
        message: "the withdrawal",
      });
      assert.deepEqual(
        services
          .of("close")
          .slice(closed)
          .map((c) => c.id),
        [firstId],
      );

      await pressPopupButton(session, ".reminder-modal__ok");
      await waitFor(() => services.of("close").length > closed + 1, {
        message: "the second withdrawal",
      });
      assert.deepEqual(
        services
          .of("close")
          .slice(closed)
          .map((c) => c.id)
          .sort(),
        posted.map((n) => n.id).sort(),
      );
    } finally {
      await stopApp(app);
    }
  });

  test("a daily card ticked yesterday reminds today and shows its tasks unticked", async () => {
    const app = await launchApp();
    try {
      const { session } = app;
      await seed(app, {
        systemSettings: JSON.stringify({
          reminderTimes: [{ time: 300, enabled: true }],
          muteFinishedTodos: true,
        }),
      });
      // Yesterday evening on the page's clock, long after 09:00: the card is
      // made and its task ticked in the window.
      await setPageDate(session, [2025, 4, 29], [18, 0, 0]);
      await reopenTodo(session);
      await createCard(app, {
        title: "吃药",
        type: "day",
        when: { time: "09:00" },
      });
      const box = '.todo-card input[type="checkbox"]';
      await (await session.find(box)).click();
      const [ticked] = await waitFor(
        async () => {
          const cards = await storedTodos(app);
          return cards[0]?.tasks.every((task) => task.completed) ? cards : null;
        },
        { message: "the task ticked and stored" },
      );
      assert.equal(ticked.occurrenceDate, "2025-04-29");
      assert.equal(await popupShown(session), null, "nothing raised yesterday");

      // The next morning, 2.5 minutes before 09:00: the five-minute reminder
      // is raised at once, and the task shows unticked.
      await setPageDate(session, [2025, 4, 30], [8, 57, 30]);
      const shown = await waitFor(() => popupShown(session), {
        timeout: 60_000,
        message: "today's reminder",
      });
      assert.equal(shown.title, "吃药");
      await pressPopupButton(session, ".reminder-modal__ok");
      await reopenTodo(session);
      assert.equal(
        await session.execute(
          (css) => document.querySelector(css)?.checked,
          box,
        ),
        false,
      );
    } finally {
      await stopApp(app);
    }
  });
});

describe("recurrence on the agenda", () => {
  test("a workdays card is on the agenda on a Monday and not on a Saturday", async () => {
    const app = await launchApp();
    try {
      const { session } = app;
      await seed(
        app,
        {
          todoList: JSON.stringify([
            card("1700000000004", "上班打卡", "09:00:00", {
              type: "week",
              dayOfWeek: 1,
              weekdays: [1, 2, 3, 4, 5],
              tasks: [{ id: "t1", content: "打卡", completed: false }],
            }),
          ]),
        },
        "vesk://localhost/",
        ".dashboard",
      );
      // 28 April 2025 is a Monday, 3 May 2025 a Saturday.
      await setPageDate(session, [2025, 4, 28]);
      await reopenDashboard(session);
      assert.deepEqual(await agendaTitles(session), ["上班打卡"]);
      await setPageDate(session, [2025, 5, 3]);
      await reopenDashboard(session);
      assert.deepEqual(await agendaTitles(session), []);
      assert.equal(
        await session.execute(
          () => document.querySelector(".today__empty-text")?.textContent,
        ),
        "今天暂无待办事项",
      );
    } finally {
      await stopApp(app);
    }
  });
});
