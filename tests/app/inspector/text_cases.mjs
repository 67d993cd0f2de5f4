// The Text section's rows through the whole Design panel, on tests/app/inspector/data/text.html: each
// style toggle, case, alignment, wrap, One line, spacing and indent, two families that are not CSS
// identifiers, and Left to right under an rtl parent. `computed` names Chromium's computed values;
// `lines` the number of line boxes Chromium gives a probe's text, `ellipsis` a probe whose text
// overflows its box (so its ellipsis shows), `middles` probes whose lines must sit where Chromium's do.
// Every probe's box must also be where Olvik puts it.
//
// Left out, a known deviation: clamps of two or more lines. Chromium clamps on `-webkit-line-clamp`
// only under `display: -webkit-box`, which the truncate choice does not write.
const steps = (probe, ...more) => [`select ${probe}`, ...more];
const typed = (field, text) => [`click field-${field}`, 'key secondary-a', `type ${text}`, 'key enter'];
const family = (text) => ['click font-family-input', 'key secondary-a', `type ${text}`, 'key enter'];
const base = { fixture: 'text.html', panel: true, fonts: true, depth: 1 };
export const TEXT_CASES = [
  { name: 'Italic', steps: steps('plain', 'click text-style-0'), computed: { plain: { 'font-style': 'italic' } } },
  {
    name: 'Underline',
    steps: steps('plain', 'click text-style-1'),
    computed: { plain: { 'text-decoration-line': 'underline' } },
  },
  {
    name: 'Strikethrough over an underline',
    steps: steps('styled', 'click text-style-2'),
    computed: { styled: { 'text-decoration-line': 'line-through' } },
  },
  {
    name: 'Uppercase',
    steps: steps('plain', 'pick text-case Uppercase'),
    computed: { plain: { 'text-transform': 'uppercase' } },
  },
  {
    name: 'Title case',
    steps: steps('plain', 'pick text-case "Title case"'),
    computed: { plain: { 'text-transform': 'capitalize' } },
  },
  {
    name: 'Lowercase',
    steps: steps('plain', 'pick text-case Lowercase'),
    computed: { plain: { 'text-transform': 'lowercase' } },
  },
  {
    name: 'Tabular Numbers',
    steps: steps('digits', 'click more-text', 'click font-variants-0'),
    computed: { digits: { 'font-variant-numeric': 'tabular-nums' } },
  },
  {
    name: 'Small Caps',
    steps: steps('plain', 'click more-text', 'click font-variants-1'),
    computed: { plain: { 'font-variant-caps': 'small-caps' } },
  },
  {
    name: 'Dashed line style under an underline',
    steps: steps('styled', 'click more-text', 'pick decoration-style Dashed'),
    computed: { styled: { 'text-decoration-style': 'dashed' } },
  },
  {
    name: 'Bottom in a box taller than its text',
    steps: steps('tall', 'click text-valign-2'),
    computed: { tall: { 'align-content': 'end' } },
    middles: ['tall'],
  },
  {
    name: 'Middle in a flex column',
    steps: steps('column', 'click text-valign-1'),
    computed: { column: { 'justify-content': 'center' } },
    middles: ['column'],
  },
  { name: 'Align Center', steps: steps('plain', 'click text-align-1'), computed: { plain: { 'text-align': 'center' } } },
  { name: 'Align Right', steps: steps('plain', 'click text-align-2'), computed: { plain: { 'text-align': 'right' } } },
  { name: 'Justify', steps: steps('plain', 'click text-align-3'), computed: { plain: { 'text-align': 'justify' } } },
  {
    name: 'Single line',
    steps: steps('plain', 'click more-text', 'pick white-space "Single line"'),
    computed: { plain: { 'white-space': 'nowrap' } },
    lines: { plain: 1 },
  },
  {
    name: 'Keep spaces',
    steps: steps('plain', 'click more-text', 'pick white-space "Keep spaces"'),
    computed: { plain: { 'white-space': 'pre-wrap' } },
  },
  {
    name: 'One line with an ellipsis',
    steps: steps('long', 'click more-text', 'pick truncate "One line"'),
    computed: { long: { 'white-space': 'nowrap', 'text-overflow': 'ellipsis', 'overflow-x': 'hidden' } },
    lines: { long: 1 },
    ellipsis: ['long'],
  },
  {
    name: 'One line, then Never: wrapping again',
    // Centred as well, so that the case writes a declaration that stays.
    steps: steps('long', 'click more-text', 'pick truncate "One line"', 'pick truncate Never', 'click text-align-1'),
    computed: { long: { 'white-space': 'normal', 'text-overflow': 'clip', 'overflow-x': 'visible', 'text-align': 'center' } },
    lines: { long: 3 },
    depth: 3,
  },
  {
    name: 'Letter spacing',
    steps: steps('plain', ...typed('letter-spacing', '2')),
    computed: { plain: { 'letter-spacing': '2px' } },
  },
  {
    name: 'Line height',
    steps: steps('plain', ...typed('line-height', '2')),
    computed: { plain: { 'line-height': '28px' } },
    middles: ['plain'],
  },
  {
    name: 'Font size',
    steps: steps('plain', ...typed('font-size', '18')),
    computed: { plain: { 'font-size': '18px' } },
  },
  {
    name: 'Word spacing',
    steps: steps('plain', 'click more-text', ...typed('word-spacing', '6')),
    computed: { plain: { 'word-spacing': '6px' } },
  },
  {
    name: 'Indent',
    steps: steps('plain', 'click more-text', ...typed('text-indent', '24')),
    computed: { plain: { 'text-indent': '24px' } },
  },
  {
    name: 'the family 8bit, which starts with a digit',
    steps: ['select digits plain', ...family('8bit')],
    computed: { plain: { 'font-family': '"8bit"' } },
  },
  {
    name: 'the family a"b\\c, with a quote and a backslash',
    steps: ['select odd plain', ...family('"a\\"b\\\\c"')],
    computed: { plain: { 'font-family': '"a\\"b\\\\c"' } },
  },
  {
    name: 'Left to right under an rtl parent',
    steps: steps('inner', 'click more-text', 'click direction-0'),
    computed: { inner: { direction: 'ltr' } },
  },
].map((c) => ({ ...base, ...c }));
