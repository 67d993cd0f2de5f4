// Node's answer for one Tailwind compile: reads {builds, mode, classes, styles, pageScripts} as JSON from the
// file named by the argument and prints the CSS.
import { readFileSync } from 'node:fs'
import { compile, loadScripts } from '../../../scripts/tailwind/node-compile.mjs'

const input = JSON.parse(readFileSync(process.argv[2], 'utf8'))
process.stdout.write(await compile(loadScripts(input.builds), input))
