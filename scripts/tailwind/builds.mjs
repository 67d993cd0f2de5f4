// Generates the Tailwind CSS compiler builds that the program embeds, from the pinned packages in
// node_modules (scripts/install-deps.sh installs them with `npm ci`):
//   tailwind-v4.js   @tailwindcss/browser's dist/index.global.js, unchanged
//   tailwind-v3.js   tailwindcss 3 bundled by esbuild with v3-entry.js
//   builds.cpp       both builds, the host's prelude and trigger, and the licences, as byte arrays
// Usage: node scripts/tailwind/builds.mjs <output folder>
// Either build differing from its pinned SHA-256 fails the generation: a build is data of the framework.
import { createHash } from 'node:crypto'
import { mkdirSync, readFileSync, writeFileSync, existsSync, renameSync } from 'node:fs'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { createRequire } from 'node:module'

const PINS = {
  v4: 'a60c785630a06196808cbe79e6f7bdb4abcc8f4421a47b56f29338fc84805e3b',
  v3: '01f6a2346a3a9c797d2d315183e8d4a375b1bf7ea9f1e90f5bdb04688d8ad512',
}

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..')
const modules = join(root, 'node_modules')
const out = process.argv[2]
if (!out) fail('usage: builds.mjs <output folder>')

function fail(message) {
  console.error(`tailwind builds: ${message}`)
  process.exit(1)
}

function packageFile(name, file) {
  const path = join(modules, name, file)
  if (!existsSync(path)) fail(`${path} is missing; run scripts/install-deps.sh`)
  return readFileSync(path)
}

function checkVersion(name, version) {
  const found = JSON.parse(packageFile(name, 'package.json')).version
  if (found !== version) fail(`${name} is ${found}, expected ${version}; run scripts/install-deps.sh`)
}

function sha256(bytes) {
  return createHash('sha256').update(bytes).digest('hex')
}

function pinned(label, bytes) {
  const digest = sha256(bytes)
  if (digest !== PINS[label]) fail(`the ${label} build has SHA-256 ${digest}, expected ${PINS[label]}`)
  return bytes
}

checkVersion('@tailwindcss/browser', '4.3.3')
checkVersion('tailwindcss', '3.4.17')
const v4 = pinned('v4', packageFile('@tailwindcss/browser', 'dist/index.global.js'))

const require = createRequire(join(root, 'package.json'))
const esbuild = require('esbuild')
const preflight = readFileSync(join(modules, 'tailwindcss/src/css/preflight.css'), 'utf8')
const emptyModule = { contents: 'export default {}', loader: 'js' }
const bundled = await esbuild.build({
  entryPoints: [join(root, 'scripts/tailwind/v3-entry.js')],
  absWorkingDir: root,
  bundle: true,
  write: false,
  metafile: true,
  format: 'iife',
  platform: 'browser',
  target: 'es2020',
  minify: true,
  legalComments: 'none',
  charset: 'utf8',
  define: {
    'process.env.NODE_ENV': '"production"',
    'process.env.DEBUG': 'undefined',
    'process.env.JEST_WORKER_ID': 'undefined',
    __dirname: '"/"',
  },
  plugins: [
    {
      name: 'browser-shims',
      setup(build) {
        // Node's modules are reached only on paths the page compile never takes (config files, caches).
        build.onResolve({ filter: /^(fs|path|url|crypto|os)$/ }, (args) => ({ path: args.path, namespace: 'empty' }))
        build.onLoad({ filter: /.*/, namespace: 'empty' }, () => emptyModule)
        // Preflight is read from a file next to the plugin in node; here it is inlined.
        build.onLoad({ filter: /tailwindcss[\\/]src[\\/]corePlugins\.js$/ }, (args) => {
          const source = readFileSync(args.path, 'utf8')
          const call = "fs.readFileSync(path.join(__dirname, './css/preflight.css'), 'utf8')"
          if (!source.includes(call)) fail('corePlugins.js no longer reads preflight.css as expected')
          return { contents: source.replace(call, JSON.stringify(preflight)), loader: 'js' }
        })
      },
    },
  ],
})
const v3 = pinned('v3', Buffer.from(bundled.outputFiles[0].contents))

