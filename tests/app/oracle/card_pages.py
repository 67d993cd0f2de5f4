#!/usr/bin/env python3
"""Seeded pages of realistic cards and sections for the paint oracle, in the stored HTML form.

    card_pages.py ORACLE [--seed N] [--pages N] [--keep DIR]

writes the pages as DIR/cards/page-NN.html (a temporary folder unless --keep names one), each a root of
cards marked data-cell, and runs the paint oracle program ORACLE on that folder: every card is painted by
us and screenshotted by Chromium at device scales 1 and 2. Its exit status is the oracle's.

A card draws on what product pages are made of: gradient buttons with shadows, avatars, badges, inputs
with focus rings, zebra tables laid out as grids, dashed and dotted borders, text decorations and letter
spacing, opacity groups, transforms, spread and inset shadows, filters, clip paths, blend modes, backdrop
filters, conic gradients and text over a painted picture, laid out by flex, grid and flow.

It is a measurement, not a test of the suite: rotated cards (their text is resampled from an effect image
painted at twice the scale, where Chromium draws its glyphs turned) and some 1 px rounded dashed borders
(their dashes start a few device pixels apart from Chromium's on the far sides) still differ; the figures
are the oracle's. Chromium's scale-2 shots come from a browser on a screen of scale 2.
"""

import argparse
import os
import random
import subprocess
import sys
import tempfile

PALETTE = ["#2563eb", "#7c3aed", "#db2777", "#059669", "#d97706", "#dc2626", "#0891b2", "#4f46e5"]
INK = ["#0f172a", "#1e293b", "#334155", "#111827"]
SOFT = ["#f8fafc", "#f1f5f9", "#eef2ff", "#fef3c7", "#ecfdf5", "#fdf2f8"]
WORDS = ["Plan", "Team", "Usage", "Orders", "Invoice", "Status", "Review", "Billing", "Members", "Storage",
         "Report", "Active", "Draft", "Shipped", "Pending", "Growth", "Weekly", "Update"]


def style(**props):
    return "; ".join(f"{k.replace('_', '-')}: {v}" for k, v in props.items())


