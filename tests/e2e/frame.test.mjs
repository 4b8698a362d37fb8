// The navigation frame around every page, in the real window.
import { test, describe, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { launchApp, waitFor, writeDocuments } from './lib/app.mjs'

const navbarState = (session) =>
  session.execute(() => {
    const bar = document.querySelector('.top-navbar')
    return {
      background: getComputedStyle(bar).backgroundColor,
      name: bar.querySelector('h1')?.textContent,
      logo: bar.querySelector('img')?.getAttribute('src'),
      links: [...bar.querySelectorAll('a')].map((a) => a.textContent.trim()),
      current: [...bar.querySelectorAll('a[aria-current="page"]')].map((a) => a.textContent.trim()),
      bold: [...bar.querySelectorAll('a')]
        .filter((a) => Number(getComputedStyle(a).fontWeight) >= 700)
        .map((a) => a.textContent.trim()),
      path: location.pathname,
      title: document.title,
    }
  })

describe('navigation frame', () => {
  let app
  before(async () => {
    app = await launchApp()
  })
  after(() => app?.stop())

  test('empty storage: #aa80c6 bar, "Vesk便利贴", entries in display order, 首页 current', async () => {
    const state = await navbarState(app.session)
    assert.equal(state.background, 'rgb(170, 128, 198)')
    assert.equal(state.name, 'Vesk便利贴')
    assert.equal(state.logo, '/vesk-logo.svg')
    assert.deepEqual(state.links, ['首页', '待办', '计划', '笔记', '系统设置'])
    assert.deepEqual(state.current, ['首页'])
    assert.deepEqual(state.bold, ['首页'])
    // Nothing is written until the first change.
    assert.equal(await app.storage('systemSettings'), null)
  })

  test('each entry navigates without reloading and is the only current one', async () => {
    await app.session.execute(() => (window.__sameDocument = true))
    const expected = {
      待办: '/todo',
      计划: '/plans',
      笔记: '/notes',
      系统设置: '/system-settings',
      首页: '/',
    }
    for (const [label, path] of Object.entries(expected)) {
      const links = await app.session.findAll('.top-navbar a')
      for (const link of links) {
        if ((await link.text()).trim() === label) await link.click()
      }
      await waitFor(async () => (await navbarState(app.session)).path === path, {
        message: `route ${path}`,
      })
      const state = await navbarState(app.session)
      assert.deepEqual(state.current, [label], `on ${path}`)
      assert.equal(state.title, 'vesk sticky note')
    }
    assert.equal(await app.session.execute(() => window.__sameDocument), true)
  })

  test('an unknown path shows the frame with an empty content area', async () => {
    await app.session.navigate('vesk://localhost/no/such/page')
    await app.ready()
    const state = await navbarState(app.session)
    assert.deepEqual(state.links, ['首页', '待办', '计划', '笔记', '系统设置'])
    assert.deepEqual(state.current, [])
    const content = await app.session.execute(
      () => document.querySelector('main')?.innerText.trim() ?? null,
    )
    assert.equal(content, '')
  })

  test('stored settings show in the first frame; the stored logo is never shown', async () => {
    writeDocuments(app.home, {
      systemSettings: JSON.stringify({
        siteName: '我的便签',
        navbarBackgroundColor: '#123456',
        logo: '/other.png',
      }),
    })
    await app.session.navigate('vesk://localhost/plans')
    await app.ready()
    const state = await navbarState(app.session)
    assert.equal(state.background, 'rgb(18, 52, 86)')
    assert.equal(state.name, '我的便签')
    assert.equal(state.logo, '/vesk-logo.svg')
    assert.equal(state.title, 'vesk sticky note')
    assert.deepEqual(state.current, ['计划'])
  })
})
