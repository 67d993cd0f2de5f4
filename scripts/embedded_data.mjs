// What the build's embedding scripts share: files written only when their bytes change, and bytes as a
// C++ constant array (with a terminating zero, so text can be read as a C string too).
import fs from 'node:fs';
import path from 'node:path';

export function writeIfChanged(file, bytes) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  const data = Buffer.isBuffer(bytes) ? bytes : Buffer.from(bytes, 'utf8');
  if (fs.existsSync(file) && fs.readFileSync(file).equals(data)) return;
  fs.writeFileSync(file, data);
}

export function cppArray(name, data) {
  const bytes = Buffer.isBuffer(data) ? data : Buffer.from(data, 'utf8');
  let body = '';
  for (let i = 0; i < bytes.length; i += 32) body += Array.from(bytes.subarray(i, i + 32)).join(',') + ',\n';
  return `alignas(16) const unsigned char ${name}[${bytes.length + 1}] = {\n${body}0};\n`;
}
