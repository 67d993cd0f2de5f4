// One Tailwind compile in node, the way the program's host runs it: a fresh context, the host's prelude,
// the compiler build, in v3 mode the page scripts (their exceptions passed over) and the trigger, all as
// strict scripts; then the pending jobs; the result is `__out.textContent`.
import vm from 'node:vm'
import { readFileSync } from 'node:fs'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..')
const hostFolder = join(root, 'src/design-core/tailwind')

// The scripts of both modes; `generated` is the folder of the build's tailwind-v3.js and tailwind-v4.js.
export function loadScripts(generated) {
  return {
    prelude: readFileSync(join(hostFolder, 'prelude.js'), 'utf8'),
    trigger: readFileSync(join(hostFolder, 'trigger.js'), 'utf8'),
    v3: readFileSync(join(generated, 'tailwind-v3.js'), 'utf8'),
    v4: readFileSync(join(generated, 'tailwind-v4.js'), 'utf8'),
  }
}

function strict(context, source, filename) {
  return vm.runInContext('"use strict";' + source, context, { filename })
}

export async function compile(scripts, { mode, classes = [], styles = [], pageScripts = [] }) {
  const context = vm.createContext({ __inputs: JSON.stringify({ classes, styles }) })
  vm.runInContext('globalThis.__classes = JSON.parse(__inputs).classes; globalThis.__styles = JSON.parse(__inputs).styles; delete globalThis.__inputs', context)
  strict(context, scripts.prelude, 'prelude.js')
  if (mode === 'v4') {
    strict(context, scripts.v4, 'tailwind-v4.js')
  } else {
    strict(context, scripts.v3, 'tailwind-v3.js')
    for (const script of pageScripts) {
      try {
        strict(context, script, 'page-script.js')
      } catch {}
    }
    strict(context, scripts.trigger, 'trigger.js')
  }
  // Microtasks all run before an immediate does.
  await new Promise((done) => setImmediate(done))
  const text = vm.runInContext('__out.textContent', context)
  if (typeof text !== 'string') throw new TypeError('__out.textContent is not a string')
  return text
}
