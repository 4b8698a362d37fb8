// Sync between two computers in the real window: two app instances, each
// with its own home (and its own session bus, since one copy runs per
// session), through a folder and through a real WebDAV server.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { existsSync, mkdtempSync, readdirSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { killEveryProcessOf, launchApp, makeHome, waitFor, writeDocuments } from './lib/app.mjs'
import { APP_DIALOGS_ENV } from './lib/appDialogs.mjs'
import { startBareBus, startKeyring } from './lib/keyring.mjs'
import { openPage, openSettings, seed } from './lib/settings.mjs'
import {
  chooseFolder,
  enterServer,
  lastSyncLine,
  stored,
  switchOff,
  switchOn,
  syncNow,
} from './lib/sync.mjs'
import { startWebdav } from './lib/webdav.mjs'

const at = Date.UTC(2026, 11, 1, 8)
const note = (id, title, content) => ({
  id,
  createdAt: at,
  updatedAt: at,
  title,
  content,
  tags: [],
})
const card = {
  id: 'card-a',
  title: '交季度报表',
  datetime: '2030-05-20 09:00:00',
  type: 'normal',
  tasks: [{ id: 'task-a', content: '核对数字', completed: false }],
  icon: '⭐',
  bgColor: '#ffffff',
}
const plan = {
  id: 1001,
  createTime: at,
  name: '搬家计划',
  items: [{ id: 1, name: '订车', completed: 0, createTime: at }],
  completed: 0,
}
const notesOfA = [note('note-a', '会议纪要', '甲方的要求'), note('note-shared', '周报', '初稿')]
const SEED_A = {
  todoList: JSON.stringify([card]),
  notes: JSON.stringify(notesOfA),
  plans: JSON.stringify([plan]),
}
const SEED_B = { notes: JSON.stringify([note('note-b', '家里的笔记', '买菜')]) }

const ids = (list) => (list ?? []).map((entry) => entry.id).sort()
const byId = (list, id) => (list ?? []).find((entry) => entry.id === id)

/** Two computers on one target: A on the test's bus, B on a bus of its own. */
async function twoComputers() {
  const bus = await startBareBus()
  const homes = [makeHome(), makeHome()]
  writeDocuments(homes[0], SEED_A)
  writeDocuments(homes[1], SEED_B)
  const a = await launchApp({ home: homes[0], ownsHome: false, env: APP_DIALOGS_ENV })
  const b = await launchApp({
    home: homes[1],
    ownsHome: false,
    env: { ...APP_DIALOGS_ENV, DBUS_SESSION_BUS_ADDRESS: bus.address },
  })
  return {
    a,
    b,
    bus,
    async dispose() {
      await this.a?.stop()
      await this.b?.stop()
      for (const home of homes) await home.dispose()
      await bus.stop()
    },
  }
}

const SELECT_ALL = '\uE009a\uE000'

/** Replaces a note's text as the user does: found by its title, its ✏️, the editor, 保存. */
async function editNoteText(app, id, title, text) {
  await openPage(app, '笔记', '.notes-page')
  // The page draws only the cards in view: the search brings this one up.
  const search = await app.session.find('.notes-page__search')
  await search.clear()
  await search.type(title)
  await (await waitFor(() => app.session.find(`[data-note-id="${id}"] .note-item__edit`))).click()
  const editor = await waitFor(() => app.session.find('.note-form .cm-content'), {
    message: 'the note editor',
  })
  await editor.click()
  // Apart: the chord and the text in one call leave the editor as it was.
  await editor.type(SELECT_ALL)
  await editor.type(text)
  const holds = () =>
    app.session.execute(() => document.querySelector('.note-form .cm-content').textContent)
  await waitFor(async () => (await holds()) === text, { message: `the editor holding ${text}` })
  await (await app.session.find('.note-form__save')).click()
  await waitFor(() => byId(stored(app.home, 'notes'), id)?.content === text, {
    message: `the text of ${id} saved`,
  })
}

