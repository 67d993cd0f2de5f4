// The few browser objects the Tailwind compilers touch. Every style text looks like a style element of type
// text/tailwindcss, all class names like the class list of one element, and the style element the compiler
// creates and fills is `__out`.
{
  const noop = () => {}
  globalThis.window = globalThis
  globalThis.self = globalThis
  globalThis.console = { log: noop, warn: noop, error: noop, info: noop, debug: noop }
  globalThis.performance = { now: () => 0, mark: noop, measure: noop }
  globalThis.structuredClone = (value) => JSON.parse(JSON.stringify(value))
  globalThis.Node = { ELEMENT_NODE: 1 }
  globalThis.URL = class URL {
    constructor(href) {
      this.href = String(href)
    }
  }
  globalThis.__observers = []
  globalThis.MutationObserver = class MutationObserver {
    constructor(cb) {
      this.cb = cb
      __observers.push(this)
    }
    observe() {}
    disconnect() {}
  }
  globalThis.__out = { textContent: '', isConnected: true }
  const styleElement = (text) => ({
    textContent: text,
    tagName: 'STYLE',
    nodeType: 1,
    getAttribute: () => 'text/tailwindcss',
  })
  globalThis.document = {
    documentElement: {},
    body: {},
    head: { append: noop, appendChild: noop },
    createElement: () => __out,
    querySelectorAll(selector) {
      if (String(selector).startsWith('style')) return __styles.map(styleElement)
      if (selector === '[class]') return [{ classList: __classes }]
      return []
    },
  }
}
