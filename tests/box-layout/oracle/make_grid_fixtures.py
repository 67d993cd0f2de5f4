"""Writes the grid fixture corpus (tests/box-layout/data/grid): tables of track lists, repeats, placements,
sizing, alignment, absolutely positioned children, automatic minimum sizes and gaps, one fragment per file.

Usage: make_grid_fixtures.py (rewrites the folder's files; review the diff)
"""
import os, itertools
root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'data', 'grid')
cases = {}
def add(group, name, html):
    cases.setdefault(group, []).append((name, html))
C = lambda w, h, st='': f'<canvas width="{w}" height="{h}"' + (f' style="{st}"' if st else '') + '></canvas>'
D = lambda st='', inner='': f'<div style="{st}">{inner}</div>'
kids3 = C(60, 20) + C(120, 30) + C(30, 40)
# 1. track kinds
tracks = ['100px 200px', '25% 50%', '1fr 2fr', 'auto auto', 'min-content max-content', 'max-content 1fr',
          'fit-content(50px) auto', 'fit-content(200px) 1fr', 'minmax(50px, 1fr) 2fr', 'minmax(0, 1fr) minmax(0, 1fr)',
          'minmax(auto, 100px) auto', 'minmax(min-content, 200px) 1fr', 'minmax(max-content, 1fr) 100px',
          '0.5fr 0.25fr', '100px auto 1fr', 'min-content 1fr min-content', 'auto 1fr auto', '10% auto 30%',
          'fit-content(25%) 1fr', 'minmax(100px, max-content) auto']
for i, t in enumerate(tracks):
    add('tracks', f'columns-{i:02}', D(f'display: grid; grid-template-columns: {t}', kids3 + C(200, 10)))
    add('tracks', f'rows-{i:02}', D(f'display: grid; height: 300px; grid-template-rows: {t}', kids3))
for i, t in enumerate(['1fr', 'auto', 'max-content', 'min-content', 'fit-content(80px)', 'minmax(0, 1fr)']):
    add('tracks', f'intrinsic-width-{i:02}', D('display: flex', D(f'display: grid; grid-template-columns: {t} {t}', kids3)))
    add('tracks', f'auto-height-rows-{i:02}', D(f'display: grid; grid-template-rows: {t} 20px', kids3))
# 2. repeat
reps = ['repeat(3, 50px)', 'repeat(2, 40px 1fr)', 'repeat(auto-fill, 100px)', 'repeat(auto-fit, 100px)',
        'repeat(auto-fill, minmax(120px, 1fr))', 'repeat(auto-fit, minmax(120px, 1fr))', '50px repeat(auto-fill, 70px) 50px',
        'repeat(auto-fill, 10%)', 'repeat(auto-fit, minmax(100px, max-content))', 'repeat(auto-fill, minmax(auto, 90px))']
for i, t in enumerate(reps):
    for gap in ['0', '10px', '5%']:
        add('repeat', f'repeat-{i:02}-gap-{gap.replace("%","pct")}', D(f'display: grid; column-gap: {gap}; grid-template-columns: {t}', kids3))
