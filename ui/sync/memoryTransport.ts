// A sync target in memory that several simulated computers share, for tests:
// it behaves as the host's transport does (folders made as needed, create-only
// and conditional writes, missing folders listed as not-found), and can be
// told to fail a given operation.

import { SyncError, type SyncEntry, type SyncTransport } from './transport'

export type Operation = 'list' | 'read' | 'write' | 'remove'

export class MemoryTarget {
  readonly files = new Map<string, { text: string; etag: string }>()
  private nextEtag = 1
  /** Return an error to make that operation fail. */
  failWith: ((operation: Operation, name: string) => SyncError | null) | null = null
  /** Every write, in order, for tests that look at what travelled. */
  readonly written: { name: string; bytes: number }[] = []

  transport(): SyncTransport {
    return {
      list: async (dir) => {
        this.check('list', dir)
        const prefix = dir === '' ? '' : `${dir}/`
        const entries = new Map<string, SyncEntry>()
        for (const [name, file] of this.files) {
          if (!name.startsWith(prefix)) continue
          const rest = name.slice(prefix.length)
          const slash = rest.indexOf('/')
          if (slash < 0) {
            entries.set(rest, { name: rest, dir: false, size: file.text.length, etag: file.etag })
          } else {
            const sub = rest.slice(0, slash)
            entries.set(sub, { name: sub, dir: true, size: 0, etag: '' })
          }
        }
        if (entries.size === 0 && dir !== '') throw new SyncError('not-found', dir)
        return [...entries.values()]
      },
      read: async (name) => {
        this.check('read', name)
        const file = this.files.get(name)
        if (!file) throw new SyncError('not-found', name)
        return { ...file }
      },
      write: async (name, text, options = {}) => {
        this.check('write', name)
        const file = this.files.get(name)
        if (options.create && file) throw new SyncError('exists', name)
        if (options.ifMatch !== undefined && file?.etag !== options.ifMatch) {
          throw new SyncError('changed', name)
        }
        const etag = `"${this.nextEtag++}"`
        this.files.set(name, { text, etag })
        this.written.push({ name, bytes: new TextEncoder().encode(text).length })
        return { etag }
      },
      remove: async (name, options = {}) => {
        this.check('remove', name)
        const file = this.files.get(name)
        if (file && options.ifMatch !== undefined && file.etag !== options.ifMatch) {
          throw new SyncError('changed', name)
        }
        this.files.delete(name)
      },
    }
  }

  private check(operation: Operation, name: string): void {
    const error = this.failWith?.(operation, name)
    if (error) throw error
  }
}
