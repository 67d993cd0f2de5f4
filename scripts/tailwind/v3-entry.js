// The version 3 compiler as a page script, acting as the framework's play CDN does: the page sets
// `tailwind.config`; a mutation of the document compiles the classes of every `[class]` element and the
// `text/tailwindcss` style texts into a style element of its own.
import postcss from 'postcss'
import processTailwindFeatures from 'tailwindcss/src/processTailwindFeatures'
import resolveConfig from 'tailwindcss/src/public/resolve-config'

globalThis.tailwind = { config: {} }

const output = document.createElement('style')
document.head.append(output)

function pageClasses() {
  const classes = new Set()
  for (const element of document.querySelectorAll('[class]')) {
    for (const name of element.classList) classes.add(name)
  }
  return Array.from(classes)
}

function pageStyles() {
  let css = ''
  for (const style of document.querySelectorAll('style')) {
    if (style.getAttribute('type') === 'text/tailwindcss') css += style.textContent + '\n'
  }
  return css
}

function compile() {
  const config = resolveConfig({ ...globalThis.tailwind.config, content: [] })
  const content = [{ content: pageClasses().join(' '), extension: 'html' }]
  const plugin = processTailwindFeatures(({ createContext }) => () => createContext(config, content))
  const styles = pageStyles()
  const css = /@tailwind\s/.test(styles) ? styles : '@tailwind base;@tailwind components;@tailwind utilities;\n' + styles
  return postcss([plugin])
    .process(css, { from: undefined })
    .then((result) => {
      output.textContent = result.css
    })
}

new MutationObserver(() => compile()).observe(document.documentElement, {
  attributes: true,
  childList: true,
  subtree: true,
})
