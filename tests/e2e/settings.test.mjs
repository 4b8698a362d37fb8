// The settings page in the real app: every setting takes effect where it is
// read, reset, and the export and import of data through the native Save
// dialog and the file picker.
import { test, describe, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, writeFileSync, readFileSync, readdirSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { documentsFolder, waitFor } from './lib/app.mjs'
import {
  acceptSaveDialog,
  buttonByText,
  chooseFile,
  chooseColour,
  launchSettingsApp,
  openPage,
  openSettings,
  recordDownloads,
  recordedDownloads,
  rgb,
  seed,
} from './lib/settings.mjs'
import { waitForNoToast, waitForToast } from './lib/toasts.mjs'

// WebDriver keys: Ctrl+A (then release Ctrl), Backspace. Keys typed after a
// released modifier in the same command are lost, so each goes on its own.
const SELECT_ALL = '\uE009a\uE000'
const BACKSPACE = '\uE003'

const DEFAULT_SETTINGS_TEXT =
  '{"siteName":"Vesk便利贴","logo":"/vesk-logo.svg","todoTasksWhiteBackground":false,' +
  '"navbarBackgroundColor":"#aa80c6","timelineHeaderBackgroundColor":"#6bc0f5",' +
  '"todoListHeaderBackgroundColor":"#6bc0f5","reminderTimes":[{"time":3600,"enabled":true}],' +
  '"clockBackground":"linear-gradient(135deg, #ff6b6b, #a866ee, #5b7fff, #33d9b2)",' +
  '"syncFirstTaskWithTitle":true,"muteFinishedTodos":true,"backgroundMode":false,' +
  '"remindAtDue":true,"appearance":"system"}'

const EMPTY_ALL_DATA = `{
  "systemSettings": {
    "siteName": "Vesk便利贴",
    "logo": "/vesk-logo.svg",
    "todoTasksWhiteBackground": false,
    "navbarBackgroundColor": "#aa80c6",
    "timelineHeaderBackgroundColor": "#6bc0f5",
    "todoListHeaderBackgroundColor": "#6bc0f5",
    "reminderTimes": [
      {
        "time": 3600,
        "enabled": true
      }
    ],
    "clockBackground": "linear-gradient(135deg, #ff6b6b, #a866ee, #5b7fff, #33d9b2)",
    "syncFirstTaskWithTitle": true,
    "muteFinishedTodos": true,
    "backgroundMode": false,
    "remindAtDue": true,
    "appearance": "system"
  },
  "todoList": [],
  "notes": [],
  "plans": []
}`

const IMPORTED = '✅数据导入成功！导入前的数据已自动备份，可在“备份与恢复”中恢复。'

/** A time of day twelve hours from now: no reminder point the tests set comes near it. */
function farTimeOfDay() {
  const at = new Date(Date.now() + 12 * 3600 * 1000)
  const pad = (n) => String(n).padStart(2, '0')
  return `${pad(at.getHours())}:${pad(at.getMinutes())}:00`
}

const DAILY_CARD = {
  id: '1718000000000',
  title: '每日喝水 💧',
  datetime: farTimeOfDay(),
  type: 'day',
  tasks: [{ id: '1718000000000abc', content: '八杯水', completed: false }],
  icon: '⭐',
  bgColor: '#FFADAD',
  // Stamped already: the page stamps a recurring card without one, a change of its own.
  occurrenceDate: '2024-06-10',
}

const css = (app, selector, property) =>
  app.session.execute((s, p) => getComputedStyle(document.querySelector(s))[p], selector, property)

async function shownRows(app) {
  return app.session.execute(() =>
    [...document.querySelectorAll('.reminder-row')].map((row) => [
      row.querySelector('input[type="checkbox"]').checked,
      ...[...row.querySelectorAll('input[type="number"]')].map((field) => field.value),
      row.querySelector('.reminder-row__delete').disabled,
    ]),
  )
}

/** Every file of the documents folder with its text. */
function documentFiles(app) {
  const folder = documentsFolder(app.home)
  return Object.fromEntries(
    readdirSync(folder).map((name) => [name, readFileSync(join(folder, name), 'utf8')]),
  )
}

async function settingsStored(app) {
  return JSON.parse(await app.storage('systemSettings'))
}

async function activePreset(app) {
  return app.session.execute(() =>
    [...document.querySelectorAll('.clock-preset--active .clock-preset__caption')].map(
      (caption) => caption.textContent,
    ),
  )
}

describe('settings take effect', () => {
  let app
  before(async () => {
    app = await launchSettingsApp()
  })
  after(() => app?.stop())

  test('every setting changes what reads it, stays when the page is left, and reset restores the defaults', async () => {
    await seed(app, {
      todoList: JSON.stringify([DAILY_CARD]),
      plans: '[{"id":1}]',
    })
    await openSettings(app)

    // Site name: emptied, then typed key by key; the navbar follows.
    const siteName = await app.session.find('#settings-site-name')
    await siteName.type(SELECT_ALL)
    await siteName.type(BACKSPACE)
    await waitFor(
      async () => (await app.session.find('.top-navbar__title').then((t) => t.text())) === '',
      {
        message: 'an empty site name in the navbar',
      },
    )
    await waitFor(async () => (await settingsStored(app)).siteName === '', {
      message: 'the empty site name stored',
    })
    await siteName.type('我的备忘')
    await waitFor(
      async () => (await (await app.session.find('.top-navbar__title')).text()) === '我的备忘',
      {
        message: 'the typed site name in the navbar',
      },
    )
    await waitFor(async () => (await settingsStored(app)).siteName === '我的备忘', {
      message: 'the typed site name stored',
    })

    // The navbar follows the native colour chooser while the user is still choosing.
    const navbarSeen = await chooseColour(
      app,
      'navbarBackgroundColor',
      [
        [4, 2],
        [0, 0],
        [6, 4],
      ],
      ['nav.top-navbar', 'backgroundColor'],
    )
    assert.equal(new Set(navbarSeen.map((s) => s.value)).size, 3)
    for (const { value, shown } of navbarSeen) {
      assert.match(value, /^#[0-9a-f]{6}$/)
      assert.equal(shown, rgb(value))
    }
    const navbarColour = navbarSeen.at(-1).value
    const [timelineColour] = (
      await chooseColour(app, 'timelineHeaderBackgroundColor', [[1, 3]])
    ).map((s) => s.value)
    const [listColour] = (await chooseColour(app, 'todoListHeaderBackgroundColor', [[2, 4]])).map(
      (s) => s.value,
    )

    await (await app.session.find('.clock-preset[title="海洋渐变"]')).click()
    assert.deepEqual(await activePreset(app), ['🐬 海洋'])
    await (await app.session.find('[data-field="todoTasksWhiteBackground"]')).click()
    await (await app.session.find('[data-field="syncFirstTaskWithTitle"]')).click()

    // 1 hour, then "90" typed into the minutes: 1 h + 90 min = 2 h 30 min.
    const minutes = await app.session.find('.reminder-row__number--minutes')
    await minutes.type(SELECT_ALL)
    await minutes.type('90')
    await waitFor(
      async () => JSON.stringify(await shownRows(app)) === '[[true,"2","30","0",true]]',
      {
        message: 'the carried-over time',
      },
    )
    await (await buttonByText(app, ' 添加提醒时间点 ')).click()
    await waitFor(async () => (await shownRows(app)).length === 2, {
      message: 'a second point',
    })
    assert.deepEqual(await shownRows(app), [
      [true, '2', '30', '0', false],
      [true, '0', '10', '0', false],
    ])
    // The added point holds the caret; it applies once its row is left, as a
    // user leaves it by clicking elsewhere on the page.
    const reminderGroup = await app.session.execute(() =>
      [...document.querySelectorAll('.settings-group__title')].findIndex(
        (title) => title.textContent === '提醒设置',
      ),
    )
    await (await app.session.findAll('.settings-group__title'))[reminderGroup].click()
    await waitFor(
      async () =>
        JSON.stringify((await settingsStored(app)).reminderTimes) ===
        '[{"time":9000,"enabled":true},{"time":600,"enabled":true}]',
      { message: 'both reminder points stored' },
    )

    const expected = {
      siteName: '我的备忘',
      logo: '/vesk-logo.svg',
      todoTasksWhiteBackground: true,
      navbarBackgroundColor: navbarColour,
      timelineHeaderBackgroundColor: timelineColour,
      todoListHeaderBackgroundColor: listColour,
      reminderTimes: [
        { time: 9000, enabled: true },
        { time: 600, enabled: true },
      ],
      clockBackground: 'linear-gradient(135deg, #2193b0, #6dd5ed)',
      syncFirstTaskWithTitle: false,
      muteFinishedTodos: true,
      backgroundMode: false,
      remindAtDue: true,
      appearance: 'system',
    }
    await waitFor(async () => (await app.storage('systemSettings')) === JSON.stringify(expected), {
      message: `the settings stored as ${JSON.stringify(expected)}`,
    })

    // The dashboard clock and the card tiles.
    await openPage(app, '首页', '.dashboard-clock')
    assert.equal(
      await css(app, '.dashboard-clock', 'backgroundImage'),
      'linear-gradient(135deg, rgb(33, 147, 176), rgb(109, 213, 237))',
    )
    await waitFor(
      () => app.session.execute(() => !!document.querySelector('.todo-card__content')),
      {
        message: "today's card on the dashboard",
      },
    )
    assert.equal(await css(app, '.todo-card__content', 'backgroundColor'), 'rgb(255, 255, 255)')

    // The two headers of the todo page.
    await openPage(app, '待办', '.todo-timeline__header')
    assert.equal(await css(app, '.todo-timeline__header', 'backgroundColor'), rgb(timelineColour))
    assert.equal(await css(app, '.todo-list__header', 'backgroundColor'), rgb(listColour))
    assert.equal(await css(app, 'nav.top-navbar', 'backgroundColor'), rgb(navbarColour))

    // Back on the page: exactly what was last changed.
    await openSettings(app)
    const form = await app.session.execute(() => ({
      siteName: document.querySelector('#settings-site-name').value,
      colours: [...document.querySelectorAll('input[type="color"]')].map((i) => i.value),
      white: document.querySelector('[data-field="todoTasksWhiteBackground"]').checked,
      sync: document.querySelector('[data-field="syncFirstTaskWithTitle"]').checked,
    }))
    assert.deepEqual(form, {
      siteName: '我的备忘',
      colours: [navbarColour, timelineColour, listColour],
      white: true,
      sync: false,
    })
    assert.deepEqual(await activePreset(app), ['🐬 海洋'])
    assert.equal((await shownRows(app)).length, 2)

    // Reset: asked first, then every default, the other data untouched.
    await (await buttonByText(app, ' 重置为默认值 ')).click()
    const confirm = await waitFor(() => app.session.find('.confirm-dialog__confirm'), {
      message: 'the reset question',
    })
    await confirm.click()
    await waitFor(async () => (await app.storage('systemSettings')) === DEFAULT_SETTINGS_TEXT, {
      message: 'the default settings stored',
    })
    assert.equal(await css(app, 'nav.top-navbar', 'backgroundColor'), 'rgb(170, 128, 198)')
    assert.equal(await (await app.session.find('.top-navbar__title')).text(), 'Vesk便利贴')
    assert.deepEqual(await activePreset(app), ['🌈 彩虹'])
    assert.deepEqual(await shownRows(app), [[true, '1', '0', '0', true]])
    assert.equal(await app.storage('todoList'), JSON.stringify([DAILY_CARD]))
    assert.equal(await app.storage('plans'), '[{"id":1}]')
  })
})

describe('export and import', () => {
  test('exports all data from empty storage as the exact file', async () => {
    const app = await launchSettingsApp()
    try {
      await openSettings(app)
      await recordDownloads(app)
      await (await buttonByText(app, ' 导出所有数据 ')).click()
      const saved = await acceptSaveDialog(app, 'all-data.json')
      assert.equal(
        saved.bytes.equals(Buffer.from(EMPTY_ALL_DATA, 'utf8')),
        true,
        saved.bytes.toString(),
      )
      const [generated] = await recordedDownloads(app)
      assert.deepEqual(generated, {
        type: 'application/json',
        text: EMPTY_ALL_DATA,
      })
      // Export changes nothing, and writes nothing to empty storage.
      assert.equal(await app.storage('systemSettings'), null)
      assert.equal(await app.storage('todoList'), null)
    } finally {
      await app.stop()
    }
  })

  test('the four files are saved as generated and each imports its sections back', async () => {
    const app = await launchSettingsApp()
    const scratch = mkdtempSync(join(tmpdir(), 'vesk-settings-'))
    try {
      const settings = JSON.stringify({
        ...JSON.parse(DEFAULT_SETTINGS_TEXT),
        siteName: '备份前 📦',
        navbarBackgroundColor: '#336699',
        reminderTimes: [
          { time: 1800, enabled: true },
          { time: 60, enabled: false },
        ],
      })
      const todoList = JSON.stringify([
        DAILY_CARD,
        {
          id: '1718000000500',
          title: '月报',
          datetime: '17:00:00',
          type: 'month',
          tasks: [],
          icon: '📊',
          bgColor: '#C7CEEA',
          dayOfMonth: 28,
          occurrenceDate: '2024-05-28',
        },
      ])
      const notes = JSON.stringify([
        {
          id: 'note-1718000000000-abcdefghi',
          createdAt: 1718000000000,
          updatedAt: 1718000000001,
          title: '笔记一',
          content: '**粗体** 与 emoji 🎉',
          tags: ['工作', '想法'],
        },
      ])
      const plans =
        '[{"id":7,"createTime":1718000000000,"name":"搬家 🚚","items":[{"id":8,"name":"打包",' +
        '"completed":1,"createTime":1718000000001}],"completed":1}]'
      const original = { systemSettings: settings, todoList, notes, plans }
      await seed(app, original)
      await openSettings(app)
      await recordDownloads(app)

      const files = {}
      for (const [label, fileName, sections] of [
        [' 导出系统设置 ', 'system-settings.json', ['systemSettings']],
        [' 导出待办事项 ', 'todo-list.json', ['todoList']],
        [' 导出笔记 ', 'notes.json', ['notes']],
        [' 导出所有数据 ', 'all-data.json', ['systemSettings', 'todoList', 'notes', 'plans']],
      ]) {
        await (await buttonByText(app, label)).click()
        const saved = await acceptSaveDialog(app, fileName)
        const generated = (await recordedDownloads(app)).at(-1)
        assert.equal(saved.bytes.equals(Buffer.from(generated.text, 'utf8')), true, fileName)
        const parsed = JSON.parse(saved.bytes.toString('utf8'))
        assert.deepEqual(Object.keys(parsed), sections)
        for (const key of sections) assert.equal(JSON.stringify(parsed[key]), original[key], key)
        files[fileName] = saved.path
      }

      // Other data now; each partial file brings back its own section only.
      const other = {
        systemSettings: null,
        todoList: '[]',
        notes: JSON.stringify([{ ...JSON.parse(notes)[0], id: 'note-2', tags: ['别的'] }]),
        plans: '[]',
      }
      await seed(app, other)
      await openSettings(app)

      await chooseFile(app, files['system-settings.json'])
      await waitFor(async () => (await app.storage('systemSettings')) === settings, {
        message: 'the settings imported',
      })
      // The toast follows the save of the last document, a moment after the settings file.
      await waitForToast(app, IMPORTED, 'the import toast')
      assert.equal(await css(app, 'nav.top-navbar', 'backgroundColor'), 'rgb(51, 102, 153)')
      assert.equal(
        await app.session.execute(() => document.querySelector('#settings-site-name').value),
        '备份前 📦',
      )
      assert.deepEqual(await shownRows(app), [
        [true, '0', '30', '0', false],
        [false, '0', '1', '0', false],
      ])
      assert.equal(await app.storage('todoList'), '[]')
      assert.equal(await app.storage('notes'), other.notes)

      await chooseFile(app, files['todo-list.json'])
      await waitFor(async () => (await app.storage('todoList')) === todoList, {
        message: 'the cards imported',
      })
      assert.equal(await app.storage('notes'), other.notes)

      await chooseFile(app, files['notes.json'])
      await waitFor(async () => (await app.storage('notes')) === notes, {
        message: 'the notes imported',
      })

      // All data over other data, twice in a row from the same file.
      await seed(app, other)
      await openSettings(app)
      await chooseFile(app, files['all-data.json'])
      await waitFor(
        async () =>
          (await app.storage('systemSettings')) === settings &&
          (await app.storage('todoList')) === todoList &&
          (await app.storage('notes')) === notes &&
          (await app.storage('plans')) === plans,
        { message: 'all data imported, plans included' },
      )
      // Changed on the page, then the same file again puts it back.
      await (await app.session.find('#settings-site-name')).type('!')
      await waitFor(async () => (await settingsStored(app)).siteName === '备份前 📦!', {
        message: 'the edited site name stored',
      })
      await chooseFile(app, files['all-data.json'])
      await waitFor(async () => (await app.storage('systemSettings')) === settings, {
        message: 'the same file imported a second time',
      })
      assert.equal(await app.storage('todoList'), todoList)
      assert.equal(await app.storage('plans'), plans)

      // A file with a broken note changes nothing at all.
      await waitForNoToast(app)
      const before = documentFiles(app)
      const broken = join(scratch, 'broken.json')
      const bad = JSON.parse(readFileSync(files['all-data.json'], 'utf8'))
      bad.systemSettings.siteName = '不该生效'
      delete bad.notes[0].tags
      writeFileSync(broken, JSON.stringify(bad))
      await chooseFile(app, broken)
      await waitForToast(
        app,
        '❌导入失败：笔记第 1 项的“tags”缺失或类型不对，应为文本列表',
        'the failure toast',
      )
      assert.deepEqual(documentFiles(app), before)
      assert.equal(await (await app.session.find('.top-navbar__title')).text(), '备份前 📦')

      // Each refused file has its own message, and the same file can be chosen again.
      const duplicate = join(scratch, 'duplicate.json')
      const twice = JSON.parse(readFileSync(files['all-data.json'], 'utf8'))
      twice.plans.push({ ...twice.plans[0], name: '同号' })
      writeFileSync(duplicate, JSON.stringify(twice))
      const empty = join(scratch, 'empty.json')
      writeFileSync(empty, '{"other": []}')
      for (const [file, message] of [
        [duplicate, /^❌导入失败：计划中编号 \S+ 出现了两次$/],
        [duplicate, /^❌导入失败：计划中编号 \S+ 出现了两次$/],
        [
          empty,
          /^❌导入失败：文件中没有可导入的数据（需要 systemSettings、todoList、notes 或 plans 之一）$/,
        ],
      ]) {
        // The same text again would change nothing in a toast still shown.
        await waitForNoToast(app)
        await chooseFile(app, file)
        await waitForToast(app, message)
      }
      assert.deepEqual(documentFiles(app), before)
    } finally {
      rmSync(scratch, { recursive: true, force: true })
      await app.stop()
    }
  })
})
