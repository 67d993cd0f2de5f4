// The published React components with their ShaderMount replaced by a recorder: rendering one with
// react-dom/server gives the arguments it would mount the shader with. Shared by the oracle scripts.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import * as esbuild from 'esbuild';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

export async function loadRecorded() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'olvik-paper-react-'));
  const recorder = path.join(dir, 'recorder.js');
  fs.writeFileSync(recorder, 'export function ShaderMount(props) { globalThis.__paperMounts.push(props); return null; }\n');
  const entry = path.join(dir, 'entry.js');
  fs.writeFileSync(entry, [
    "export * as R from '@paper-design/shaders-react';",
    "export * as S from '@paper-design/shaders';",
    "export { createElement } from 'react';",
    "export { renderToStaticMarkup } from 'react-dom/server';",
  ].join('\n'));
  const out = path.join(dir, 'bundle.mjs');
  await esbuild.build({
    entryPoints: [entry], bundle: true, format: 'esm', platform: 'node', outfile: out, logLevel: 'silent',
    nodePaths: [path.join(root, 'node_modules')], absWorkingDir: root,
    define: { 'process.env.NODE_ENV': '"production"' },
    banner: { js: "import { createRequire as __olvikRequire } from 'node:module'; const require = __olvikRequire(import.meta.url);" },
    plugins: [{
      name: 'record-shader-mount',
      setup(build) {
        build.onResolve({ filter: /shader-mount\.js$/ }, (args) => (
          args.importer.includes(`${path.sep}shaders-react${path.sep}dist${path.sep}shaders${path.sep}`) ? { path: recorder } : undefined));
      },
    }],
  });
  const mod = await import(pathToFileURL(out).href);
  fs.rmSync(dir, { recursive: true, force: true });
  globalThis.__paperMounts = [];
  // The mount arguments of one render of `component` with `props`.
  const mount = (component, props) => {
    globalThis.__paperMounts.length = 0;
    mod.renderToStaticMarkup(mod.createElement(mod.R[component], props));
    if (globalThis.__paperMounts.length !== 1) throw new Error(`${component} mounted ${globalThis.__paperMounts.length} times`);
    return globalThis.__paperMounts[0];
  };
  return { ...mod, mount };
}
