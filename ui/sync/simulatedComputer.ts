// A computer for sync tests: its documents, trash and sync state in memory,
// its own (possibly wrong) wall clock, and one sync target shared with others.

import { EMPTY_TRASH, moveToTrash, placeOf, type Trash } from '../trash/trash'
import type { Application } from './apply'
import type { LocalLists } from './changes'
import type { MemoryTarget } from './memoryTransport'
import { syncRound, type Consent, type RoundResult } from './syncRound'
import { freshSyncState, type SyncState, type SyncedDocument } from './syncState'

type Row = Record<string, unknown> & { id: string | number }

export class SimulatedComputer {
  lists: Record<SyncedDocument, Row[]> = { todoList: [], notes: [], plans: [] }
  trash: Trash = EMPTY_TRASH
  state: SyncState
  backups = 0
  failBackup = false
  failApply = false
  unreadable = false
  /** Runs while a round waits on its backup: the user saving an edit meanwhile. */
  duringBackup: (() => void) | null = null
  /** Added to the shared test time: a clock that is wrong by this much. */
  skewMs = 0
  /**
   * Set, rounds run their long stretches in slices, on a clock that moves
   * 1 ms each time it is read, and call this between them.
   */
  pause: (() => Promise<void>) | null = null
  private sliceMs = 0

  constructor(
    name: string,
    private readonly target: MemoryTarget,
    private readonly time: { now: number },
  ) {
    this.state = { ...freshSyncState(`dev${name}`), deviceName: name, enabled: true }
  }

  now(): number {
    return this.time.now + this.skewMs
  }

  round(consent: Consent = { setUpFresh: true, join: true }): Promise<RoundResult> {
    return syncRound(
      {
        transport: this.target.transport(),
        local: {
          // A new holder at each read, as the page's store gives.
          lists: () => (this.unreadable ? null : ({ ...this.lists } as LocalLists)),
          trash: () => this.trash,
          apply: async (application: Application) => {
            if (this.failApply) return false
            if (application.trash) this.trash = application.trash
            for (const [doc, list] of Object.entries(application.lists)) {
              this.lists[doc as SyncedDocument] = list as Row[]
            }
            return true
          },
          backUp: async () => {
            await Promise.resolve()
            this.duringBackup?.()
            if (this.failBackup) throw new Error('disk full')
            this.backups += 1
          },
        },
        loadState: () => this.state,
        saveState: async (state) => {
          this.state = state
          return true
        },
        now: () => this.now(),
        random: Math.random,
        ...(this.pause ? { pause: this.pause, elapsed: () => (this.sliceMs += 1) } : {}),
      },
      consent,
    )
  }

  add(doc: SyncedDocument, record: Row): void {
    this.lists[doc] = [...this.lists[doc], record]
  }

  edit(doc: SyncedDocument, id: string | number, patch: Record<string, unknown>): void {
    this.lists[doc] = this.lists[doc].map((row) => (row.id === id ? { ...row, ...patch } : row))
  }

  /** Deletes as the pages do: into the trash. */
  remove(doc: SyncedDocument, id: string | number): void {
    const index = this.lists[doc].findIndex((row) => row.id === id)
    const record = this.lists[doc][index]
    this.trash = moveToTrash(
      this.trash,
      { document: doc, record, ...placeOf(this.lists[doc], index) },
      this.now(),
    ).trash
    this.lists[doc] = this.lists[doc].filter((row) => row.id !== id)
  }

  find(doc: SyncedDocument, id: string | number): Row | undefined {
    return this.lists[doc].find((row) => row.id === id)
  }
}

export function note(id: string, title: string, content: string, at = 1): Row {
  return { id, createdAt: at, updatedAt: at, title, content, tags: [] }
}

export function card(
  id: string,
  title: string,
  tasks: { id: string; content: string }[] = [],
): Row {
  return {
    id,
    title,
    datetime: '2026-12-20T09:00',
    type: 'normal',
    tasks: tasks.map((task) => ({ ...task, completed: false })),
    icon: '📌',
    bgColor: '#ffffff',
  }
}

export function plan(id: number, name: string, items: { id: number; name: string }[] = []): Row {
  return {
    id,
    createTime: 1,
    name,
    items: items.map((item) => ({ ...item, completed: 0, createTime: 1 })),
    completed: 0,
  }
}
