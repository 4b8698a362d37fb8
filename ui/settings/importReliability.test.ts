// 1,000 damaged copies of a valid "all-data.json", imported one after the
// other into the same document: each is taken whole or not at all.

import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeEach, expect, it, vi } from 'vitest'
import { FakeStorage } from '../store/fakeStorage'
import { checkSettingsFields } from '../store/settingsFields'
import { sampleAllData, storedBefore } from './sampleData'

vi.mock('../backups/backupCommands', () => import('../backups/fakeBackupCommands'))

const RUNS = 1000
const SECTIONS = ['systemSettings', 'todoList', 'notes'] as const
const DEEP = '__deep__'

/** Deterministic pseudo-random numbers (mulberry32), so a failure can be replayed. */
function randomFrom(seed: number): () => number {
  let a = seed
  return () => {
    a = (a + 0x6d2b79f5) | 0
    let t = Math.imul(a ^ (a >>> 15), 1 | a)
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296
  }
}

type Json = null | boolean | number | string | Json[] | { [key: string]: Json }
type Container = Json[] | { [key: string]: Json }

/** Every (container, key) place in the tree, the root's members included. */
function places(value: Json, out: [Container, string | number][] = []) {
  if (Array.isArray(value)) {
    value.forEach((entry, index) => {
      out.push([value, index])
      places(entry, out)
    })
  } else if (value !== null && typeof value === 'object') {
    for (const key of Object.keys(value)) {
      out.push([value, key])
      places(value[key], out)
    }
  }
  return out
}

function mutatedFile(random: () => number): string {
  const pick = <T>(list: readonly T[]): T => list[Math.floor(random() * list.length)]
  const file = sampleAllData() as unknown as { [key: string]: Json }
  let deepLevels = 0
  const changes = 1 + Math.floor(random() * 3)
  for (let n = 0; n < changes; n += 1) {
    const all = places(file)
    const [container, key] = pick(all)
    const set = (value: Json) => ((container as Record<string | number, Json>)[key] = value)
    switch (pick(['type', 'type', 'remove', 'huge', 'deep', 'falsy', 'extra', 'copy'])) {
      case 'type':
        set(pick<Json>([null, 0, 7, -1.5, '', '文本', true, false, [], {}, [1, '2'], { a: 1 }]))
        break
      case 'remove':
        if (Array.isArray(container)) container.splice(key as number, 1)
        else delete container[key]
        break
      case 'huge':
        // Now and then more than the storage can hold (2 bytes a character).
        set(random() < 0.03 ? '满'.repeat(2_700_000) : pick(['a', '长', '😀']).repeat(100_000))
        break
      case 'deep':
        deepLevels = pick([50, 2_000, 20_000])
        set(DEEP)
        break
      case 'falsy':
        file[pick(SECTIONS)] = pick<Json>([null, false, 0, ''])
        break
      case 'extra':
        file[pick(['plans', 'other', 'systemSettings'])] = { 额外: [1, { b: null }] }
        break
      case 'copy':
        if (Array.isArray(container)) container.push(structuredClone(container[key as number]))
        else container[`${key}2`] = structuredClone(container[key])
        break
    }
  }
  let text = JSON.stringify(file)
  if (deepLevels > 0)
    text = text.replace(`"${DEEP}"`, '['.repeat(deepLevels) + ']'.repeat(deepLevels))
  // A third of the files are cut short.
  if (random() < 0.33) text = text.slice(0, Math.floor(random() * text.length))
  return text
}

let storage: FakeStorage

beforeEach(() => {
  storage = new FakeStorage()
  for (const [key, text] of Object.entries(storedBefore())) storage.setItem(key, text)
  vi.stubGlobal('localStorage', storage)
  vi.resetModules()
  vi.spyOn(console, 'error').mockImplementation(() => {})
  vi.spyOn(console, 'log').mockImplementation(() => {})
})

afterEach(() => {
  vi.restoreAllMocks()
  vi.unstubAllGlobals()
})

it(`${RUNS} damaged files: each import leaves the old data or exactly the file's sections`, async () => {
  const { AppStore, loadAppStore, rebuildTagIndex } = await import('../store/AppStore')
  const { importText } = await import('./importData')
  loadAppStore()
  const random = randomFrom(20240610)
  const stored = () => Object.fromEntries(storage.keys().map((k) => [k, storage.getItem(k)]))
  let accepted = 0

  for (let run = 0; run < RUNS; run += 1) {
    const text = mutatedFile(random)
    const before = stored()
    const settingsBefore = JSON.parse(before.systemSettings!) as object

    const result = await importText(text)

    const after = stored()
    const context = `run ${run}: ${text.slice(0, 300)}`
    expect(Object.keys(after).sort(), context).toEqual(Object.keys(before).sort())
    if (result.ok) {
      accepted += 1
      const file = JSON.parse(text) as Record<string, unknown> | null
      const section = (key: string) =>
        file !== null && typeof file === 'object' && Object.hasOwn(file, key) && file[key]
          ? file[key]
          : undefined
      const expected: Record<string, string | null> = { ...before }
      if (section('systemSettings')) {
        // Known fields only; each wrong one takes its default.
        const { fields, reset } = checkSettingsFields(section('systemSettings'))
        const defaults = AppStore.state.defaultSettings
        expected.systemSettings = JSON.stringify({
          ...settingsBefore,
          ...fields,
          ...Object.fromEntries(reset.map((field) => [field, defaults[field]])),
        })
      }
      if (section('todoList')) expected.todoList = JSON.stringify(section('todoList'))
      if (section('notes')) expected.notes = JSON.stringify(section('notes'))
      expect(after, context).toEqual(expected)
    } else {
      expect(after, context).toEqual(before)
    }
    expect(after.plans, context).toBe(storedBefore().plans)
    // What the app holds agrees with what it stored.
    expect(JSON.stringify(AppStore.state.systemSettings), context).toBe(after.systemSettings)
    expect(JSON.stringify(AppStore.state.notes), context).toBe(after.notes)
    expect(AppStore.state.availableTags).toEqual(rebuildTagIndex(AppStore.state.notes))
  }

  // Both ways out were taken many times.
  expect(accepted).toBeGreaterThan(RUNS / 10)
  expect(accepted).toBeLessThan(RUNS * 0.9)

  // The page still works: it shows the settings held and imports a good file.
  const { default: SystemSettingsPage } = await import('./SystemSettingsPage.vue')
  const notices = (await import('../shared/noticeProbe')).probeNotices()
  const page = mount(SystemSettingsPage, { attachTo: document.body })
  expect((page.find('#settings-site-name').element as HTMLInputElement).value).toBe(
    String(AppStore.state.systemSettings.siteName ?? ''),
  )
  const picker = page.find('input[type="file"]')
  const file = new File([JSON.stringify(sampleAllData())], 'all-data.json')
  Object.defineProperty(picker.element, 'files', { value: [file] })
  await picker.trigger('change')
  await flushPromises()
  // The page asks first; " 导入 " applies the file.
  await page.find('.data-transfer__question .confirm-dialog__confirm').trigger('click')
  await flushPromises()
  expect(notices.shown()?.message).toContain('数据导入成功！')
  expect((page.find('#settings-site-name').element as HTMLInputElement).value).toBe(
    '导入的便利贴 📒',
  )
  expect(storage.getItem('notes')).toBe(JSON.stringify(sampleAllData().notes))
  page.unmount()
  notices.unmount()
}, 60_000)
