// Start-up work that the first screen does not show waits until that screen
// is painted: a frame callback runs just before the paint, and a task queued
// from it runs after. A window that starts hidden draws no frames, so a short
// time-out runs the work all the same.

const HIDDEN_START_MS = 250

/** Runs `work` once, after the next paint (or soon, when nothing is painted); returns a cancel. */
export function afterFirstFrame(work: () => void): () => void {
  let done = false
  let task: ReturnType<typeof setTimeout> | undefined
  const run = (): void => {
    if (done) return
    done = true
    clearTimeout(fallback)
    clearTimeout(task)
    cancelAnimationFrame(frame)
    work()
  }
  const fallback = setTimeout(run, HIDDEN_START_MS)
  const frame = requestAnimationFrame(() => {
    task = setTimeout(run, 0)
  })
  return () => {
    done = true
    clearTimeout(fallback)
    clearTimeout(task)
    cancelAnimationFrame(frame)
  }
}