class Cards:
    def __init__(self, rng):
        self.r = rng

    def colour(self):
        return self.r.choice(PALETTE)

    def words(self, n):
        return " ".join(self.r.choice(WORDS) for _ in range(n))

    # ---- parts ----

    def button(self):
        a, b = self.r.sample(PALETTE, 2)
        radius = self.r.choice([6, 8, 999])
        shadow = self.r.choice(["0 1px 2px rgba(15, 23, 42, 0.2)", "0 4px 12px rgba(37, 99, 235, 0.35)",
                                "0 2px 0 rgba(0, 0, 0, 0.15)"])
        return (f'<div style="{style(padding="8px 16px", border_radius=f"{radius}px", color="#ffffff", font_size="14px", font_weight="600", background_image=f"linear-gradient(135deg, {a}, {b})", box_shadow=shadow)}">'
                f'{self.r.choice(WORDS)}</div>')

    def badge(self):
        c = self.colour()
        return (f'<div style="{style(padding="2px 8px", border_radius="999px", font_size="12px", color=c, background_color="rgba(37, 99, 235, 0.1)", border=f"1px solid {c}")}">'
                f'{self.r.choice(WORDS)}</div>')

    def avatar(self):
        size = self.r.choice([32, 40, 48])
        a, b = self.r.sample(PALETTE, 2)
        ring = self.r.choice(["", "box-shadow: 0 0 0 2px #ffffff, 0 0 0 4px " + a])
        return (f'<div style="{style(width=f"{size}px", height=f"{size}px", border_radius="50%", flex_shrink="0", background_image=f"radial-gradient(circle at 30% 30%, {a}, {b})")}; {ring}"></div>')

    def input(self):
        focus = self.r.random() < 0.6
        c = self.colour()
        ring = f"box-shadow: 0 0 0 3px rgba(37, 99, 235, 0.3); border-color: {c}" if focus else "border-color: #cbd5e1"
        return (f'<div style="{style(height="36px", border="1px solid #cbd5e1", border_radius="6px", background_color="#ffffff", padding="0 10px", display="flex", align_items="center", font_size="14px", color="#64748b")}; {ring}">'
                f'{self.words(2)}</div>')

    def table(self):
        rows = self.r.randint(3, 5)
        cols = self.r.randint(2, 3)
        stripe = self.r.choice(["#f8fafc", "#f1f5f9", "#f6f8fa"])
        cells = []
        for row in range(rows):
            for col in range(cols):
                bg = stripe if row % 2 == 1 else "#ffffff"
                head = "font-weight: 600; " if row == 0 else ""
                cells.append(f'<div style="{head}{style(padding="6px 8px", background_color=bg, border_bottom_width="1px", border_bottom_style="solid", border_bottom_color="#e2e8f0", font_size="13px")}">{self.r.choice(WORDS)}</div>')
        return (f'<div style="{style(display="grid", grid_template_columns=f"repeat({cols}, auto)", border="1px solid #e2e8f0", border_radius="8px", overflow="hidden")}">'
                + "".join(cells) + "</div>")

    def alert(self):
        c = self.colour()
        kind = self.r.choice(["dashed", "dotted", "solid"])
        width = self.r.choice([1, 2])
        return (f'<div style="{style(padding="10px 12px", border=f"{width}px {kind} {c}", border_radius=f"{self.r.choice([0, 6, 10])}px", background_color=self.r.choice(SOFT), font_size="13px", color=self.r.choice(INK))}">'
                f'{self.words(4)}</div>')

    def heading(self):
        deco = self.r.choice(["", "text-decoration: underline", "letter-spacing: 0.08em; text-transform: uppercase"])
        return (f'<div style="{style(font_size=f"{self.r.choice([15, 18, 20])}px", font_weight="700", color=self.r.choice(INK))}; {deco}">'
                f'{self.words(2)}</div>')

    def meter(self):
        c = self.colour()
        share = self.r.randint(15, 90)
        return (f'<div style="{style(height="8px", border_radius="999px", background_color="#e2e8f0", overflow="hidden")}">'
                f'<div style="{style(width=f"{share}%", height="8px", background_color=c)}"></div></div>')

    def sticker(self):
        c = self.r.choice(["#fde68a", "#bbf7d0", "#fbcfe8"])
        angle = self.r.choice([-6, -3, 3, 5])
        return (f'<div style="{style(width="96px", height="40px", border_radius="6px", background_color=c, transform=f"rotate({angle}deg)", box_shadow="0 6px 14px rgba(15, 23, 42, 0.2)")}"></div>')

    def picture(self):
        a, b = self.r.sample(PALETTE, 2)
        return (f'<div style="{style(height="72px", border_radius="8px", display="flex", align_items="flex-end", padding="8px", color="#ffffff", font_weight="600", background_image=f"linear-gradient(160deg, {a}, {b})")}">'
                f'{self.words(2)}</div>')

    def chart(self):
        a, b, c = self.r.sample(PALETTE, 3)
        return (f'<div style="{style(width="64px", height="64px", border_radius="50%", background_image=f"conic-gradient({a} 0deg 140deg, {b} 140deg 250deg, {c} 250deg 360deg)")}"></div>')

    # ---- cards ----

    def card(self, name):
        r = self.r
        parts = []
        layout = r.choice(["flow", "flex", "grid"])
        body = [self.heading()]
        for _ in range(r.randint(2, 3)):
            body.append(r.choice([self.button, self.badge, self.input, self.alert, self.meter, self.table,
                                  self.picture, self.chart, self.sticker])())
        if r.random() < 0.5:
            body.insert(0, f'<div style="display: flex; gap: 10px; align-items: center">{self.avatar()}{self.badge()}</div>')
        if layout == "flow":
            inner = "".join(f'<div style="margin-bottom: 10px">{p}</div>' for p in body)
            box = "display: block"
        elif layout == "flex":
            inner = "".join(body)
            box = "display: flex; flex-direction: column; gap: 10px"
        else:
            inner = "".join(body)
            box = "display: grid; gap: 10px"
        # What the card itself shows.
        extra = []
        shadow = r.choice(["0 1px 3px rgba(15, 23, 42, 0.12)", "0 10px 20px rgba(15, 23, 42, 0.15)",
                           "0 0 0 1px rgba(15, 23, 42, 0.08), 0 4px 6px -1px rgba(15, 23, 42, 0.1)",
                           "inset 0 1px 0 rgba(255, 255, 255, 0.6), 0 2px 6px rgba(15, 23, 42, 0.2)"])
        extra.append(f"box-shadow: {shadow}")
        effect = r.choice(["", "", "opacity", "rotate", "filter", "clip", "blend", "backdrop"])
        if effect == "opacity":
            extra.append("opacity: 0.85")
        elif effect == "rotate":
            extra.append(f"transform: rotate({r.choice([-2, 2, 3])}deg)")
        elif effect == "filter":
            extra.append(r.choice(["filter: saturate(0.6)", "filter: grayscale(0.5)", "filter: brightness(0.95)"]))
        elif effect == "clip":
            extra.append(r.choice(["clip-path: inset(0 round 16px)", "clip-path: polygon(0 0, 100% 0, 100% 88%, 0 100%)"]))
        elif effect == "blend":
            extra.append("mix-blend-mode: multiply")
        elif effect == "backdrop":
            extra.append("backdrop-filter: blur(4px); background-color: rgba(255, 255, 255, 0.7)")
        background = "" if effect == "backdrop" else f"background-color: {r.choice(['#ffffff', '#ffffff', r.choice(SOFT)])}; "
        border = r.choice(["border: 1px solid #e2e8f0; ", "", "border: 1px dashed #94a3b8; "])
        return (f'<div data-cell="{name}" style="width: {r.choice([220, 240, 260])}px; padding: 16px; border-radius: '
                f'{r.choice([8, 12, 16])}px; {background}{border}{box}; {"; ".join(extra)}">{inner}</div>')

    def page(self, index):
        section = self.r.choice(["#f1f5f9", "#ffffff", "#f8fafc"])
        # Stripes under the cards, for their blend modes and backdrop filters to work on.
        stripes = "repeating-linear-gradient(90deg, rgba(37, 99, 235, 0.08) 0px 12px, transparent 12px 24px)"
        cards = "\n  ".join(self.card(f"card-{index:02}-{k}") for k in range(3))
        return (f'<div data-canvas-x="0" data-canvas-y="0" style="width: 900px; padding: 40px; display: flex; '
                f'flex-wrap: wrap; gap: 48px; align-items: flex-start; background-color: {section}; '
                f'background-image: {stripes}">\n  {cards}\n</div>\n')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("oracle")
    parser.add_argument("--seed", type=int, default=140)
    parser.add_argument("--pages", type=int, default=14)
    parser.add_argument("--keep")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    cards = Cards(rng)
    with tempfile.TemporaryDirectory(prefix="olvik-cards-") as temporary:
        folder = args.keep or temporary
        os.makedirs(os.path.join(folder, "cards"), exist_ok=True)
        for i in range(args.pages):
            with open(os.path.join(folder, "cards", f"page-{i:02}.html"), "w", encoding="utf-8") as out:
                out.write(cards.page(i))
        return subprocess.run([args.oracle, folder]).returncode


if __name__ == "__main__":
    sys.exit(main())
