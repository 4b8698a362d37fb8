// The app's sync: the round on the real store, backups and host transport,
// run by the schedule. Its status is reactive for the settings group.

import { shallowRef } from 'vue'
import { autoBackup } from '../backups/backups'
import { invoke } from '../shared/bridge'
import { AppStore } from '../store/AppStore'
import { documents } from '../store/documents'
import type { Note } from '../store/types'
import { onStoredWrite, storageKind } from '../store/storage'
import { readTrash } from '../trash/trashService'
import type { Application } from './apply'
import type { LocalLists } from './changes'
import { readLocalLists } from './localLists'
import { hostTransport, setHostTarget } from './hostTransport'
import { syncRound, type Consent, type RoundResult, type SyncLocal } from './syncRound'
import { SyncSchedule } from './syncSchedule'
import { randomUnit, readSyncState, saveSyncState } from './syncStateStore'
import { SYNCED_DOCUMENTS, forTarget, type SyncState, type SyncTarget } from './syncState'
import { syncErrorFrom, syncErrorMessage } from './transport'

export interface SyncStatus {
  running: boolean
  /** The last round's outcome; null before any. */
  last: RoundResult | null
}

export const syncStatus = shallowRef<SyncStatus>({ running: false, last: null })

let applying = false

const local: SyncLocal = {
  lists: readLocalLists,
  trash: readTrash,
  async apply(application: Application) {
    applying = true
    try {
      // Every document is taken in before the first wait: the round has just
      // seen the lists unchanged, so no edit can land between and be lost.
      // The trash first: a crash between the writes then leaves a record in both, never in neither.
      const saves: Promise<boolean>[] = []
      if (application.trash) saves.push(documents.trash.save(application.trash))
      for (const [doc, list] of Object.entries(application.lists)) {
        if (doc === 'notes') {
          // Through the page's store, which holds the notes it shows and saves.
          saves.push(AppStore.takeSyncedNotes(list as Note[]))
          continue
        }
        const document = documents[doc as keyof LocalLists] as typeof documents.todoList
        saves.push(document.save(list))
      }
      return (await Promise.all(saves)).every(Boolean)
    } finally {
      applying = false
    }
  },
  async backUp() {
    await autoBackup.backUp()
  },
}

let consent: Consent = {}

/** The target the host was told this run: it knows none after a start, until told. */
let hostTarget: string | null = null

async function tellHost(target: SyncTarget): Promise<void> {
  const wanted = JSON.stringify(target)
  if (wanted === hostTarget) return
  await setHostTarget(invoke, target)
  hostTarget = wanted
}

async function round(): Promise<RoundResult> {
  syncStatus.value = { ...syncStatus.value, running: true }
  try {
    // Also when sync was switched on after the start, or the folder could not be used then.
    try {
      await tellHost(readSyncState().target)
    } catch (error) {
      const failure = syncErrorFrom(error)
      return { kind: 'failed', message: syncErrorMessage(failure), error: failure }
    }
    const result = await syncRound(
      {
        transport: hostTransport(invoke),
        local,
        loadState: readSyncState,
        saveState: saveSyncState,
        now: () => Date.now(),
        random: randomUnit,
        pause: () => new Promise((resolve) => setTimeout(resolve, 0)),
      },
      consent,
    )
    // An answer holds for the round it was given to.
    if (result.kind !== 'ask') consent = {}
    return result
  } finally {
    syncStatus.value = { ...syncStatus.value, running: false }
  }
}

export const syncSchedule = new SyncSchedule({
  round,
  setTimer: (run, ms) => setTimeout(run, ms),
  clearTimer: (timer) => clearTimeout(timer),
  onResult: (result) => {
    syncStatus.value = { ...syncStatus.value, last: result }
  },
})

const canSync = (state: SyncState) => state.enabled && state.target.kind !== 'none'

/** At start: tells the host the target and starts the schedule when sync is on. */
export async function startSync(): Promise<void> {
  if (storageKind() !== 'host') return
  onStoredWrite((key) => {
    if (!applying && (SYNCED_DOCUMENTS as readonly string[]).includes(key)) syncSchedule.changed()
  })
  // The first round tells the host the target.
  if (canSync(readSyncState())) syncSchedule.start()
}

/** " 立即同步 ", or the answer to a question of the last round. */
export function syncNow(answer: Consent = {}): Promise<void> {
  consent = { ...consent, ...answer }
  return syncSchedule.now()
}

/** Another target, or sync switched on or off: what this computer knows of the old target goes. */
export async function configureSync(change: {
  target?: SyncTarget
  enabled?: boolean
  deviceName?: string
}): Promise<void> {
  const before = readSyncState()
  let state: SyncState = { ...before }
  if (change.deviceName !== undefined && change.deviceName.trim() !== '') {
    state.deviceName = change.deviceName.trim()
  }
  if (change.target && JSON.stringify(change.target) !== JSON.stringify(before.target)) {
    state = forTarget(state, change.target)
    // Told at once, so an unusable folder is said before anything is saved.
    await tellHost(change.target)
  }
  if (change.enabled !== undefined) state.enabled = change.enabled
  await saveSyncState(state)
  consent = {}
  if (canSync(state)) await syncSchedule.now()
  else syncSchedule.stop()
}
