// A small W3C WebDriver client for WebKitWebDriver: just the commands the
// end-to-end tests use.

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf'

export class WebDriverError extends Error {
  constructor(command, status, value) {
    super(`${command} → ${status} ${value?.error ?? ''}: ${value?.message ?? JSON.stringify(value)}`)
    this.status = status
    this.error = value?.error
  }
}

async function request(base, method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json; charset=utf-8' },
    body: body === undefined ? undefined : JSON.stringify(body),
  })
  const text = await response.text()
  const json = text ? JSON.parse(text) : {}
  if (!response.ok) throw new WebDriverError(`${method} ${path}`, response.status, json.value)
  return json.value
}

export class Session {
  constructor(base, id) {
    this.base = base
    this.id = id
  }

  static async create(base, capabilities) {
    const value = await request(base, 'POST', '/session', { capabilities })
    return new Session(base, value.sessionId)
  }

  cmd(method, path, body) {
    return request(this.base, method, `/session/${this.id}${path}`, body)
  }

  navigate(url) {
    return this.cmd('POST', '/url', { url })
  }
  url() {
    return this.cmd('GET', '/url')
  }
  title() {
    return this.cmd('GET', '/title')
  }
  refresh() {
    return this.cmd('POST', '/refresh', {})
  }
  /** Runs `fn` (a function or its source) in the page with the given arguments. */
  execute(fn, ...args) {
    const script = typeof fn === 'function' ? `return (${fn}).apply(null, arguments)` : fn
    return this.cmd('POST', '/execute/sync', { script, args })
  }
  /** Runs an async function in the page and waits for its promise. */
  executeAsync(fn, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      Promise.resolve((${fn}).apply(null, Array.prototype.slice.call(arguments, 0, -1)))
        .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error && error.message !== undefined ? error.message : error) }));`
    return this.cmd('POST', '/execute/async', { script, args })
  }
  async find(css) {
    const value = await this.cmd('POST', '/element', { using: 'css selector', value: css })
    return new Element(this, value[ELEMENT])
  }
  async findAll(css) {
    const values = await this.cmd('POST', '/elements', { using: 'css selector', value: css })
    return values.map((v) => new Element(this, v[ELEMENT]))
  }
  windowRect() {
    return this.cmd('GET', '/window/rect')
  }
  minimize() {
    return this.cmd('POST', '/window/minimize', {})
  }
  /**
   * The window as a base64 PNG. The engine draws on the CPU, and then its
   * snapshot waits for the next paint, which a still page never makes: a
   * near-invisible pixel in the corner keeps it painting meanwhile.
   */
  async screenshot() {
    await this.execute(() => {
      const mark = document.createElement('div')
      mark.id = 'vesk-paint-mark'
      mark.style.cssText =
        'position:fixed;right:0;bottom:0;width:1px;height:1px;pointer-events:none;opacity:0'
      document.documentElement.append(mark)
      let n = 0
      window.__veskPaintMark = setInterval(() => {
        mark.style.opacity = n++ % 2 ? '0' : '0.01'
      }, 50)
    })
    try {
      return await this.cmd('GET', '/screenshot')
    } finally {
      await this.execute(() => {
        clearInterval(window.__veskPaintMark)
        document.getElementById('vesk-paint-mark')?.remove()
      })
    }
  }
  acceptAlert() {
    return this.cmd('POST', '/alert/accept', {})
  }
  dismissAlert() {
    return this.cmd('POST', '/alert/dismiss', {})
  }
  alertText() {
    return this.cmd('GET', '/alert/text')
  }
  setTimeouts(timeouts) {
    return this.cmd('POST', '/timeouts', timeouts)
  }
  delete() {
    return request(this.base, 'DELETE', `/session/${this.id}`)
  }
}

export class Element {
  constructor(session, id) {
    this.session = session
    this.id = id
  }
  cmd(method, path, body) {
    return this.session.cmd(method, `/element/${this.id}${path}`, body)
  }
  click() {
    return this.cmd('POST', '/click', {})
  }
  clear() {
    return this.cmd('POST', '/clear', {})
  }
  type(text) {
    return this.cmd('POST', '/value', { text })
  }
  text() {
    return this.cmd('GET', '/text')
  }
  property(name) {
    return this.cmd('GET', `/property/${name}`)
  }
  css(name) {
    return this.cmd('GET', `/css/${name}`)
  }
  displayed() {
    return this.cmd('GET', '/displayed')
  }
  async find(css) {
    const value = await this.cmd('POST', '/element', { using: 'css selector', value: css })
    return new Element(this.session, value[ELEMENT])
  }
  async findAll(css) {
    const values = await this.cmd('POST', '/elements', { using: 'css selector', value: css })
    return values.map((v) => new Element(this.session, v[ELEMENT]))
  }
}
