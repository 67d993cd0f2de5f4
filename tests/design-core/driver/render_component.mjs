// Renders an exported component the way a React project does: the TSX transpiled by esbuild, the
// module run with React's JSX runtime, the component rendered by renderToStaticMarkup.
//
// Usage: node render_component.mjs <repository root> <Name.tsx>
// Prints the markup; fails when the source does not transpile or the component does not render.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';

const [root, file] = process.argv.slice(2);
const require = createRequire(join(root, 'package.json'));
const esbuild = require('esbuild');
const React = require('react');
const { renderToStaticMarkup } = require('react-dom/server');
const source = readFileSync(file, 'utf8').replace('import "./theme.css";', '');
const { code } = esbuild.transformSync(source, { loader: 'tsx', format: 'cjs', jsx: 'automatic' });
const module = { exports: {} };
new Function('require', 'module', 'exports', code)(require, module, module.exports);
process.stdout.write(renderToStaticMarkup(React.createElement(module.exports.default)) + '\n');
