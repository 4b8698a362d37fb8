// Runs in every test file before its tests.
import { afterAll } from 'vitest'

// The Markdown kit zooms preview images through a 200 ms debounce that it
// never cancels. A test file's DOM must outlive that timer, or it fires into
// a torn-down window and fails the run. A later, longer timer always fires
// after it, whatever the machine's load.
afterAll(() => new Promise<void>((done) => setTimeout(done, 250)))
