// The files on a sync target. Each computer writes only under its own
// folder, so no two computers ever write the same file:
//   vesk-sync.json                          the target's identity, made once;
//   devices/<id>/device.json                that computer's name;
//   devices/<id>/log-<seq>.json             one batch of its changes, never rewritten;
//   devices/<id>/snapshot-<seq>.json        all it knew as of its log <seq>.
// The changes sit under one "payload" key, which a later format may carry
// encrypted (with an "enc" field beside it).

import { isRecord } from '../shared/isRecord'
import { isStamp } from './hlc'
import type { ItemChange } from './changes'
import { SYNCED_DOCUMENTS, type SyncedDocument } from './syncState'

export const FORMAT = 1
export const IDENTITY_FILE = 'vesk-sync.json'
export const DEVICES_DIR = 'devices'

const SEQ_DIGITS = 10
const SEGMENT = /^(log|snapshot)-(\d{10})\.json$/

export const deviceDir = (deviceId: string) => `${DEVICES_DIR}/${deviceId}`
export const deviceFile = (deviceId: string) => `${deviceDir(deviceId)}/device.json`
export const logFile = (deviceId: string, seq: number) =>
  `${deviceDir(deviceId)}/log-${String(seq).padStart(SEQ_DIGITS, '0')}.json`
export const snapshotFile = (deviceId: string, seq: number) =>
  `${deviceDir(deviceId)}/snapshot-${String(seq).padStart(SEQ_DIGITS, '0')}.json`

export interface SegmentName {
  kind: 'log' | 'snapshot'
  seq: number
}

export function readSegmentName(name: string): SegmentName | null {
  const match = SEGMENT.exec(name)
  return match ? { kind: match[1] as SegmentName['kind'], seq: Number(match[2]) } : null
}

/** A name the host accepts as one part of a path. */
export const SAFE_NAME = /^[A-Za-z0-9][A-Za-z0-9._-]{0,127}$/

export interface Identity {
  format: number
  syncId: string
  created: number
}

export interface DeviceInfo {
  deviceId: string
  name: string
  format: number
  updatedAt: number
}

export interface Segment {
  format: number
  deviceId: string
  seq: number
  changes: ItemChange[]
}

/** Why a file could not be used. */
export type Unreadable = { kind: 'damaged'; detail: string } | { kind: 'newer'; format: number }

export type FileRead<T> = { ok: true; value: T } | ({ ok: false } & Unreadable)

function readJson(text: string): unknown {
  try {
    return JSON.parse(text) as unknown
  } catch {
    return undefined
  }
}

/** The format check shared by every file: a newer one is refused before its content is looked at. */
function withFormat(text: string): FileRead<Record<string, unknown>> {
  const value = readJson(text)
  if (!isRecord(value)) return { ok: false, kind: 'damaged', detail: 'not a JSON object' }
  if (typeof value.format !== 'number' || !Number.isInteger(value.format) || value.format < 1) {
    return { ok: false, kind: 'damaged', detail: 'no format' }
  }
  if (value.format > FORMAT) return { ok: false, kind: 'newer', format: value.format }
  return { ok: true, value }
}

export function identityText(syncId: string, created: number): string {
  return JSON.stringify({ format: FORMAT, syncId, created } satisfies Identity)
}

export function readIdentity(text: string): FileRead<Identity> {
  const read = withFormat(text)
  if (!read.ok) return read
  const { syncId, created } = read.value
  if (typeof syncId !== 'string' || syncId === '' || typeof created !== 'number') {
    return { ok: false, kind: 'damaged', detail: 'not an identity' }
  }
  return { ok: true, value: { format: read.value.format as number, syncId, created } }
}

export function deviceText(deviceId: string, name: string, updatedAt: number): string {
  return JSON.stringify({ deviceId, name, format: FORMAT, updatedAt } satisfies DeviceInfo)
}

export function readDevice(text: string): FileRead<DeviceInfo> {
  const read = withFormat(text)
  if (!read.ok) return read
  const { deviceId, name, updatedAt } = read.value
  if (typeof deviceId !== 'string' || typeof name !== 'string') {
    return { ok: false, kind: 'damaged', detail: 'not a device file' }
  }
  return {
    ok: true,
    value: {
      deviceId,
      name,
      format: read.value.format as number,
      updatedAt: typeof updatedAt === 'number' ? updatedAt : 0,
    },
  }
}

export function segmentText(deviceId: string, seq: number, changes: readonly ItemChange[]): string {
  return JSON.stringify({ format: FORMAT, deviceId, seq, payload: { changes } })
}

function isStampTable(value: unknown): boolean {
  return isRecord(value) && Object.values(value).every(isStamp)
}

function isChange(value: unknown): value is ItemChange {
  return (
    isRecord(value) &&
    SYNCED_DOCUMENTS.includes(value.doc as SyncedDocument) &&
    (typeof value.id === 'string' || (typeof value.id === 'number' && Number.isFinite(value.id))) &&
    isRecord(value.v) &&
    isStampTable(value.s) &&
    (value.p === undefined || isStampTable(value.p))
  )
}

/** A log segment or snapshot; one change that cannot be read makes the whole file damaged. */
export function readSegment(text: string): FileRead<Segment> {
  const read = withFormat(text)
  if (!read.ok) return read
  const { deviceId, seq, payload } = read.value
  if (isRecord(payload) && payload.enc !== undefined) {
    // Encrypted content is for a later format; this one cannot read it.
    return { ok: false, kind: 'damaged', detail: 'encrypted content' }
  }
  if (
    typeof deviceId !== 'string' ||
    typeof seq !== 'number' ||
    !isRecord(payload) ||
    !Array.isArray(payload.changes) ||
    !payload.changes.every(isChange)
  ) {
    return { ok: false, kind: 'damaged', detail: 'not a change segment' }
  }
  return {
    ok: true,
    value: { format: read.value.format as number, deviceId, seq, changes: payload.changes },
  }
}

export function newSyncId(random: () => number = Math.random): string {
  const hex = Array.from({ length: 32 }, () => Math.floor(random() * 16).toString(16)).join('')
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-4${hex.slice(13, 16)}-${((parseInt(hex[16], 16) & 3) | 8).toString(16)}${hex.slice(17, 20)}-${hex.slice(20, 32)}`
}