function assertHasAllOfA(home) {
  assert.deepEqual(byId(stored(home, 'todoList'), card.id), card)
  assert.deepEqual(byId(stored(home, 'plans'), plan.id), plan)
  assert.deepEqual(byId(stored(home, 'notes'), 'note-a'), notesOfA[0])
}

describe('sync through a folder', { timeout: 1800000 }, () => {
  let pair
  let folder
  let empty

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), 'vesk-sync-shared-'))
    empty = mkdtempSync(join(tmpdir(), 'vesk-sync-empty-'))
    pair = await twoComputers()
  })

  after(async () => {
    await pair?.dispose()
    rmSync(folder, { recursive: true, force: true })
    rmSync(empty, { recursive: true, force: true })
  })

  test('set up from the 同步 group; a computer pointed at an empty folder loses nothing', async () => {
    const { a, b } = pair
    await switchOn(a)
    await chooseFolder(a, folder)
    assert.equal(await syncNow(a), '同步完成。')
    assert.match(await lastSyncLine(a), /^上次同步：.+（还没有其他电脑加入）$/)
    assert.ok(existsSync(join(folder, 'vesk-sync.json')))

    await switchOn(b)
    await chooseFolder(b, empty, pair.bus.address)
    assert.equal(await syncNow(b), '同步完成。')
    assert.deepEqual(stored(b.home, 'notes'), JSON.parse(SEED_B.notes))
    assert.deepEqual(stored(b.home, 'todoList') ?? [], [])
  })

  test('a note, a card and a plan made on A appear on B, and B joins without losing its own', async () => {
    const { a, b } = pair
    await chooseFolder(b, folder, pair.bus.address)
    assert.match(await syncNow(b), /^同步完成：新增 4 项。/)
    assertHasAllOfA(b.home)
    assert.deepEqual(ids(stored(b.home, 'notes')), ['note-a', 'note-b', 'note-shared'])

    assert.match(await syncNow(a), /^同步完成：新增 1 项。/)
    assert.deepEqual(byId(stored(a.home, 'notes'), 'note-b'), JSON.parse(SEED_B.notes)[0])
    const nameOfB = stored(b.home, 'syncState').deviceName
    assert.match(await lastSyncLine(a), new RegExp(`与 「${nameOfB}」$`))
  })

  test('concurrent edits of one note keep both versions: a conflict copy', async () => {
    const { a, b } = pair
    // B stays offline until both have edited, so neither edit has seen the other.
    await switchOff(b)
    await editNoteText(a, 'note-shared', '周报', 'A 改的周报')
    await editNoteText(b, 'note-shared', '周报', 'B 改的周报')
    await switchOn(b)
    await syncNow(a)
    await syncNow(b)
    await syncNow(a)
    for (const app of [a, b]) {
      const notes = stored(app.home, 'notes')
      const texts = notes.map((n) => n.content)
      assert.ok(texts.includes('A 改的周报') && texts.includes('B 改的周报'), texts.join(' / '))
      const copies = notes.filter((n) => /^周报（冲突副本 .+ .+）$/.test(n.title))
      assert.equal(copies.length, 1, notes.map((n) => n.title).join(' / '))
      assert.equal(notes.length, 4)
    }
    assert.deepEqual(ids(stored(a.home, 'notes')), ids(stored(b.home, 'notes')))
  })

  test("a card deleted on A goes to B's trash", async () => {
    const { a, b } = pair
    await a.session.navigate('vesk://localhost/todo')
    await a.ready()
    const cardCss = `.todo-card[data-id="${card.id}"]`
    await (await waitFor(() => a.session.find(`${cardCss} .todo-card__delete`))).click()
    await (await a.session.find(`${cardCss} .confirm-dialog__confirm`)).click()
    await waitFor(() => ids(stored(a.home, 'todoList')).length === 0, {
      message: 'the card deleted on A',
    })
    await syncNow(a)
    assert.match(await syncNow(b), /1 项移到了回收站/)
    assert.deepEqual(stored(b.home, 'todoList'), [])
    const trashed = stored(b.home, 'trash').items.find((item) => item.record.id === card.id)
    assert.deepEqual(trashed.record, card)
    // The rest of A's stays.
    assert.deepEqual(byId(stored(b.home, 'plans'), plan.id), plan)
    assert.deepEqual(byId(stored(b.home, 'notes'), 'note-a'), notesOfA[0])
  })

  test('an instance killed in the middle of a sync loses nothing; the next sync completes', async (t) => {
    const { a, b } = pair
    const many = Array.from({ length: 1500 }, (_, i) =>
      note(`note-many-${i}`, `第 ${i} 篇`, '很长的内容 '.repeat(40)),
    )
    await seed(a, { notes: JSON.stringify([...stored(a.home, 'notes'), ...many]) })
    const before = stored(a.home, 'notes')
    const deviceA = stored(a.home, 'syncState').deviceId
    const logs = () =>
      readdirSync(join(folder, 'devices', deviceA)).filter((n) => n.startsWith('log-'))
    const sent = logs().length
    await openSettings(a)
    // " 立即同步 " (unless the round at start runs already), and the computer
    // gone as soon as its changes are on the target, before it noted them sent.
    const grew = () => logs().length > sent
    const pressed = await waitFor(
      async () =>
        grew() ||
        a.session.execute(() => {
          const button = document.querySelector('.sync-group__now')
          if (!button || button.disabled) return false
          button.click()
          return true
        }),
      { message: 'a sync round to start' },
    )
    assert.ok(pressed)
    await waitFor(grew, { interval: 5, message: 'the log of the 1,500 notes' })
    await killEveryProcessOf(a.home.path)
    await a.stop()
    // Where the kill landed depends on the machine's speed; said, not asserted.
    const noted = stored(a.home, 'syncState').seq
    t.diagnostic(`killed with ${logs().length} logs on the target, ${noted} noted as sent`)

    pair.a = await launchApp({ home: a.home, ownsHome: false, env: APP_DIALOGS_ENV })
    assert.deepEqual(stored(pair.a.home, 'notes'), before)
    assert.match(await syncNow(pair.a), /^同步完成/)
    assert.match(await syncNow(b), /^同步完成：新增 1500 项。/)
    assert.deepEqual(ids(stored(b.home, 'notes')), ids(before))
  })
})

