// One sync round: stamp this computer's changes, read what the other
// computers wrote since last time, merge, write this computer's new changes
// as one more log segment, then put the merged records into the documents.
//
// Nothing local is lost at any step: the target is only ever added to (each
// computer writes its own files), the documents change only after a backup
// and only once the round's own changes are on the target, and the cursors
// move only with a state saved after the documents. A round cut off anywhere
// is simply done again by the next one: merging the same changes twice gives
// the same items. The documents the round writes are built from the lists it
// read at its start; an edit saved while it waited on the target would be
// written over, so such a round writes nothing and starts again.

import type { Trash } from '../trash/trash'
import {
  allChanges,
  compareInSlices,
  detectLocalChangesInSlices,
  firstChangesInSlices,
  forgetOldDeletions,
  mergeChangesInSlices,
  unsentChangesInSlices,
  type ItemChange,
  type ItemTables,
  type LocalLists,
} from './changes'
import {
  countRecords,
  planApplicationInSlices,
  removalsNeedConsent,
  type Application,
} from './apply'
import {
  DEVICES_DIR,
  IDENTITY_FILE,
  SAFE_NAME,
  deviceDir,
  deviceFile,
  deviceText,
  identityText,
  logFile,
  newSyncId,
  readDevice,
  readIdentity,
  readSegment,
  readSegmentName,
  segmentText,
  snapshotFile,
  type SegmentName,
} from './format'
import { HybridClock } from './hlc'
import { slicer } from './slices'
import { SYNCED_DOCUMENTS, type PeerState, type SyncState } from './syncState'
import {
  SyncError,
  syncErrorFrom,
  syncErrorMessage,
  type SyncEntry,
  type SyncTransport,
} from './transport'

export interface SyncLocal {
  /**
   * Null while a document cannot be read: its records would look deleted.
   * Each list is replaced on a change, never changed in place, so a list
   * read again is the same object until the user changed it.
   */
  lists(): LocalLists | null
  /** Like the lists: the same object until it changed. */
  trash(): Trash
  /**
   * Writes the changed documents, the trash first. Takes them in memory
   * before it first yields, so nothing saved between a look at the lists and
   * this call can be written over. False when a write did not reach the disk.
   */
  apply(application: Application): Promise<boolean>
  /** A backup of the data as it is; rejects when none could be made. */
  backUp(): Promise<void>
}

export interface RoundDeps {
  transport: SyncTransport
  local: SyncLocal
  loadState(): SyncState
  saveState(state: SyncState): Promise<boolean>
  now(): number
  random?: () => number
  /**
   * Gives the page's thread back for a moment between slices of the round's
   * long stretches (comparing, stamping, merging, planning); without it, each
   * runs in one go.
   */
  pause?: () => Promise<void>
  /** Milliseconds that measure a slice; `performance.now` by default. */
  elapsed?: () => number
}

/** What the user agreed to in answer to an earlier round's question. */
export interface Consent {
  setUpFresh?: boolean
  join?: boolean
  removals?: boolean
}

export type Question =
  | { question: 'setUpFresh' }
  | { question: 'join'; syncId: string }
  | { question: 'removals'; removed: number; total: number }

export type RoundResult =
  | {
      kind: 'done'
      /** Items sent and received this round. */
      sent: number
      received: number
      /** Names of the computers whose changes arrived. */
      from: string[]
      application: Application | null
      /** Files skipped and other things the user should read. */
      notices: string[]
    }
  | ({ kind: 'ask' } & Question)
  | { kind: 'failed'; message: string; error: SyncError }
  /** The target cannot be used by this version; nothing was changed. */
  | { kind: 'refused'; message: string }

/** A snapshot is written after this many of a computer's own log segments. */
export const SNAPSHOT_EVERY = 20

export const NEWER_FORMAT_MESSAGE =
  '同步位置中的数据由较新版本的 Vesk备忘录 写入，本版本无法读取。请先升级本程序，在此之前不会同步。'
