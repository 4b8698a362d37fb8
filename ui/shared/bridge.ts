// Page side of the command bridge. The host installs a frozen `veskBridge`
// object before any page script runs; outside the app (unit tests, a plain
// browser) it is missing and every call rejects.

export type CommandArgs = Record<string, unknown>

export interface VeskBridge {
  invoke(cmd: string, args?: CommandArgs, options?: unknown): Promise<unknown>
}

declare global {
  interface Window {
    veskBridge?: VeskBridge
  }
}

export function invoke(cmd: string, args: CommandArgs = {}, options?: unknown): Promise<unknown> {
  const bridge = window.veskBridge
  if (!bridge) return Promise.reject(new Error('command bridge unavailable'))
  return bridge.invoke(cmd, args, options)
}