add('repeat', 'auto-fit-justify-center', D('display: grid; grid-template-columns: repeat(auto-fit, 100px); justify-content: center; gap: 10px', kids3))
add('repeat', 'auto-fit-span-middle', D('display: grid; grid-template-columns: repeat(auto-fit, 60px); gap: 7px', C(20, 10, 'grid-column: 3 / 5') + C(20, 10, 'grid-column: 8')))
add('repeat', 'auto-fill-max-width', D('display: flex', D('display: grid; max-width: 350px; grid-template-columns: repeat(auto-fill, 100px)', C(10, 10))))
add('repeat', 'auto-fill-min-height', D('display: grid; min-height: 250px; grid-template-rows: repeat(auto-fill, 100px)', kids3 + kids3))
add('repeat', 'auto-fill-rows-height', D('display: grid; height: 250px; grid-template-rows: repeat(auto-fill, 60px); grid-auto-flow: column', kids3 + kids3))
add('repeat', 'auto-fill-max-height-abs', D('position: relative; height: 400px', D('position: absolute; display: grid; max-height: 210px; grid-template-rows: repeat(auto-fill, 50px); grid-auto-flow: column', kids3 + kids3)))
add('repeat', 'huge-count', D('display: grid; grid-template-columns: repeat(100000000, 1px)', D('grid-column: -2; height: 5px') + D('grid-column: span 3; height: 5px')))
add('repeat', 'huge-count-pattern', D('display: grid; grid-template-columns: repeat(100000000, 1px 2px)', D('grid-column: -3 / -1; height: 5px')))
add('repeat', 'huge-auto-fill', D('display: grid; width: 5000000px; grid-template-columns: repeat(auto-fill, 1px)', D('grid-column: -2; height: 5px')))
add('repeat', 'huge-rows', D('display: grid; grid-template-rows: repeat(5000000, 1px)', D('grid-row: -2; height: 1px')))
# 3. implicit
autos = ['50px', '50px 100px', 'auto', '1fr', 'min-content 30px', '20% 40px', 'minmax(30px, auto)', 'fit-content(40px)']
for i, a in enumerate(autos):
    add('implicit', f'auto-rows-{i:02}', D(f'display: grid; grid-template-columns: 1fr 1fr; grid-auto-rows: {a}', kids3 + kids3 + C(40, 70)))
    add('implicit', f'auto-columns-{i:02}', D(f'display: grid; grid-auto-flow: column; grid-auto-columns: {a}', kids3 + C(40, 70)))
    add('implicit', f'before-explicit-{i:02}', D(f'display: grid; grid-template-columns: 100px 100px; grid-auto-columns: {a}', C(30, 20, 'grid-column: -5') + C(30, 20, 'grid-column: 4') + C(30, 20)))
# 4. placement
places = ['1', '2', '3 / 5', '5 / 3', '2 / 2', 'span 2', '2 / span 2', 'span 2 / 4', 'auto / span 3', '-1', '-2 / -1', '-3',
          '1 / -1', 'span 2 / span 3', '4 / auto', '10']
for i, p in enumerate(places):
    add('placement', f'column-{i:02}', D('display: grid; grid-template-columns: repeat(3, 80px); gap: 5px', C(30, 20, f'grid-column: {p}') + kids3))
    add('placement', f'row-{i:02}', D('display: grid; grid-template-rows: repeat(3, 40px); grid-auto-flow: column; gap: 5px', C(30, 20, f'grid-row: {p}') + kids3))
flows = ['row', 'column', 'row dense', 'column dense']
mix = C(30, 20, 'grid-column: span 2') + C(40, 20) + C(20, 20, 'grid-column: span 3') + C(30, 20) + C(30, 20, 'grid-row: 2') + C(50, 20, 'grid-column: 1') + C(10, 20, 'grid-row: span 2') + C(10, 10)
for i, f in enumerate(flows):
    add('placement', f'flow-{f.replace(" ", "-")}', D(f'display: grid; grid-template-columns: repeat(4, 60px); grid-template-rows: repeat(3, 30px); grid-auto-flow: {f}', mix))
    add('placement', f'flow-{f.replace(" ", "-")}-locked', D(f'display: grid; grid-template-columns: repeat(3, 60px); grid-auto-flow: {f}', C(20, 20, 'grid-row: 1') + C(20, 20, 'grid-row: 1') + C(20, 20, 'grid-column: 2') + C(20, 20, 'grid-row: 2; grid-column: span 2') + C(20, 20) + C(20, 20, 'grid-column: 1')))