describe('sync through a WebDAV server', { timeout: 1800000 }, () => {
  let pair
  let keyring
  let server

  before(async () => {
    keyring = await startKeyring()
    server = await startWebdav()
    pair = await twoComputers()
  })

  after(async () => {
    await pair?.dispose()
    await server?.dispose()
    await keyring?.stop()
  })

  test('a wrong password is said; the right one syncs A to B, kept in the keyring', async () => {
    const { a, b } = pair
    const account = { url: server.url, user: server.user }
    await switchOn(a)
    await enterServer(a, { ...account, password: server.password })
    assert.equal(await syncNow(a), '同步完成。')
    assert.equal(keyring.lookup(account), server.password)
    assert.ok(existsSync(join(server.files, 'vesk-sync.json')))

    await switchOn(b)
    await enterServer(b, { ...account, password: 'not-the-password' })
    assert.equal(await syncNow(b), '用户名或密码错误，请在同步设置中重新输入。')
    await enterServer(b, { ...account, password: server.password })
    assert.match(await syncNow(b), /^同步完成：新增 4 项。/)
    assertHasAllOfA(b.home)
    assert.match(await syncNow(a), /^同步完成：新增 1 项。/)
    assert.deepEqual(byId(stored(a.home, 'notes'), 'note-b'), JSON.parse(SEED_B.notes)[0])
  })
})
