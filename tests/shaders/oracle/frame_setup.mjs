// What the frame oracles share: the catalog, the test picture on disk, and for one job (shader, preset) the
// uniforms Chromium draws with (the React component's values, the package's noise texture, the picture).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { loadRecorded, root } from './paper_react.mjs';
import { testPicture } from './png.mjs';

export async function frameSetup(driver, dir) {
  const { mount } = await loadRecorded();
  const catalog = JSON.parse(execFileSync(driver, ['catalog']).toString('utf8'));
  const picturePath = path.join(dir, 'picture.png');
  fs.writeFileSync(picturePath, testPicture());
  const pictureUrl = `data:image/png;base64,${fs.readFileSync(picturePath).toString('base64')}`;
  const noiseModule = fs.readFileSync(path.join(root, 'node_modules/@paper-design/shaders/dist/get-shader-noise-texture.js'), 'utf8');
  const noiseUrl = /"(data:image\/png;base64,[A-Za-z0-9+/=]+)"/.exec(noiseModule)[1];
  const vertexSource = (await import(path.join(root, 'node_modules/@paper-design/shaders/dist/vertex-shader.js'))).vertexShaderSource;
  const usesImage = (shader) => shader.params.some((p) => p.name === 'image');
  // The component's mount arguments for a preset, with the textures as the page loads them.
  const recordedJob = (shader, preset) => {
    const image = usesImage(shader);
    const recorded = mount(shader.component, { ...preset.params, ...(image ? { image: 'picture.png' } : {}) });
    const uniforms = { ...recorded.uniforms };
    for (const rule of shader.uniforms) {
      if (rule.kind === 'noise') uniforms[rule.uniform] = { texture: noiseUrl };
      if (rule.kind === 'image') uniforms[rule.uniform] = { texture: pictureUrl };
    }
    return { fragment: recorded.fragmentShader, uniforms, mipmaps: recorded.mipmaps ?? [] };
  };
  // The driver's `frames` input line of a job.
  const frameLine = (shader, presetIndex, time, size) =>
    `${shader.id} ${presetIndex} ${time} ${size}${usesImage(shader) ? ` ${picturePath}` : ''}`;
  return { catalog, vertexSource, recordedJob, frameLine };
}
