// The desktop portal's session monitor or logind, played on the test session
// bus by tests/e2e/tools/session_end_services.py. The app finds the logind
// stand-in through `systemBusEnv`, which points its system bus at the test bus.
import { spawn } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { waitFor } from "./app.mjs";

const tool = join(
  dirname(fileURLToPath(import.meta.url)),
  "../tools/session_end_services.py",
);

/** The environment that makes the app take the test session bus for its system bus. */
export const systemBusEnv = () => ({
  DBUS_SYSTEM_BUS_ADDRESS: process.env.DBUS_SESSION_BUS_ADDRESS,
});

/**
 * Starts the stand-in for `role` ('portal' or 'logind') and returns once it
 * owns its name; logind reports the text of `watchedFile` when its lock is released. `of(kind)` lists the events seen so far; `send(line)` runs a
 * command and waits until its signal is sent.
 */
export async function startSessionEndServices(role, watchedFile) {
  const args = watchedFile ? [tool, role, watchedFile] : [tool, role];
  const child = spawn("/usr/bin/python3", args, {
    stdio: ["pipe", "pipe", "pipe"],
  });
  const events = [];
  let buffer = "";
  let stderr = "";
  child.stdout.on("data", (data) => {
    buffer += data;
    for (let end = buffer.indexOf("\n"); end >= 0; end = buffer.indexOf("\n")) {
      events.push(JSON.parse(buffer.slice(0, end)));
      buffer = buffer.slice(end + 1);
    }
  });
  child.stderr.on("data", (data) => (stderr += data));
  const exited = new Promise((res) => child.on("exit", res));
  await waitFor(
    () => {
      if (child.exitCode !== null)
        throw new Error(`the ${role} stand-in ended: ${stderr}`);
      const error = events.find((e) => e.event === "error");
      if (error) throw new Error(error.message);
      return events.some((e) => e.event === "ready");
    },
    { message: `the ${role} stand-in` },
  );
  const of = (kind) => events.filter((e) => e.event === kind);
  return {
    of,
    async send(line) {
      const before = of("done").length;
      child.stdin.write(`${line}\n`);
      await waitFor(() => of("done").length > before, {
        message: `the ${role} to run ${line}`,
      });
    },
    async stop() {
      child.stdin.end();
      await exited;
    },
  };
}
