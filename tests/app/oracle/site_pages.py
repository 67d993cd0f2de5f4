"""Seeded pages written as real sites write them, for the boxes oracle: a style sheet of classes and a body
of nav bars, card grids, articles with floated figures and clearfixes, forms, tables with captions,
colspans and collapsed borders, inline-block shops, badges, media objects and footers.

`site_page(rng, collapsed=True)` returns (html, outside): `outside` is true when the page uses something the layout leaves
out (`ch` lengths, `overflow-wrap: anywhere`, named grid areas), so that such pages are counted apart.
With `collapsed` false its tables keep their borders separate. With `span_widths` a spanning head cell may
declare a width; the layout does not yet size such cells and their columns as Chromium does (a declared
width there is taken as the columns' minimum, and the cell does not fill them), so it is asked for apart.
Every element that lays out as a box carries data-probe; inline spans inside text do not.
Idioms added later (a table's own border, heavier head borders, two border spacings, spanning head cells
of a declared width, card grids with content-sized columns, a media object beside a floated figure,
boxes of a min-content or max-content width) are
drawn from a second generator seeded once the page is made, after the sheet and the parts they add to,
so that a seed's pages keep what they had.
"""

import random

WORDS = ("design layer frame canvas grid flex block text page agent token colour shadow export product "
         "order team plan review billing storage report update weekly growth members").split()
FONTS = ["'DejaVu Sans'", "'Liberation Sans'", "'Liberation Serif'", "'DejaVu Serif'"]
COLOURS = ["#2563eb", "#7c3aed", "#db2777", "#059669", "#d97706", "#0f172a", "#334155"]


