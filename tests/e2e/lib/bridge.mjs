// The command bridge driven from the page of a running app, for tests and
// benchmarks that speak to the host as the page does.

/** Calls a bridge command from the page; resolves with {ok, value} or {ok: false, error}. */
export function invoke(app, cmd, args = {}) {
  return app.session.executeAsync((cmd, args) => window.veskBridge.invoke(cmd, args), cmd, args)
}

/** Runs `fn` in the page and resolves with its value; rejects with the page's error. */
export async function inPage(app, fn, ...args) {
  const answer = await app.session.executeAsync(fn, ...args)
  if (!answer.ok) throw new Error(answer.error)
  return answer.value
}

/** A notes document of at least `bytes` bytes, `content` in every note. */
export function notesOfSize(bytes, content = '内容 '.repeat(200)) {
  const notes = []
  for (let i = 0, size = 0; size < bytes; i += 1) {
    const note = {
      id: `n${i}`,
      createdAt: i,
      updatedAt: i,
      title: `笔记 ${i}`,
      content,
      tags: ['a'],
    }
    notes.push(note)
    size += Buffer.byteLength(JSON.stringify(note)) + 1
  }
  return JSON.stringify(notes)
}

/**
 * Sends `text` from the page as upload `id` of `command` (document_upload,
 * backup_upload) in pieces of `pieceChars` characters (1 Mi unless given).
 */
export function upload(app, command, id, text, pieceChars = 1 << 20) {
  return inPage(
    app,
    async (command, id, text, pieceChars) => {
      for (let at = 0; at < text.length; at += pieceChars)
        await window.veskBridge.invoke(command, {
          upload: id,
          text: text.slice(at, at + pieceChars),
        })
    },
    command,
    id,
    text,
    pieceChars,
  )
}

/**
 * Sends `slow` and then `quick` (each [cmd, args]) at once from the page;
 * the commands in the order their answers came, and the slow one's answer.
 */
export function answerOrder(app, slow, quick) {
  return inPage(
    app,
    async (slow, quick) => {
      const answered = []
      const first = window.veskBridge.invoke(...slow).then((value) => {
        answered.push(slow[0])
        return value
      })
      const second = window.veskBridge.invoke(...quick).then(() => answered.push(quick[0]))
      const value = await first
      await second
      return { answered, value }
    },
    slow,
    quick,
  )
}

/** Every document as the page loads it: documents_load, then the pieces of each long text. */
export function loadDocuments(app) {
  return inPage(app, async () => {
    const loaded = await window.veskBridge.invoke('documents_load', {})
    for (const [name, text] of Object.entries(loaded.documents)) {
      if (text === null || typeof text === 'string') continue
      let whole = ''
      for (let last = false; !last;) {
        const piece = await window.veskBridge.invoke('document_download', {
          download: text.download,
        })
        whole += piece.text
        last = piece.last
      }
      loaded.documents[name] = whole
    }
    return loaded
  })
}
