// The file transport of one sync target, as the host offers it: list, read,
// write and delete files by name. It knows nothing of what the files mean.

export type SyncErrorCode =
  | 'no-target'
  | 'bad-name'
  | 'not-found'
  | 'exists'
  | 'changed'
  | 'offline'
  | 'auth'
  | 'refused'
  | 'full'
  | 'busy'
  | 'format'
  | 'io'

const CODES: readonly SyncErrorCode[] = [
  'no-target',
  'bad-name',
  'not-found',
  'exists',
  'changed',
  'offline',
  'auth',
  'refused',
  'full',
  'busy',
  'format',
  'io',
]

export class SyncError extends Error {
  constructor(
    readonly code: SyncErrorCode,
    detail = '',
    /** For `busy`: how long the server asked us to wait. */
    readonly retryAfterMs: number | null = null,
  ) {
    super(detail === '' ? code : `${code}: ${detail}`)
    this.name = 'SyncError'
  }
}

/** Reads "<code>: <detail>" as the host rejects with; anything else is `io`. */
export function syncErrorFrom(error: unknown): SyncError {
  if (error instanceof SyncError) return error
  const text = error instanceof Error ? error.message : String(error)
  const split = text.indexOf(':')
  const head = (split < 0 ? text : text.slice(0, split)).trim()
  const detail = split < 0 ? '' : text.slice(split + 1).trim()
  const code = CODES.find((known) => known === head)
  if (!code) return new SyncError('io', text)
  const retry = /retryAfterMs=(\d+)/.exec(detail)
  return new SyncError(code, detail, retry ? Number(retry[1]) : null)
}

/** What the user reads for each failure. */
export const SYNC_ERROR_MESSAGES: Readonly<Record<SyncErrorCode, string>> = {
  'no-target': '尚未选择同步位置。',
  'bad-name': '同步文件的名称无效，已跳过。',
  'not-found': '同步位置中缺少所需的文件。',
  exists: '同步位置中的文件已被其他电脑写入，请稍后再试。',
  changed: '同步位置中的文件刚被修改，请稍后再试。',
  offline: '无法连接到同步位置（网络不通或服务器没有响应），将稍后重试。',
  auth: '用户名或密码错误，请在同步设置中重新输入。',
  refused: '服务器拒绝了访问，请检查该账户对此文件夹的权限。',
  full: '同步位置的空间已满，请清理空间后再试。',
  busy: '服务器正忙，将稍后重试。',
  format: '同步位置不可用（文件夹可能已被移动或删除）。',
  io: '同步时读写文件出错，将稍后重试。',
}

export function syncErrorMessage(error: unknown): string {
  return SYNC_ERROR_MESSAGES[syncErrorFrom(error).code]
}

export interface SyncEntry {
  name: string
  dir: boolean
  size: number
  etag: string
}

export interface SyncTransport {
  /** Entries directly inside `dir` ("" is the top); rejects `not-found` for a missing folder. */
  list(dir: string): Promise<SyncEntry[]>
  read(name: string): Promise<{ text: string; etag: string }>
  /** `create`: fails with `exists` when the file is there; `ifMatch`: fails with `changed` when it differs. */
  write(
    name: string,
    text: string,
    options?: { ifMatch?: string; create?: boolean },
  ): Promise<{ etag: string }>
  /** Deleting a missing file is fine. */
  remove(name: string, options?: { ifMatch?: string }): Promise<void>
}