add('placement', 'definite-both-overlap', D('display: grid; grid-template-columns: 50px 50px', C(20, 20, 'grid-area: 1 / 1 / 3 / 3') + C(30, 10, 'grid-area: 2 / 2') + C(10, 10)))
add('placement', 'grid-area-shorthand', D('display: grid; grid-template-columns: repeat(4, 40px)', C(20, 20, 'grid-area: 2 / 3 / 4 / 5') + C(10, 10) + C(10, 10, 'grid-area: span 2 / span 2')))
# 5. sizing
add('sizing', 'span-two-auto', D('display: grid; grid-template-columns: auto auto; width: 200px', C(30, 10) + C(250, 10, 'grid-column: span 2')))
add('sizing', 'span-fixed-and-auto', D('display: grid; grid-template-columns: 50px auto; width: 100px', C(300, 10, 'grid-column: span 2')))
add('sizing', 'span-flex-items', D('display: grid; grid-template-columns: 1fr 2fr 50px', C(300, 10, 'grid-column: span 2') + C(30, 10) + C(30, 10) + C(30, 10)))
add('sizing', 'span-flex-intrinsic', D('display: flex', D('display: grid; grid-template-columns: 1fr 2fr', C(300, 10, 'grid-column: span 2') + C(30, 10))))
add('sizing', 'span-grouping', D('display: flex', D('display: grid; grid-template-columns: auto auto auto', C(100, 10, 'grid-column: 1 / 3') + C(200, 10, 'grid-column: 2 / 4') + C(150, 10, 'grid-column: 1 / 4'))))
add('sizing', 'minmax-zero-spanning', D('display: grid; width: 0; grid-template-columns: minmax(0, 100px) minmax(auto, 100px)', D('grid-column: 1 / 3; width: 250px; height: 100px')))
add('sizing', 'fit-content-spanning', D('display: flex', D('display: grid; grid-template-columns: fit-content(40px) fit-content(60px)', C(200, 10, 'grid-column: span 2') + C(20, 10))))
add('sizing', 'max-content-min', D('display: grid; width: 100px; grid-template-columns: minmax(max-content, 10px) 1fr', C(150, 10) + C(10, 10)))
add('sizing', 'min-content-of-block', D('display: flex', D('display: grid; grid-template-columns: min-content max-content', D('', C(50, 10) + C(80, 10)) + D('', C(50, 10) + C(80, 10)))))
add('sizing', 'fr-below-one', D('display: grid; grid-template-columns: 0.2fr 0.3fr', C(10, 10) + C(10, 10)))
add('sizing', 'fr-below-one-auto', D('display: flex', D('display: grid; grid-template-columns: 0.2fr 0.3fr', C(100, 10) + C(10, 10))))
add('sizing', 'fr-base-larger', D('display: grid; width: 300px; grid-template-columns: 1fr 1fr 1fr', C(250, 10) + C(10, 10)))
add('sizing', 'fr-min-height', D('display: grid; min-height: 300px; grid-template-rows: 1fr 2fr', C(10, 10) + C(10, 10)))
add('sizing', 'fr-max-height', D('display: grid; max-height: 60px; grid-template-rows: 1fr 2fr', C(10, 50) + C(10, 50)))
add('sizing', 'auto-stretch-min-height', D('display: grid; min-height: 200px; grid-template-rows: auto 50px auto', C(10, 10) + C(10, 10) + C(10, 10)))
add('sizing', 'maximize-max-width', D('display: flex', D('display: grid; max-width: 150px; grid-template-columns: minmax(10px, 200px) minmax(10px, 200px)', C(5, 5))))
add('sizing', 'container-min-content', D('display: grid; width: min-content; grid-template-columns: auto 1fr', kids3) if False else D('display: flex; flex-direction: column; align-items: flex-start', D('display: grid; grid-template-columns: auto 1fr', kids3)))
add('sizing', 'container-in-abspos', D('position: relative; height: 100px', D('position: absolute; display: grid; grid-template-columns: 1fr 1fr; gap: 10px', kids3)))
add('sizing', 'container-max-width', D('display: grid; max-width: 300px; grid-template-columns: 1fr 1fr', kids3))
add('sizing', 'container-fixed-height', D('display: grid; height: 100px; grid-template-rows: 1fr auto', kids3))
add('sizing', 'nested-grid', D('display: grid; grid-template-columns: auto 1fr', D('display: grid; grid-template-columns: 50px 50px', kids3) + C(20, 20)))
add('sizing', 'grid-in-flex-row', D('display: flex', D('display: grid; grid-template-columns: repeat(2, auto)', kids3) + C(100, 10)))
add('sizing', 'grid-in-flex-grow', D('display: flex', D('display: grid; flex-grow: 1; grid-template-columns: 1fr 1fr', kids3) + C(100, 10)))
add('sizing', 'item-percent-size', D('display: grid; grid-template-columns: 200px 100px; grid-template-rows: 100px', D('width: 50%; height: 50%') + D('width: 100%')))
add('sizing', 'item-fixed-size', D('display: grid; grid-template-columns: auto auto', D('width: 120px; height: 30px') + D('height: 10px')))
add('sizing', 'item-min-max', D('display: grid; grid-template-columns: 100px 100px', D('min-width: 150px; height: 10px') + D('max-width: 50px; height: 10px')))
add('sizing', 'item-margins', D('display: grid; grid-template-columns: auto auto', C(40, 20, 'margin: 5px 10px') + C(40, 20, 'margin: -5px 0 0 7px')))
add('sizing', 'item-padding-border', D('display: grid; grid-template-columns: auto 1fr', C(40, 20, 'padding: 5px; border: 3px solid') + D('padding: 4px 8px; border-width: 2px; height: 10px')))
add('sizing', 'container-padding-border', D('display: grid; padding: 10px 20px; border: 5px solid; grid-template-columns: 1fr 1fr', kids3))
add('sizing', 'content-box-container', D('display: grid; box-sizing: content-box; width: 300px; padding: 10px; grid-template-columns: 1fr 1fr', kids3))
add('sizing', 'aspect-ratio-item', D('display: grid; grid-template-columns: 200px 1fr', D('aspect-ratio: 2') + C(10, 10)))
add('sizing', 'aspect-ratio-auto-column', D('display: grid; grid-template-rows: 100px; grid-template-columns: auto 1fr', D('aspect-ratio: 1') + C(10, 10)))
add('sizing', 'replaced-stretch', D('display: grid; grid-template-columns: 200px; grid-template-rows: 100px', C(50, 50, 'align-self: stretch; justify-self: stretch')))
add('sizing', 'replaced-start', D('display: grid; grid-template-columns: 200px; grid-template-rows: 100px', C(50, 40)))
add('sizing', 'content-percent-rows', D('display: grid; grid-auto-rows: 50%', D('') + C(102, 15)))
add('sizing', 'percent-rows-definite', D('display: grid; height: 200px; grid-template-rows: 25% 50%', kids3))
add('sizing', 'percent-columns-in-flex', D('display: flex', D('display: grid; grid-template-columns: 50% 100px', kids3)))
add('sizing', 'spanning-rows', D('display: grid; grid-template-columns: 50px 50px', C(20, 100, 'grid-row: span 2') + C(20, 30) + C(20, 20)))
add('sizing', 'spanning-rows-fr', D('display: grid; grid-auto-rows: auto 0.5fr', C(120, 85, 'grid-row: auto / span 3')))
add('sizing', 'row-span-over-sized', D('display: grid; grid-template-columns: 100px', C(20, 50) + C(20, 97, 'grid-column: 2; grid-row: 1 / span 2') + C(20, 10)))
# 6. alignment
for v in ['start', 'end', 'center', 'stretch', 'space-between', 'space-around', 'space-evenly']:
    add('align', f'justify-content-{v}', D(f'display: grid; grid-template-columns: 100px 150px 50px; justify-content: {v}', kids3))
    add('align', f'align-content-{v}', D(f'display: grid; height: 300px; grid-template-rows: 50px 60px; align-content: {v}', kids3))
    add('align', f'justify-content-{v}-auto-tracks', D(f'display: grid; grid-template-columns: auto auto; justify-content: {v}', kids3))
    add('align', f'justify-content-{v}-overflow', D(f'display: grid; width: 200px; grid-template-columns: 150px 150px; justify-content: {v}', kids3))