export const DAMAGED_IDENTITY_MESSAGE =
  '同步位置的标识文件（vesk-sync.json）已损坏，无法同步。本机数据没有改动。'
export const BACKUP_FAILED_MESSAGE = '同步前未能备份本机数据，本次没有应用其他电脑的更改。'
export const LOCAL_UNREADABLE_MESSAGE =
  '本机的待办、笔记或计划数据无法读取，暂不同步，以免误删其他电脑上的数据。'
export const APPLY_FAILED_MESSAGE = '其他电脑的更改未能全部保存到磁盘，下次同步时会再试。'
export const KEPT_EDITING_MESSAGE =
  '同步期间本机数据一直在改动，其他电脑的更改暂未应用，稍后同步时会再试。本机的更改都已保留。'

/** Rounds begun at once when the user saved an edit while one ran; then the schedule's next one. */
export const ATTEMPTS_WHILE_EDITING = 3

const skippedMessage = (name: string, file: string) =>
  `来自「${name}」的同步文件 ${file} 已损坏，已跳过；本机数据没有受影响。`
const newerFileMessage = (name: string) =>
  `来自「${name}」的更改由较新版本写入，本版本无法读取，已跳过。请升级本程序。`

async function listOrEmpty(transport: SyncTransport, dir: string): Promise<SyncEntry[]> {
  try {
    return await transport.list(dir)
  } catch (error) {
    if (syncErrorFrom(error).code === 'not-found') return []
    throw error
  }
}

function segmentsOf(entries: readonly SyncEntry[]): SegmentName[] {
  return entries
    .filter((entry) => !entry.dir)
    .map((entry) => readSegmentName(entry.name))
    .filter((segment): segment is SegmentName => segment !== null)
}

interface PeerRead {
  peer: PeerState
  received: number
  notices: string[]
}

/** Reads one other computer's files from its cursor on, merging each into `tables`. */
async function readPeer(
  transport: SyncTransport,
  deviceId: string,
  known: PeerState | undefined,
  merge: (changes: readonly ItemChange[]) => Promise<void>,
  now: number,
): Promise<PeerRead> {
  const entries = await listOrEmpty(transport, deviceDir(deviceId))
  const segments = segmentsOf(entries)
  const peer: PeerState = known ? { ...known } : { name: deviceId.slice(0, 8), cursor: 0 }
  const notices: string[] = []
  let received = 0
  const logs = segments.filter((s) => s.kind === 'log' && s.seq > peer.cursor)
  logs.sort((a, b) => a.seq - b.seq)
  const snapshots = segments.filter((s) => s.kind === 'snapshot').sort((a, b) => b.seq - a.seq)
  if (entries.some((entry) => entry.name === 'device.json') && (logs.length > 0 || !known)) {
    const device = await readTextOrNull(transport, deviceFile(deviceId))
    const read = device === null ? null : readDevice(device)
    if (read?.ok) peer.name = read.value.name
  }

  const readFile = async (name: string): Promise<'ok' | 'damaged' | 'newer' | 'gone'> => {
    const text = await readTextOrNull(transport, name)
    // Compacted away since the listing: its snapshot holds it.
    if (text === null) return 'gone'
    const read = readSegment(text)
    if (!read.ok) {
      if (read.kind === 'newer') notices.push(newerFileMessage(peer.name))
      else notices.push(skippedMessage(peer.name, name.slice(name.lastIndexOf('/') + 1)))
      return read.kind
    }
    await merge(read.value.changes)
    received += read.value.changes.length
    return 'ok'
  }
  const readSnapshotFrom = async (seq: number): Promise<boolean> => {
    const snapshot = snapshots.find((s) => s.seq >= seq)
    if (!snapshot) return false
    if ((await readFile(snapshotFile(deviceId, snapshot.seq))) !== 'ok') return false
    peer.cursor = snapshot.seq
    return true
  }

  // Behind the oldest segment it still has: its snapshot first.
  if (logs[0]?.seq !== peer.cursor + 1 && snapshots[0] && snapshots[0].seq > peer.cursor) {
    if (!(await readSnapshotFrom(snapshots[0].seq))) return { peer, received, notices }
  }
  for (const log of logs) {
    if (log.seq <= peer.cursor) continue
    // A gap: the file is perhaps still on its way through a file-sync tool.
    if (log.seq !== peer.cursor + 1) break
    const outcome = await readFile(logFile(deviceId, log.seq))
    if (outcome === 'newer') break
    if (outcome === 'damaged' || outcome === 'gone') {
      // Skipped for good only where a snapshot covers it; else it is tried again next round.
      if (!(await readSnapshotFrom(log.seq))) break
      continue
    }
    peer.cursor = log.seq
  }
  if (received > 0) peer.seenAt = now
  return { peer, received, notices }
}

