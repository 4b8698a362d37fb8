// Start-up, in this order: stylesheet, documents loaded into the store,
// router, app mounted. Everything is in memory before anything is drawn, so
// the first frame already shows the stored site name and navbar colour.

import './tokens.css'
import './style.css'
import { createApp } from 'vue'
import { loadAppStore } from '../store/AppStore'
import { openStore } from '../store/openStore'
import { startAutoBackup } from '../backups/backups'
import { watchStorageUse } from '../backups/storageUse'
import App from './App.vue'
import { afterFirstFrame } from './afterFirstFrame'
import { createAppRouter } from './router'
import { followTheme } from './theme'
import { ALARM_SOUND_SRC, AudioManager, TodoReminderChecker } from '../todo/reminders'
import { syncBackgroundMode } from '../settings/desktopIntegration'
import { startSync } from '../sync/syncService'
import { startTrashUpkeep } from '../trash/trashService'

function start(): void {
  loadAppStore()

  // The host learns whether closing the window keeps the program running.
  syncBackgroundMode()

  // The sound player, then the reminder checker, whose creation preloads the
  // alarm sound.
  AudioManager.getInstance()
  TodoReminderChecker.getInstance()

  const router = createAppRouter()

  // Already cached by the checker, so nothing loads twice.
  AudioManager.getInstance().preloadAudio(ALARM_SOUND_SRC)

  // Before the first frame, so a dark desktop never sees a light flash.
  followTheme()

  createApp(App).use(router).mount('#app')

  startAutoBackup()
  // None of these shows on the first screen; each reads documents in full.
  afterFirstFrame(() => {
    watchStorageUse()
    startTrashUpkeep()
    void startSync()
  })
}

openStore().then(start, (error: unknown) => {
  // Nothing is shown that a save could write over: the stored data stays as it is.
  console.error('Failed to load the stored data:', error)
  const app = document.getElementById('app')
  if (app) app.textContent = '无法读取已保存的数据，请重新启动程序。'
})
