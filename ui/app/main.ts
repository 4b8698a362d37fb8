// Start-up, in this order: stylesheet, store loaded, router, app mounted.
// The store is loaded before anything is drawn, so the first frame already
// shows the stored site name and navbar colour.

import './style.css'
import { createApp } from 'vue'
import { loadAppStore } from '../store/AppStore'
import App from './App.vue'
import { createAppRouter } from './router'

loadAppStore()

// ── REMINDER HOOK (create): the sound player `AudioManager`, then the
//    checker `TodoReminderChecker`, whose creation preloads the alarm sound. ──

const router = createAppRouter()

// ── REMINDER HOOK (preload): AudioManager.preloadAudio('/sounds/dingdong.wav')
//    (already cached by the checker, so nothing loads twice). ──

createApp(App).use(router).mount('#app')

// ── REMINDER HOOK (start again): TodoReminderChecker.startChecking() — no
//    effect, the checker made its timer when App was mounted. ──