class Site:
    def __init__(self, rng, collapsed=True, span_widths=False):
        self.r = rng
        self.collapsed = collapsed
        self.span_widths = span_widths
        self.count = 0
        self.outside = False
        self.rules = []
        self.tables = False
        self.spans = False
        self.card_grids = False

    def p(self):
        self.count += 1
        return f'data-probe="e{self.count}"'

    def words(self, low, high):
        text = " ".join(self.r.choice(WORDS) for _ in range(self.r.randint(low, high)))
        return text[0].upper() + text[1:]

    def px(self, *choices):
        return f"{self.r.choice(choices)}px"

    def rule(self, text):
        self.rules.append(text)

    # ---- parts ----

    def nav(self):
        kind = self.r.choice(["flex", "inline", "float"])
        gap = self.r.choice([8, 12, 16, 24])
        pad = self.px(6, 8, 10, 12)
        self.rule(f".nav {{ margin: 0 0 {self.px(0, 12, 20)}; padding: {pad} {self.px(12, 16, 24)}; "
                  f"background: #0f172a; color: #fff }}")
        self.rule(".nav ul { list-style: none; margin: 0; padding: 0 }")
        self.rule(f".nav a {{ color: inherit; text-decoration: none; padding: {self.px(4, 6)} {self.px(6, 8, 10)} }}")
        if kind == "flex":
            self.rule(f".nav ul {{ display: flex; gap: {gap}px; align-items: center }}")
            item = "li"
        elif kind == "inline":
            self.rule(f".nav li {{ display: inline-block; margin-right: {gap}px }}")
            item = "li"
        else:
            self.rule(f".nav li {{ float: left; margin-right: {gap}px }} .nav ul::after {{ content: \"\"; display: table; clear: both }}")
            item = "li"
        links = "".join(f'<{item} {self.p()}><a href="#">{self.r.choice(WORDS).title()}</a></{item}>'
                        for _ in range(self.r.randint(3, 6)))
        brand = f'<div {self.p()} class="brand">{self.r.choice(WORDS).title()}</div>' if self.r.random() < 0.5 else ""
        if brand:
            self.rule(f".brand {{ font-weight: 700; font-size: {self.px(18, 20)}; margin-bottom: 4px }}")
        return f'<nav {self.p()} class="nav">{brand}<ul {self.p()}>{links}</ul></nav>'

    def badge(self):
        self.rule(f".badge {{ display: inline-block; padding: {self.px(2, 3)} {self.px(6, 8)}; border-radius: 999px; "
                  f"font-size: {self.px(11, 12)}; line-height: {self.r.choice(['1', '1.4', '16px'])}; background: #eef2ff; color: #3730a3 }}")
        if self.r.random() < 0.4:
            self.rule(".badge::before { content: \"\"; display: inline-block; width: 6px; height: 6px; "
                      "margin-right: 4px; border-radius: 50%; background: currentColor; vertical-align: middle }")
        return f'<span {self.p()} class="badge">{self.r.choice(WORDS).title()}</span>'

    def card(self):
        body = f'<h3 {self.p()} class="card-title">{self.words(1, 4)}</h3>'
        body += f'<p {self.p()} class="card-text">{self.words(4, 22)}</p>'
        if self.r.random() < 0.5:
            body = f'<div {self.p()} class="meta">{self.badge()} {self.words(1, 2)}</div>' + body
        if self.r.random() < 0.5:
            body += f'<a {self.p()} class="button" href="#">{self.words(1, 2)}</a>'
        thumb = f'<div {self.p()} class="thumb"></div>' if self.r.random() < 0.6 else ""
        return f'<div {self.p()} class="card">{thumb}<div {self.p()} class="card-body">{body}</div></div>'

    def cards(self):
        columns = self.r.choice([2, 3, 4])
        gap = self.r.choice([12, 16, 20, 24])
        self.rule(f".card {{ border: 1px solid #e2e8f0; border-radius: {self.px(4, 8, 12)}; background: #fff; "
                  f"overflow: hidden }}")
        self.rule(f".thumb {{ height: {self.px(80, 120, 140)}; background: #cbd5e1 }}")
        self.rule(f".card-body {{ padding: {self.px(12, 16, 20)} }}")
        self.rule(f".card-title {{ margin: 0 0 {self.px(4, 6, 8)}; font-size: {self.px(16, 18, 20)}; "
                  f"line-height: {self.r.choice(['1.25', '1.3', '24px', 'normal'])} }}")
        self.rule(f".card-text {{ margin: 0 0 {self.px(8, 12)}; font-size: {self.px(13, 14, 15)}; "
                  f"line-height: {self.r.choice(['1.5', '1.6', '20px', '22px'])}; color: #475569 }}")
        self.rule(".meta { font-size: 12px; color: #64748b; margin-bottom: 6px }")
        self.rule(f".button {{ display: inline-block; padding: {self.px(6, 8)} {self.px(12, 14, 16)}; "
                  f"background: #2563eb; color: #fff; border-radius: 6px; font-size: 14px; text-decoration: none }}")
        layout = self.r.choice(["grid", "flex", "inline-block", "float"])
        if layout == "grid":
            self.card_grids = True
            self.rule(f".cards {{ display: grid; grid-template-columns: repeat({columns}, 1fr); gap: {gap}px }}")
        elif layout == "flex":
            self.rule(f".cards {{ display: flex; flex-wrap: wrap; gap: {gap}px }}"
                      f" .cards > .card {{ flex: 1 1 {self.r.choice([160, 200, 240])}px }}")
        elif layout == "inline-block":
            self.rule(f".cards {{ font-size: 0 }} .cards > .card {{ display: inline-block; vertical-align: top; "
                      f"width: calc({100 / columns:.4f}% - {gap}px); margin: 0 {gap / 2}px {gap}px; font-size: 14px }}")
        else:
            self.rule(f".cards::after {{ content: \"\"; display: table; clear: both }} .cards > .card {{ float: left; "
                      f"width: {100 / columns - 2:.4f}%; margin: 0 1% {gap}px; box-sizing: border-box }}")
        cards = "".join(self.card() for _ in range(self.r.randint(2, columns * 2)))
        return f'<div {self.p()} class="cards">{cards}</div>'

    def article(self):
        self.rule(f".article p {{ margin: 0 0 {self.px(10, 12, 16)}; line-height: {self.r.choice(['1.5', '1.6', '22px', '24px'])} }}")
        self.rule(f".article h2 {{ font-size: {self.px(22, 24, 28)}; margin: {self.px(16, 20)} 0 {self.px(8, 12)} }}")
        side = self.r.choice(["left", "right"])
        self.rule(f".figure {{ float: {side}; width: {self.r.choice([120, 160, 200, 240])}px; margin: 0 "
                  f"{'16px 8px 0' if side == 'left' else '0 8px 16px'} }}")
        self.rule(f".figure .picture {{ height: {self.px(80, 100, 120)}; background: #94a3b8 }}")
        self.rule(".figure figcaption { font-size: 12px; line-height: 16px; color: #64748b; padding-top: 4px }")
        parts = [f'<h2 {self.p()}>{self.words(2, 6)}</h2>']
        figure = (f'<figure {self.p()} class="figure"><div {self.p()} class="picture"></div>'
                  f'<figcaption {self.p()}>{self.words(2, 8)}</figcaption></figure>')
        parts.append(figure)
        for _ in range(self.r.randint(2, 4)):
            text = self.words(8, 40)
            if self.r.random() < 0.4:
                cut = text.split(" ")
                k = self.r.randint(1, len(cut) - 1) if len(cut) > 1 else 1
                tag = self.r.choice(["strong", "em", "a", "code"])
                text = " ".join(cut[:k]) + f" <{tag}>{self.r.choice(WORDS)}</{tag}> " + " ".join(cut[k:])
            parts.append(f'<p {self.p()}>{text}</p>')
        clear = self.r.choice(["clearfix", "div", "br", "overflow", "none"])
        if clear == "clearfix":
            self.rule(".clearfix::after { content: \"\"; display: table; clear: both }")
            return f'<article {self.p()} class="article clearfix">{"".join(parts)}</article>'
        if clear == "div":
            parts.append(f'<div {self.p()} style="clear: both"></div>')
        elif clear == "br":
            parts.append('<br style="clear: both">')
        elif clear == "overflow":
            return f'<article {self.p()} class="article" style="overflow: hidden">{"".join(parts)}</article>'
        return f'<article {self.p()} class="article">{"".join(parts)}</article>'

    def media(self):
        self.rule(f".media {{ margin-bottom: {self.px(12, 16)} }} .media::after {{ content: \"\"; display: table; clear: both }}")
        size = self.r.choice([40, 48, 64])
        self.rule(f".media .avatar {{ float: left; width: {size}px; height: {size}px; border-radius: 50%; "
                  f"background: #cbd5e1; margin-right: {self.px(10, 12, 16)} }}")
        self.rule(".media .media-body { overflow: hidden }")
        self.rule(f".media h4 {{ margin: 0 0 4px; font-size: {self.px(14, 15, 16)} }} .media p {{ margin: 0; "
                  f"font-size: 14px; line-height: {self.r.choice(['1.4', '20px'])} }}")
        items = "".join(f'<div {self.p()} class="media"><div {self.p()} class="avatar"></div>'
                        f'<div {self.p()} class="media-body"><h4 {self.p()}>{self.words(1, 3)}</h4>'
                        f'<p {self.p()}>{self.words(5, 25)}</p></div></div>' for _ in range(self.r.randint(1, 3)))
        return f'<div {self.p()}>{items}</div>'

    def table(self):
        self.tables = True
        collapse = self.r.random() < 0.7 and self.collapsed
        border = self.r.choice([1, 1, 2])
        self.rule(f".data {{ {'border-collapse: collapse; ' if collapse else ''}width: {self.r.choice(['100%', 'auto', '80%'])}; "
                  f"font-size: {self.px(13, 14)} }}")
        self.rule(f".data th, .data td {{ padding: {self.px(4, 6, 8)} {self.px(6, 8, 12)}; "
                  f"border: {border}px solid #cbd5e1; text-align: left }}")
        if self.r.random() < 0.5:
            self.rule(".data thead th { background: #f1f5f9 }")
        columns = self.r.randint(2, 4)
        rows = []
        caption = f'<caption {self.p()}>{self.words(1, 5)}</caption>' if self.r.random() < 0.5 else ""
        if self.r.random() < 0.5 and columns > 2:
            self.spans = True
            head = (f'<tr><th {self.p()} colspan="{columns - 1}">{self.words(1, 3)}</th>'
                    f'<th {self.p()}>{self.words(1, 1)}</th></tr>')
        else:
            head = "<tr>" + "".join(f'<th {self.p()}>{self.words(1, 2)}</th>' for _ in range(columns)) + "</tr>"
        for _ in range(self.r.randint(1, 4)):
            rows.append("<tr>" + "".join(f'<td {self.p()}>{self.words(1, 4)}</td>' for _ in range(columns)) + "</tr>")
        return (f'<table {self.p()} class="data">{caption}<thead>{head}</thead>'
                f'<tbody>{"".join(rows)}</tbody></table>')

    def shop(self):
        per_row = self.r.choice([2, 3, 4])
        self.rule(f".shop {{ font-size: 0; margin: 0 -{self.px(4, 6, 8)} }}")
        self.rule(f".product {{ display: inline-block; vertical-align: top; width: {100 / per_row:.4f}%; "
                  f"padding: 0 {self.px(4, 6, 8)}; box-sizing: border-box; font-size: 14px; margin-bottom: 16px }}")
        self.rule(f".product .shot {{ height: {self.px(100, 140)}; background: #e2e8f0 }}")
        self.rule(".product .name { margin: 6px 0 2px; line-height: 18px } .product .price { font-weight: 700 }")
        items = "".join(f'<div {self.p()} class="product"><div {self.p()} class="shot"></div>'
                        f'<div {self.p()} class="name">{self.words(1, 5)}</div>'
                        f'<div {self.p()} class="price">${self.r.randint(5, 400)}.{self.r.randint(10, 99)}</div></div>'
                        for _ in range(self.r.randint(2, per_row * 2)))
        return f'<div {self.p()}><div {self.p()} class="shop">{items}</div></div>'

    def form(self):
        self.rule(f".form .row {{ margin-bottom: {self.px(8, 12)} }} .form label {{ display: block; font-size: 13px; "
                  f"margin-bottom: 4px; font-weight: 600 }}")
        self.rule(".form .inline label { display: inline-block; width: 120px; vertical-align: middle }")
        rows = []
        for _ in range(self.r.randint(1, 3)):
            rows.append(f'<div {self.p()} class="row"><label {self.p()}>{self.words(1, 3)}</label>'
                        f'<div {self.p()} class="hint">{self.words(3, 10)}</div></div>')
        if self.r.random() < 0.5:
            rows.append(f'<div {self.p()} class="row inline"><label {self.p()}>{self.words(1, 2)}</label>'
                        f'{self.badge()}</div>')
        self.rule(".form .hint { font-size: 12px; color: #64748b; line-height: 16px }")
        return f'<form {self.p()} class="form">{"".join(rows)}</form>'

    def footer(self):
        columns = self.r.randint(2, 4)
        kind = self.r.choice(["float", "flex", "grid"])
        self.rule(f".footer {{ padding: {self.px(16, 24)} {self.px(16, 24)}; background: #0f172a; color: #cbd5e1; "
                  f"font-size: 13px; line-height: {self.r.choice(['1.6', '20px'])} }}")
        self.rule(".footer h5 { margin: 0 0 6px; font-size: 14px; color: #fff } .footer ul { margin: 0; padding: 0; list-style: none }")
        if kind == "float":
            self.rule(f".footer .col {{ float: left; width: {100 / columns:.4f}% }} .footer::after {{ content: \"\"; "
                      "display: table; clear: both }")
        elif kind == "flex":
            self.rule(".footer { display: flex; justify-content: space-between; gap: 16px }")
        else:
            self.rule(f".footer {{ display: grid; grid-template-columns: repeat({columns}, minmax(0, 1fr)); gap: 16px }}")
        cols = "".join(f'<div {self.p()} class="col"><h5 {self.p()}>{self.words(1, 2)}</h5><ul {self.p()}>'
                       + "".join(f'<li {self.p()}>{self.words(1, 3)}</li>' for _ in range(self.r.randint(2, 4)))
                       + "</ul></div>" for _ in range(columns))
        return f'<footer {self.p()} class="footer">{cols}</footer>'

    def outside_part(self):
        """One idiom the layout leaves out."""
        self.outside = True
        kind = self.r.choice(["ch", "wrap", "areas"])
        if kind == "ch":
            return f'<p {self.p()} style="max-width: 30ch">{self.words(8, 20)}</p>'
        if kind == "wrap":
            return f'<p {self.p()} style="width: 80px; overflow-wrap: anywhere">{"x" * 30}</p>'
        return (f'<div {self.p()} style="display: grid; grid-template-areas: \'a b\'"><div {self.p()} style="grid-area: b">'
                f'{self.words(1, 3)}</div><div {self.p()} style="grid-area: a">{self.words(1, 3)}</div></div>')

    def beside_figure(self, x):
        """A media object (an avatar floated beside a body with its own formatting context) under a figure
        floated to one side, which reaches down beside it, from the generator `x`."""
        side = x.choice(["left", "right"])
        self.rule(f".aside-figure {{ float: {side}; width: {x.choice([120, 160, 200])}px; height: {x.choice([90, 120, 160])}px; "
                  f"margin: 0 {'12px 8px 0' if side == 'left' else '0 8px 12px'}; background: #94a3b8 }}")
        self.rule(f".note {{ margin-bottom: 8px }} .note::after {{ content: \"\"; display: table; clear: both }}"
                  f" .note .avatar {{ float: left; width: {x.choice([32, 40])}px; height: {x.choice([32, 40])}px; "
                  f"margin-right: 8px; background: #cbd5e1 }} .note .note-body {{ overflow: hidden; font-size: 14px; "
                  f"line-height: 20px }}")
        intro = " ".join(x.choice(WORDS) for _ in range(x.randint(3, 12)))
        notes = "".join(f'<div {self.p()} class="note"><div {self.p()} class="avatar"></div><div {self.p()} '
                        f'class="note-body">{" ".join(x.choice(WORDS) for _ in range(x.randint(3, 30)))}</div></div>'
                        for _ in range(x.randint(1, 3)))
        return (f'<section {self.p()} class="section"><div {self.p()} class="aside-figure"></div>'
                f'<p {self.p()}>{intro}</p>{notes}</section>')

    def later_idioms(self, x):
        """Rules appended to the sheet for the parts the page has, and parts it gains, from their own
        generator `x`."""
        parts = []
        if self.tables:
            if x.random() < 0.4:
                self.rule(f".data {{ border: {x.choice([1, 2, 3])}px solid #94a3b8 }}")
            if x.random() < 0.4:
                self.rule(f".data thead th {{ border-bottom: {x.choice([2, 3])}px solid #64748b }}")
            if x.random() < 0.4:
                self.rule(f".data {{ border-spacing: {x.choice([0, 3, 4])}px {x.choice([2, 6, 8])}px }}")
        if self.span_widths and self.spans and x.random() < 0.5:
            self.rule(f".data th[colspan] {{ width: {x.choice([120, 200, 300, 400])}px }}")
        if self.card_grids and x.random() < 0.4:
            tracks = x.choice(["max-content 1fr", "min-content 1fr 1fr", "1fr max-content", "repeat(2, max-content)"])
            self.rule(f".cards {{ grid-template-columns: {tracks} }}")
        if x.random() < 0.3:
            parts.append(self.beside_figure(x))
        if x.random() < 0.35:
            parts.append(self.content_sized(x))
        return parts

    def content_sized(self, x):
        """Boxes sized by their content, from the generator `x`: a figure as wide as its picture
        (`width: min-content`) whose caption wraps under it, a tab bar centred at its max-content width, or
        a spec list whose labels keep to one line past their column."""
        kind = x.choice(["figure", "tabs", "specs"])
        words = lambda lo, hi: " ".join(x.choice(WORDS) for _ in range(x.randint(lo, hi)))
        if kind == "figure":
            self.rule(f".fig {{ width: min-content; margin: 0 0 12px }} .fig .pic {{ width: {x.choice([120, 180, 240])}px; "
                      f"height: {x.choice([60, 90])}px; background: #94a3b8 }} .fig figcaption {{ font-size: 13px; "
                      "line-height: 18px; margin-top: 4px }")
            return (f'<section {self.p()} class="section"><figure {self.p()} class="fig"><div {self.p()} class="pic">'
                    f'</div><figcaption {self.p()}>{words(4, 14)}</figcaption></figure></section>')
        if kind == "tabs":
            self.rule(f".tabs {{ width: max-content; margin: 0 auto 12px; padding: 4px; background: #e2e8f0; "
                      f"border-radius: 8px }} .tabs a {{ display: inline-block; padding: 6px {x.choice([8, 12, 16])}px; "
                      "font-size: 14px; line-height: 20px }")
            tabs = "".join(f'<a {self.p()}>{words(1, 2)}</a>' for _ in range(x.randint(2, 5)))
            return f'<section {self.p()} class="section"><nav {self.p()} class="tabs">{tabs}</nav></section>'
        self.rule(f".specs {{ display: grid; grid-template-columns: {x.choice([60, 90, 120])}px 1fr; gap: 4px 12px; "
                  "font-size: 14px; line-height: 20px } .specs .key { width: max-content; font-weight: 600 }")
        rows = "".join(f'<div {self.p()} class="key">{words(1, 3)}</div><div {self.p()}>{words(1, 8)}</div>'
                       for _ in range(x.randint(2, 4)))
        return f'<section {self.p()} class="section"><div {self.p()} class="specs">{rows}</div></section>'

    def html(self):
        parts = [self.nav()] if self.r.random() < 0.7 else []
        makers = [self.cards, self.article, self.media, self.table, self.shop, self.form]
        for maker in self.r.sample(makers, self.r.randint(2, 4)):
            parts.append(f'<section {self.p()} class="section">{maker()}</section>')
        if self.r.random() < 0.05:
            parts.append(self.outside_part())
        if self.r.random() < 0.6:
            parts.append(self.footer())
        width = self.r.choice([360, 600, 800, 960, 1200])
        font = self.r.choice(FONTS)
        size = self.r.choice([14, 15, 16])
        self.rule(f".section {{ margin: 0 0 {self.px(16, 24, 32)}; padding: 0 {self.px(0, 12, 16)} }}")
        parts += self.later_idioms(random.Random(self.r.getrandbits(32)))
        sheet = "\n".join(self.rules)
        return ('<!doctype html><html><head><meta charset="utf-8"><style>\n'
                f"body {{ margin: 0; font-family: {font}; font-size: {size}px; color: #0f172a }}\n{sheet}\n"
                f'</style></head><body><div data-probe="top" style="width: {width}px">{"".join(parts)}</div></body></html>')


def site_page(rng, collapsed=True, span_widths=False):
    site = Site(rng, collapsed, span_widths)
    return site.html(), site.outside
