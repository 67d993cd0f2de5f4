// Node's time for the same Tailwind compiles as tailwind.cpp: a fresh vm context per compile, the same
// builds, prelude and trigger. Prints the median milliseconds of one round (`parallel` compiles at once, in
// worker threads). Usage: node tailwind_node.mjs <builds folder> <v3|v4> <tokens file> <rounds> <parallel>
import { readFileSync } from 'node:fs'
import { Worker, isMainThread, parentPort, workerData } from 'node:worker_threads'
import { compile, loadScripts } from '../../scripts/tailwind/node-compile.mjs'

if (!isMainThread) {
  const scripts = loadScripts(workerData.builds)
  parentPort.on('message', async () => {
    await compile(scripts, workerData.input)
    parentPort.postMessage('done')
  })
  parentPort.postMessage('ready')
} else {
  const [builds, mode, tokensFile, rounds, parallel] = process.argv.slice(2)
  const classes = readFileSync(tokensFile, 'utf8').split('\n').filter(Boolean)
  const input = { mode, classes }
  const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)]
  const times = []
  if (Number(parallel) === 1) {
    const scripts = loadScripts(builds)
    for (let i = 0; i < Number(rounds); i++) {
      const start = performance.now()
      await compile(scripts, input)
      times.push(performance.now() - start)
    }
  } else {
    const workers = Array.from({ length: Number(parallel) }, () => new Worker(new URL(import.meta.url), { workerData: { builds, input } }))
    const next = (w) => new Promise((done) => w.once('message', done))
    await Promise.all(workers.map(next))
    for (let i = 0; i < Number(rounds); i++) {
      const start = performance.now()
      await Promise.all(workers.map((w) => (w.postMessage('go'), next(w))))
      times.push(performance.now() - start)
    }
    await Promise.all(workers.map((w) => w.terminate()))
  }
  process.stdout.write(String(median(times)))
}