for v in ['start', 'end', 'center', 'stretch', 'baseline']:
    add('align', f'justify-items-{v}', D(f'display: grid; grid-template-columns: 200px 200px; justify-items: {v}', D('height: 20px') + C(50, 20) + D('width: 30px; height: 10px')))
    add('align', f'align-items-{v}', D(f'display: grid; grid-template-columns: 200px 200px; grid-template-rows: 100px; align-items: {v}', D('width: 20px') + C(50, 20, 'margin-top: 10px') + D('width: 30px; height: 10px')))
    add('align', f'self-{v}', D('display: grid; grid-template-columns: 200px; grid-template-rows: 100px 100px', D(f'justify-self: {v}; align-self: {v}; min-width: 40px; min-height: 20px') + C(30, 30, f'justify-self: {v}; align-self: {v}')))
add('align', 'auto-margins', D('display: grid; grid-template-columns: 200px 200px; grid-template-rows: 100px', C(50, 20, 'margin: auto') + C(50, 20, 'margin-left: auto')))
add('align', 'auto-margins-overflow', D('display: grid; grid-template-columns: 20px; grid-template-rows: 10px', C(50, 20, 'margin: auto')))
add('align', 'baseline-rows', D('display: grid; grid-template-columns: 100px 100px 100px; align-items: baseline', C(20, 50) + C(20, 20, 'margin-top: 15px') + D('height: 30px', D('height: 10px'))))
add('align', 'baseline-of-grid-in-flex', D('display: flex; align-items: baseline', D('display: grid', C(20, 40) + C(20, 10)) + C(20, 20)))
add('align', 'relative-offset', D('display: grid; grid-template-columns: 100px 100px', C(50, 20, 'left: 10px; top: -5px') + C(50, 20, 'right: 10px; bottom: 5px')))
# 7. abspos
absos = ['grid-column: 2 / 3; grid-row: 2 / 3', 'grid-column: 1 / -1', 'grid-column: 2; grid-row: 1', 'grid-column: 2 / auto',
         'grid-column: auto / 2', 'grid-column: 10 / 12', 'grid-column: 3 / 1', 'grid-column: span 2 / 3', 'grid-row: 2 / span 5', '']