/** A file's text; null when it vanished between the listing and the read. */
async function readTextOrNull(transport: SyncTransport, name: string): Promise<string | null> {
  try {
    return (await transport.read(name)).text
  } catch (error) {
    if (syncErrorFrom(error).code === 'not-found') return null
    throw error
  }
}

function isEmptyApplication(application: Application): boolean {
  return Object.keys(application.lists).length === 0 && application.trash === null
}

const isEmptyTrash = (trash: Trash) => trash.items.length === 0 && trash.deletions.length === 0

/**
 * Whether the documents are still the ones read at the round's start. An
 * empty one equals another empty one: an absent document may be read as a
 * new empty list each time.
 */
function unchangedSince(local: SyncLocal, lists: LocalLists, trash: Trash): boolean {
  const now = local.lists()
  if (now === null) return false
  const trashNow = local.trash()
  if (trashNow !== trash && !(isEmptyTrash(trashNow) && isEmptyTrash(trash))) return false
  return SYNCED_DOCUMENTS.every(
    (doc) => now[doc] === lists[doc] || (now[doc].length === 0 && lists[doc].length === 0),
  )
}

/** The round saw an edit saved after its start: it wrote nothing built from the old lists. */
interface Outdated {
  kind: 'outdated'
}

export async function syncRound(deps: RoundDeps, consent: Consent = {}): Promise<RoundResult> {
  for (let attempt = 1; ; attempt += 1) {
    const result = await attemptRound(deps, consent)
    if (result.kind !== 'outdated') return result
    if (attempt >= ATTEMPTS_WHILE_EDITING) {
      return { kind: 'failed', message: KEPT_EDITING_MESSAGE, error: new SyncError('io', 'edited') }
    }
  }
}

