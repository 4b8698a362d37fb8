import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

// The host as the bridge answers: it knows no target until told one.
const host = vi.hoisted(() => ({
  target: null as unknown,
  calls: [] as string[],
  refuseTarget: false,
  async invoke(command: string, args: Record<string, unknown>): Promise<unknown> {
    host.calls.push(command)
    if (command === 'sync_target_set' && host.refuseTarget) {
      throw new Error('format: sync_target_set: the folder is not there')
    }
    if (command === 'sync_target_set') {
      host.target = args
      return {}
    }
    if (host.target === null) throw new Error(`no-target: ${command}: no sync target is set`)
    if (command === 'sync_list') return { entries: [] }
    throw new Error(`io: ${command}: not stood in for`)
  },
}))

vi.mock('../shared/bridge', () => ({
  invoke: (command: string, args: Record<string, unknown>) => host.invoke(command, args),
}))

const storedState = (enabled: boolean) => ({
  deviceId: 'aaaabbbbccccdddd',
  deviceName: '办公室',
  enabled,
  target: { kind: 'folder', path: '/home/li/同步盘' },
})

async function load() {
  vi.resetModules()
  const { loadAppStore } = await import('../store/AppStore')
  loadAppStore()
  return import('./syncService')
}

beforeEach(() => {
  localStorage.clear()
  host.target = null
  host.calls = []
  host.refuseTarget = false
})

afterEach(async () => {
  const { syncSchedule } = await import('./syncService')
  syncSchedule.stop()
})

describe('the host learns the target before a round uses it', () => {
  it.each([
    ['switched on after the start', false],
    ['already on at the start', true],
  ])('a stored folder target, sync %s', async (_, enabled) => {
    localStorage.setItem('syncState', JSON.stringify(storedState(enabled)))
    const service = await load()
    if (enabled) await service.syncNow()
    else await service.configureSync({ enabled: true })
    expect(host.target).toEqual({ kind: 'folder', path: '/home/li/同步盘' })
    expect(host.calls.indexOf('sync_target_set')).toBeLessThan(host.calls.indexOf('sync_list'))
    // An empty folder: the round asks before setting it up, rather than failing.
    expect(service.syncStatus.value.last).toEqual({ kind: 'ask', question: 'setUpFresh' })
  })

  it("a target the host refuses is said as the round's failure and told again next round", async () => {
    localStorage.setItem('syncState', JSON.stringify(storedState(true)))
    const service = await load()
    host.refuseTarget = true
    await service.syncNow()
    expect(service.syncStatus.value.last).toMatchObject({
      kind: 'failed',
      message: '同步位置不可用（文件夹可能已被移动或删除）。',
    })
    expect(host.calls).not.toContain('sync_list')
    host.refuseTarget = false
    await service.syncNow()
    expect(service.syncStatus.value.last).toEqual({ kind: 'ask', question: 'setUpFresh' })
  })
})
