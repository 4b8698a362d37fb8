// Helpers for the backup tests: the backup folder of a private home, runs of
// the app on one home one after the other, and the settings group.
import { existsSync, readFileSync, readdirSync } from 'node:fs'
import { join } from 'node:path'
import {
  isAlive,
  launchApp,
  makeHome,
  processesOfHome,
  readDocument,
  waitFor,
} from './app.mjs'

export const BACKUP_NAME = /^backup-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d-\d{3}Z\.json$/

export const backupFolder = (home) => join(home.dataFolder, 'backups')

/** Names of the backup files, oldest first. */
export function backupFiles(home) {
  const folder = backupFolder(home)
  if (!existsSync(folder)) return []
  return readdirSync(folder)
    .filter((name) => BACKUP_NAME.test(name))
    .sort()
}

export function allFiles(home) {
  const folder = backupFolder(home)
  return existsSync(folder) ? readdirSync(folder).sort() : []
}

export function readBackupFile(home, name) {
  return JSON.parse(readFileSync(join(backupFolder(home), name), 'utf8'))
}

export function newestBackup(home) {
  const name = backupFiles(home).at(-1)
  return name === undefined ? null : { name, data: readBackupFile(home, name) }
}

/** Waits until a backup newer than `after` (a name or null) exists and returns it. */
export function waitForBackupAfter(home, after, message = 'a new backup') {
  return waitFor(
    () => {
      const newest = backupFiles(home).at(-1)
      return newest !== undefined && (after === null || newest > after) && newestBackup(home)
    },
    { timeout: 60000, message },
  )
}

/**
 * Runs of the app one after the other on one private home. `end()` stops the
 * last run and removes the home once every process of it has ended.
 */
export function homeForRuns() {
  const home = makeHome()
  let app = null
  const waitForProcesses = () =>
    waitFor(() => processesOfHome(home.path).length === 0, {
      timeout: 60000,
      message: 'the processes of the run to end',
    })
  return {
    home,
    async launch() {
      if (app) await this.stop()
      app = await launchApp({ home, ownsHome: false })
      return app
    },
    async stop() {
      if (!app) return
      const current = app
      app = null
      await current.stop()
      await waitForProcesses()
    },
    /** Ends the run at once, as a crash or `kill -9` would. */
    async kill() {
      const current = app
      app = null
      process.kill(current.pid, 'SIGKILL')
      await waitFor(() => !isAlive(current.pid), {
        message: 'the killed app to end',
      })
      await current.stop()
      await waitForProcesses()
    },
    async end() {
      try {
        await this.stop()
      } finally {
        await home.dispose()
      }
    },
  }
}

/** The stored texts of the four documents, as the host wrote them. */
export function storedDocuments(app) {
  return Object.fromEntries(
    ['systemSettings', 'todoList', 'notes', 'plans'].map((key) => [key, readDocument(app.home, key)]),
  )
}

/** The documents of a backup file as the stored texts they came from. */
export function documentsOf(data) {
  return Object.fromEntries(
    ['systemSettings', 'todoList', 'notes', 'plans'].map((key) => [
      key,
      key in data ? JSON.stringify(data[key]) : null,
    ]),
  )
}

/** The rows of the backup list: [time, counts, size]. */
export function backupRows(app) {
  return app.session.execute(() =>
    [...document.querySelectorAll('.backup-group__item')].map((row) => ({
      name: row.dataset.name,
      time: row.querySelector('.backup-group__time').textContent.trim(),
      counts: row.querySelector('.backup-group__counts').textContent.replace(/\s+/g, ' ').trim(),
      size: row.querySelector('.backup-group__size').textContent.trim(),
    })),
  )
}