async function attemptRound(deps: RoundDeps, consent: Consent): Promise<RoundResult | Outdated> {
  const { transport, local } = deps
  // Rounds work on their own copies and on lists that are replaced, not
  // changed: what a slice found stays true across the pause after it.
  const slices = deps.pause ? slicer(deps.pause, deps.elapsed) : null
  if (slices) {
    const ahead = local.lists()
    if (ahead !== null) await compareInSlices(deps.loadState().items, ahead, slices)
  }
  const state = deps.loadState()
  const now = deps.now()
  const me = { deviceId: state.deviceId, deviceName: state.deviceName }
  const clock = new HybridClock(state.deviceId, deps.now, state.clock)
  // The lists as they are now, kept apart from a holder the caller may fill anew.
  const read = local.lists()
  const lists: LocalLists | null = read && { ...read }
  const trash = local.trash()
  if (lists === null) {
    return {
      kind: 'failed',
      message: LOCAL_UNREADABLE_MESSAGE,
      error: new SyncError('io', 'local'),
    }
  }

  // This computer's changes are stamped first, whether or not the target
  // answers: the stamp is then close to the edit.
  const detected = await detectLocalChangesInSlices(
    state.items,
    lists,
    clock,
    { ...me, restoredFrom: state.restoredFrom },
    slices,
  )
  const stamped: SyncState = {
    ...state,
    items: detected.items,
    clock: clock.last(),
    restoredFrom: null,
  }

  const unchanged = () => unchangedSince(local, lists, trash)

  /** Ends the round with only this computer's stamps kept. */
  const settle = async <T extends RoundResult>(result: T): Promise<T> => {
    if (detected.reapply.size > 0) {
      const back = await planApplicationInSlices(
        detected.items,
        detected.reapply,
        lists,
        trash,
        now,
        slices,
      )
      // Built from the lists read at the start: written only while they are still those.
      if (!isEmptyApplication(back) && !(unchanged() && (await local.apply(back)))) {
        // The restored fields are still to be looked at: try again next round.
        await deps.saveState({ ...stamped, restoredFrom: state.restoredFrom })
        return result
      }
    }
    if (detected.changed > 0 || detected.reapply.size > 0 || state.restoredFrom !== null) {
      await deps.saveState({ ...stamped, clock: clock.last() })
    }
    return result
  }

  try {
    // The target's identity.
    const top = await transport.list('')
    let syncId: string
    let adopted = false
    let createdHere: string | null = null
    if (!top.some((entry) => entry.name === IDENTITY_FILE && !entry.dir)) {
      if (!consent.setUpFresh) return await settle({ kind: 'ask', question: 'setUpFresh' })
      const fresh = newSyncId(deps.random)
      try {
        await transport.write(IDENTITY_FILE, identityText(fresh, now), { create: true })
        createdHere = fresh
      } catch (error) {
        // Another computer set it up a moment ago: its identity holds.
        if (syncErrorFrom(error).code !== 'exists') throw error
      }
    }
    const identity = readIdentity((await transport.read(IDENTITY_FILE)).text)
    if (!identity.ok) {
      return await settle({
        kind: 'refused',
        message: identity.kind === 'newer' ? NEWER_FORMAT_MESSAGE : DAMAGED_IDENTITY_MESSAGE,
      })
    }
    syncId = identity.value.syncId
    if (syncId !== state.syncId) {
      if (createdHere !== syncId && !consent.join) {
        return await settle({ kind: 'ask', question: 'join', syncId })
      }
      adopted = true
    }
    const base: SyncState = adopted
      ? {
          ...stamped,
          syncId,
          sentUpTo: null,
          seq: 0,
          snapshotSeq: 0,
          announcedName: null,
          peers: {},
        }
      : stamped

    // The other computers' new changes.
    const tables: ItemTables = { ...base.items }
    const touched = new Set<string>(detected.reapply)
    const merge = async (changes: readonly ItemChange[]) => {
      const merged = await mergeChangesInSlices(tables, changes, clock, me, slices)
      for (const key of merged.touched) touched.add(key)
    }
    const peers: Record<string, PeerState> = { ...base.peers }
    const from: string[] = []
    const notices: string[] = []
    let received = 0
    for (const entry of await listOrEmpty(transport, DEVICES_DIR)) {
      if (!entry.dir || entry.name === me.deviceId || !SAFE_NAME.test(entry.name)) continue
      const read = await readPeer(transport, entry.name, peers[entry.name], merge, now)
      peers[entry.name] = read.peer
      notices.push(...read.notices)
      if (read.received > 0) {
        received += read.received
        from.push(read.peer.name)
      }
    }

    // What the merge does to the documents, and whether to ask first.
    const application = await planApplicationInSlices(tables, touched, lists, trash, now, slices)
    const total = countRecords(lists)
    if (removalsNeedConsent(application.removed, total) && !consent.removals) {
      return await settle({
        kind: 'ask',
        question: 'removals',
        removed: application.removed,
        total,
      })
    }

    // This computer's changes go out before anything here changes.
    const changes =
      base.sentUpTo === null
        ? await firstChangesInSlices(base.items, tables, me.deviceId, slices)
        : await unsentChangesInSlices(tables, me.deviceId, base.sentUpTo, slices)
    let seq = base.seq
    let wroteLog = false
    if (changes.length > 0) {
      // After the last segment there, also one this computer wrote but did not get to note.
      const own = segmentsOf(await listOrEmpty(transport, deviceDir(me.deviceId)))
      seq = Math.max(seq, ...own.map((segment) => segment.seq)) + 1
      await transport.write(logFile(me.deviceId, seq), segmentText(me.deviceId, seq, changes), {
        create: true,
      })
      wroteLog = true
    }
    let announcedName = base.announcedName
    if (announcedName !== me.deviceName) {
      await transport.write(deviceFile(me.deviceId), deviceText(me.deviceId, me.deviceName, now))
      announcedName = me.deviceName
    }

    /**
     * An edit was saved since the start: this round's documents would undo
     * it. What went out is kept (its segment stays on the target, so
     * `sentUpTo` and `seq` move on), and so are the stamps of the start;
     * the other computers' changes are not, as the documents do not hold
     * them: their cursors stay, and the next round reads them again.
     */
    const outdated = async (): Promise<Outdated> => {
      await deps.saveState({
        ...base,
        clock: clock.last(),
        sentUpTo: clock.last(),
        seq,
        announcedName,
        // Fields a restore left to set back are still to be looked at.
        restoredFrom: detected.reapply.size > 0 ? state.restoredFrom : null,
      })
      return { kind: 'outdated' }
    }

    let applied: Application | null = null
    if (!isEmptyApplication(application)) {
      if (!unchanged()) return await outdated()
      try {
        await local.backUp()
      } catch (error) {
        console.error('Sync backup error:', error)
        return await settle({
          kind: 'failed',
          message: BACKUP_FAILED_MESSAGE,
          error: new SyncError('io', 'backup'),
        })
      }
      // No wait between this look and the apply taking the documents in.
      if (!unchanged()) return await outdated()
      if (!(await local.apply(application))) {
        return await settle({
          kind: 'failed',
          message: APPLY_FAILED_MESSAGE,
          error: new SyncError('io', 'apply'),
        })
      }
      applied = application
    }

    const names = Object.values(peers).map((peer) => peer.name)
    let done: SyncState = {
      ...base,
      items: forgetOldDeletions(tables, now),
      clock: clock.last(),
      // Every stamp of this computer so far was in `changes`; later ones sort after the clock's last.
      sentUpTo: clock.last(),
      seq,
      announcedName,
      peers,
      lastSync: { at: now, from: names },
    }
    await deps.saveState(done)

    if (wroteLog && seq - done.snapshotSeq >= SNAPSHOT_EVERY) {
      try {
        await compact(transport, me.deviceId, seq, tables)
        done = { ...done, snapshotSeq: seq }
        await deps.saveState(done)
      } catch (error) {
        // The log is whole without it; the next segment tries again.
        console.error('Sync snapshot error:', error)
      }
    }
    return {
      kind: 'done',
      sent: changes.length,
      received,
      from,
      application: applied,
      notices,
    }
  } catch (error) {
    const failure = syncErrorFrom(error)
    console.error('Sync error:', failure.message)
    return await settle({ kind: 'failed', message: syncErrorMessage(failure), error: failure })
  }
}

/**
 * Writes a snapshot of everything this computer knows as of its log `seq`,
 * then deletes its own older snapshots and the log segments it covers.
 */
export async function compact(
  transport: SyncTransport,
  deviceId: string,
  seq: number,
  tables: ItemTables,
): Promise<void> {
  const name = snapshotFile(deviceId, seq)
  try {
    await transport.write(name, segmentText(deviceId, seq, allChanges(tables)), { create: true })
  } catch (error) {
    if (syncErrorFrom(error).code !== 'exists') throw error
  }
  for (const segment of segmentsOf(await transport.list(deviceDir(deviceId)))) {
    if (segment.seq > seq || (segment.kind === 'snapshot' && segment.seq === seq)) continue
    const file =
      segment.kind === 'log' ? logFile(deviceId, segment.seq) : snapshotFile(deviceId, segment.seq)
    await transport.remove(file)
  }
}