for i, a in enumerate(absos):
    add('abspos', f'area-{i:02}', D('display: grid; position: relative; padding: 10px; border: 3px solid; grid-template-columns: 100px 150px 50px; grid-template-rows: 40px 60px; gap: 5px', kids3 + D(f'position: absolute; {a}; left: 5px; top: 5px; width: 20px; height: 20px')))
    add('abspos', f'area-fill-{i:02}', D('display: grid; position: relative; grid-template-columns: 100px 150px 50px; grid-template-rows: 40px 60px', kids3 + D(f'position: absolute; {a}; inset: 0')))
    add('abspos', f'static-{i:02}', D('display: grid; position: relative; grid-template-columns: 100px 150px; grid-template-rows: 40px 60px; justify-items: center; align-items: end', D(f'position: absolute; {a}; width: 20px; height: 20px') + C(10, 10)))
# 8. automatic minimum
add('automin', 'overflow-hidden', D('display: grid; width: 100px; grid-template-columns: 1fr 1fr', C(200, 10, 'overflow: hidden') + C(10, 10)))
add('automin', 'min-width-zero', D('display: grid; width: 100px; grid-template-columns: 1fr 1fr', C(200, 10, 'min-width: 0') + C(10, 10)))
add('automin', 'minmax-zero-fr', D('display: grid; width: 100px; grid-template-columns: minmax(0, 1fr) 1fr', C(200, 10) + C(10, 10)))
add('automin', 'fr-content', D('display: grid; width: 100px; grid-template-columns: 1fr 1fr', C(200, 10) + C(10, 10)))
add('automin', 'fixed-max-clamp', D('display: grid; grid-template-columns: minmax(auto, 60px) 1fr', D('', C(200, 10))) )
add('automin', 'span-flexible-zero', D('display: grid; width: 100px; grid-template-columns: 1fr 1fr', C(300, 10, 'grid-column: span 2')))
add('automin', 'specified-size', D('display: grid; width: 100px; grid-template-columns: auto 1fr', D('width: 150px; height: 10px') + C(10, 10)))
add('automin', 'max-width-clamp', D('display: grid; width: 100px; grid-template-columns: auto 1fr', C(200, 10, 'max-width: 80px') + C(10, 10)))
add('automin', 'rows-overflow-hidden', D('display: grid; height: 50px; grid-template-rows: 1fr 1fr', C(10, 200, 'overflow: hidden') + C(10, 10)))
add('automin', 'rows-min-height', D('display: grid; height: 50px; grid-template-rows: 1fr 1fr', C(10, 200, 'min-height: 20px') + C(10, 10)))
# Regressions found by the random trees.
add('sizing', 'scroll-container-min-content', D('width: 48px; display: grid', D('display: grid', D('overflow: hidden', C(89, 94)))))
add('sizing', 'ratio-stretch-max-height', D('display: grid; justify-items: stretch', D('max-height: 100px; aspect-ratio: 1 / 2')))
add('sizing', 'percent-rows-resized', D('display: grid; grid-template-columns: 68px; grid-template-rows: minmax(auto, 1fr) 50% 78px minmax(11px, 1fr); gap: 2px 5px', D('grid-column: span 3; grid-row: 5')))
add('sizing', 'replaced-stretch-auto-rows', D('display: grid', D('display: grid', D('display: grid; justify-items: stretch', C(160, 40, 'grid-column: 4; align-self: stretch')))))
add('sizing', 'fit-content-row-scroll-item', D('display: grid; grid-template-rows: fit-content(69px)', D('overflow: hidden', C(11, 84))))
add('sizing', 'ratio-normal-max-height', D('display: grid', D('max-height: 54px; aspect-ratio: 1')))
add('sizing', 'replaced-stretch-fixed-rows-width', D('display: grid; justify-items: end', D('display: grid; grid-auto-rows: 84px 53px', C(64, 24, 'align-self: stretch'))))
add('sizing', 'flexible-rows-resized', D('display: grid; grid-template-rows: repeat(2, 0.5fr) auto fit-content(24px)', C(160, 36) + D('')))
add('sizing', 'max-content-spanning-over-min-width-zero', D('display: grid', D('display: grid; margin: 0 0 0 auto', D('display: grid; min-width: 0', C(123, 79)) + C(38, 53, 'grid-column: auto / span 2'))))
# 9. gaps
for i, g in enumerate(['10px', '10px 20px', '5%', '0 7%', '3px 0']):
    add('gaps', f'gap-{i:02}', D(f'display: grid; gap: {g}; grid-template-columns: repeat(3, 1fr)', kids3 + kids3))
    add('gaps', f'gap-height-{i:02}', D(f'display: grid; height: 300px; gap: {g}; grid-template-columns: repeat(3, auto)', kids3 + kids3))
add('gaps', 'row-gap-percent-auto-height', D('display: grid; row-gap: 10%', kids3))

n = 0
for g, lst in cases.items():
    d = os.path.join(root, g); os.makedirs(d, exist_ok=True)
    for name, html in lst:
        open(os.path.join(d, name + '.html'), 'w').write(html + '\n'); n += 1
print(n)
