import { defineConfig } from 'vite'
import vue from '@vitejs/plugin-vue'
import { hljsLanguages } from './tools/hljsLanguages.ts'
import { dropUnrenderedCompletions } from './tools/mdEditorCompletions.ts'

// The build output is compiled into the host executable and served from the
// app scheme's root, so every asset address is absolute.
export default defineConfig({
  base: '/',
  publicDir: 'static',
  plugins: [vue(), hljsLanguages(), dropUnrenderedCompletions()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // WebKitGTK 2.50 and newer; no legacy transforms needed.
    target: 'es2022',
    // Nothing else is ever served; keep asset names stable in form.
    assetsInlineLimit: 0,
  },
  test: {
    environment: 'happy-dom',
    setupFiles: ['./shared/vitestSetup.ts'],
    // Only bounds a hang: on a loaded machine a mount can take many seconds.
    // Above the 30 s a test's own waits allow, so a hang names its wait.
    testTimeout: 60_000,
    hookTimeout: 60_000,
    // Through Vite's transforms, so the tests see the editor as it is
    // bundled; the rule engine's Node entry is a bundle without named exports.
    server: { deps: { inline: ['md-editor-v3', 'rrule'] } },
    projects: [
      {
        extends: true,
        test: {
          name: 'unit',
          include: ['**/*.test.ts'],
          exclude: ['node_modules/**', 'dist/**', '**/*.newyork.test.ts'],
        },
      },
      // Tables that need a zone with daylight saving run in one, whatever
      // the machine's own zone is.
      {
        extends: true,
        test: {
          name: 'new-york',
          include: ['**/*.newyork.test.ts'],
          exclude: ['node_modules/**', 'dist/**'],
          env: { TZ: 'America/New_York' },
        },
      },
    ],
  },
})
