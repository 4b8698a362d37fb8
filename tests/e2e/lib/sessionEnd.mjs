// The desktop portal's session monitor or logind, played on the test session
// bus by tests/e2e/tools/session_end_services.py. The app finds the logind
// stand-in through `systemBusEnv`, which points its system bus at the test bus.
import { startStandIn } from "./standIn.mjs";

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
  const services = await startStandIn(
    "session_end_services.py",
    watchedFile ? [role, watchedFile] : [role],
    `the ${role} stand-in`,
  );
  return {
    of: services.of,
    async send(line) {
      await services.send(line);
    },
    stop: services.stop,
  };
}