const MIT = `Permission is hereby granted, free of charge, to any person obtaining a copy of this software and
associated documentation files (the "Software"), to deal in the Software without restriction, including
without limitation the rights to use, copy, modify, merge, publish, distribute, sublicense, and/or sell copies
of the Software, and to permit persons to whom the Software is furnished to do so, subject to the following
conditions:

The above copyright notice and this permission notice shall be included in all copies or substantial portions
of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, INCLUDING BUT NOT LIMITED
TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL
THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER IN AN ACTION OF
CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER
DEALINGS IN THE SOFTWARE.`

// The licences of every package that a build holds.
const packages = new Map([['@tailwindcss/browser', join(modules, '@tailwindcss/browser')]])
for (const input of Object.keys(bundled.metafile.inputs)) {
  const match = input.match(/^node_modules\/((?:@[^/]+\/)?[^/]+)\//)
  if (match) packages.set(match[1], join(modules, match[1]))
}
let licences = ''
for (const [name, folder] of [...packages].sort()) {
  const file = ['LICENSE', 'LICENSE.md', 'license', 'LICENSE.txt'].map((f) => join(folder, f)).find(existsSync)
  const manifest = JSON.parse(readFileSync(join(folder, 'package.json')))
  let text
  if (file) text = readFileSync(file, 'utf8').trim()
  else if (manifest.license === 'MIT') {
    const author = typeof manifest.author === 'string' ? manifest.author : manifest.author?.name
    text = `MIT License (declared in its package.json; the package ships no licence file)\n\nCopyright (c) ${author}\n\n${MIT}`
  } else fail(`${name} ships no licence file and is not MIT-licensed`)
  licences += `== ${name} ${manifest.version}\n\n${text}\n\n`
}

function byteArray(name, bytes) {
  const lines = []
  for (let i = 0; i < bytes.length; i += 32) lines.push(Array.from(bytes.subarray(i, i + 32)).join(','))
  return `const unsigned char ${name}[${bytes.length + 1}] = {\n${lines.join(',\n')}${bytes.length ? ',' : ''}0};\n`
}

const embedded = {
  v4_build: v4,
  v3_build: v3,
  prelude: readFileSync(join(root, 'src/design-core/tailwind/prelude.js')),
  trigger: readFileSync(join(root, 'src/design-core/tailwind/trigger.js')),
  licences: Buffer.from(licences),
}
let cpp = '// Generated by scripts/tailwind/builds.mjs from node_modules; not to be edited.\n'
cpp += '#include "design-core/tailwind/builds.h"\n\nnamespace design_core::tailwind {\nnamespace {\n'
for (const [name, bytes] of Object.entries(embedded)) cpp += byteArray(`k_${name}`, bytes)
cpp += '\nstd::string_view view(const unsigned char* bytes, std::size_t size) {\n'
cpp += '    return {reinterpret_cast<const char*>(bytes), size - 1};\n}\n\n}  // namespace\n\n'
for (const name of Object.keys(embedded)) cpp += `std::string_view ${name}() { return view(k_${name}, sizeof k_${name}); }\n`
cpp += '\n}  // namespace design_core::tailwind\n'

// Each file appears whole or not at all.
mkdirSync(out, { recursive: true })
function writeWhole(name, contents) {
  writeFileSync(join(out, name + '.part'), contents)
  renameSync(join(out, name + '.part'), join(out, name))
}
writeWhole('tailwind-v4.js', v4)
writeWhole('tailwind-v3.js', v3)
writeWhole('LICENSES.txt', licences)
writeWhole('builds.cpp', cpp)
