// Chromium's time for 1440 × 900 frames of the Paper shaders (WebGL 2 on SwiftShader, draw and read back),
// the peer of bench-shader_frame. Prints "ID MS" lines.
import fs from 'node:fs';
import path from 'node:path';
import { loadRecorded, root } from '../../tests/shaders/oracle/paper_react.mjs';
import { launch, shaderPage } from '../../tests/shaders/oracle/chromium.mjs';

const ids = process.argv.slice(2);
const { R, mount } = await loadRecorded();
const vertex = (await import(path.join(root, 'node_modules/@paper-design/shaders/dist/vertex-shader.js'))).vertexShaderSource;
const noiseModule = fs.readFileSync(path.join(root, 'node_modules/@paper-design/shaders/dist/get-shader-noise-texture.js'), 'utf8');
const noiseUrl = /"(data:image\/png;base64,[A-Za-z0-9+/=]+)"/.exec(noiseModule)[1];
const pascal = (id) => id.replace(/(^|-)([a-z])/g, (_, __, c) => c.toUpperCase());
const camel = (id) => id.replace(/-([a-z])/g, (_, c) => c.toUpperCase());
const browser = await launch();
try {
  const { time } = await shaderPage(browser);
  for (const id of ids) {
    const preset = R[`${camel(id)}Presets`][0];
    const recorded = mount(pascal(id), preset.params);
    const uniforms = { ...recorded.uniforms };
    for (const [name, value] of Object.entries(uniforms)) if (name === 'u_noiseTexture' || value === undefined) uniforms[name] = { texture: noiseUrl };
    uniforms.u_noiseTexture = { texture: noiseUrl };
    const ms = await time(vertex, recorded.fragmentShader, uniforms, recorded.mipmaps ?? [], 1440, 900, 10);
    console.log(`${id} ${ms.toFixed(2)}`);
  }
} finally {
  await browser.close();
}
