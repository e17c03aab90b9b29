#!/usr/bin/env python3
"""Writes the menu's placeholder pictures of the shipped catalogue and links them.

assets/textures/items/<ID>_icon.png: an icon for each operator, main weapon, skin and case the
store, inventory and loadout pages show (a standing figure in its side's colour, a gun or knife
outline, a striped swatch in the skin's colours, a crate), and for each attachment the loadout
editor lists (a sight, a foregrip, a muzzle device); each item's `_itemIcon` (an attachment's
`attachmentIcon`) names its sprite ("textures/items/<ID>_icon_sprite"). A weapon skin's tile
draws the sprite the pool holds for its `iconObject`: an icon identity
(assets/identities/icons/<ID>_icon.json) whose address is that sprite.
assets/textures/profile/<ID>.png: the profile cosmetics' pictures (two avatars, one banner); each
cosmetic's `addressablePath` is its sprite ("textures/profile/<ID>_sprite"), which the profile
card, the pickers and the lobby draw.
The manifest gets a sprite address for every picture.

Run from the repository root: python3 scripts/gen_menu_pictures.py [--check]
"""

import json
import math
import os
import sys

from gen_common import manifest_with, png, write_or_check

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")

ATTACKER = (0.85, 0.45, 0.15)
DEFENDER = (0.20, 0.40, 0.85)
NEUTRAL = (0.80, 0.82, 0.86)


def draw(paint, w, h):
    """paint(u, v) gives (r, g, b, a) in 0..1 or None (clear); u across 0..w/h, v up 0..1.
    Each pixel is the mean of four samples."""
    px = []
    for y in range(h):
        for x in range(w):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sx, sy in ((0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75)):
                c = paint((x + sx) / h, 1 - (y + sy) / h)
                if c:
                    a = c[3]
                    acc[0] += c[0] * a
                    acc[1] += c[1] * a
                    acc[2] += c[2] * a
                    acc[3] += a
            a = acc[3] / 4
            if a <= 0:
                px += [0, 0, 0, 0]
            else:
                px += [int(round(255 * min(1, acc[i] / acc[3]))) for i in range(3)] + [int(round(255 * a))]
    return px


def box(x0, y0, x1, y1):
    return lambda u, v: x0 <= u <= x1 and y0 <= v <= y1


def disc(cx, cy, r):
    return lambda u, v: math.hypot(u - cx, v - cy) <= r


def any_of(*parts):
    return lambda u, v: any(p(u, v) for p in parts)


def layered(*layers):
    """layers: (shape, colour) from the bottom up; the topmost shape covering a point wins."""
    def paint(u, v):
        for shape, colour in reversed(layers):
            if shape(u, v):
                return colour + (1.0,) if len(colour) == 3 else colour
        return None
    return paint


def backdrop(colour):
    """A rounded dark tile tinted by the colour, behind every icon."""
    dark = tuple(0.12 + 0.18 * c for c in colour)

    def shape(u, v):
        r, m = 0.12, 0.03
        cx = min(max(u, m + r), 1 - m - r)
        cy = min(max(v, m + r), 1 - m - r)
        return math.hypot(u - cx, v - cy) <= r
    return shape, dark


def figure(colour):
    body = any_of(disc(0.5, 0.78, 0.11), box(0.36, 0.40, 0.64, 0.64), disc(0.36, 0.60, 0.04),
                  disc(0.64, 0.60, 0.04), box(0.38, 0.14, 0.48, 0.42), box(0.52, 0.14, 0.62, 0.42),
                  box(0.27, 0.36, 0.34, 0.62), box(0.66, 0.36, 0.73, 0.62))
    return layered(backdrop(colour), (body, colour))


def gun(colour, long_barrel=True):
    end = 0.92 if long_barrel else 0.74
    body = any_of(box(0.14, 0.50, end, 0.60), box(0.30, 0.60, 0.52, 0.66), box(0.08, 0.46, 0.22, 0.60),
                  box(0.40, 0.30, 0.48, 0.50), box(0.56, 0.34, 0.64, 0.50))
    return layered(backdrop(colour), (body, NEUTRAL))


def knife():
    blade = lambda u, v: 0.42 <= u <= 0.86 and 0.48 <= v <= 0.58 - max(0.0, (u - 0.76)) * 0.8
    handle = box(0.14, 0.46, 0.42, 0.60)
    return layered(backdrop(NEUTRAL), (blade, NEUTRAL), (handle, (0.35, 0.25, 0.18)))


def swatch(base, stripe):
    inner = box(0.16, 0.16, 0.84, 0.84)
    stripes = lambda u, v: inner(u, v) and (int((u + v) * 6) % 2 == 0)
    return layered(backdrop(base), (inner, base), (stripes, stripe))


def crate(colour):
    body = box(0.18, 0.20, 0.82, 0.70)
    lid = box(0.14, 0.66, 0.86, 0.80)
    band = box(0.46, 0.20, 0.54, 0.80)
    return layered(backdrop(colour), (body, colour), (lid, tuple(c * 0.8 for c in colour)), (band, NEUTRAL))


def scope(colour, long_tube=True):
    """A sight: a tube on a rail mount, a lens ring at each end (a short box for a holo sight)."""
    if long_tube:
        body = any_of(box(0.16, 0.50, 0.84, 0.62), disc(0.20, 0.56, 0.10), disc(0.80, 0.56, 0.10))
        lens = any_of(disc(0.20, 0.56, 0.05), disc(0.80, 0.56, 0.05))
    else:
        body = any_of(box(0.26, 0.46, 0.74, 0.70))
        lens = box(0.34, 0.52, 0.66, 0.66)
    mount = any_of(box(0.30, 0.32, 0.40, 0.50), box(0.60, 0.32, 0.70, 0.50), box(0.22, 0.26, 0.78, 0.34))
    return layered(backdrop(colour), (mount, NEUTRAL), (body, NEUTRAL), (lens, colour))


def grip(colour, angled=False):
    """A foregrip under a rail: straight down, or slanted forward."""
    rail = box(0.16, 0.66, 0.84, 0.76)
    if angled:
        handle = lambda u, v: 0.20 <= v <= 0.66 and 0.36 + (0.66 - v) * 0.5 <= u <= 0.56 + (0.66 - v) * 0.5
    else:
        handle = any_of(box(0.42, 0.20, 0.58, 0.66), disc(0.50, 0.20, 0.08))
    return layered(backdrop(colour), (rail, NEUTRAL), (handle, colour))


def muzzle(colour, suppressor=True):
    """A barrel end: a long suppressor can, or a short brake with ports."""
    barrel = box(0.08, 0.51, 0.30, 0.59)
    if suppressor:
        can = box(0.30, 0.44, 0.92, 0.66)
        ports = box(0, 0, 0, 0)
    else:
        can = box(0.30, 0.46, 0.64, 0.64)
        ports = lambda u, v: 0.36 <= u <= 0.58 and 0.52 <= v <= 0.58 and int(u * 25) % 2 == 0
    return layered(backdrop(colour), (barrel, NEUTRAL), (can, NEUTRAL), (ports, colour))


def avatar(ground, colour):
    """A head and shoulders on a filled square."""
    person = any_of(disc(0.5, 0.62, 0.18), lambda u, v: v <= 0.36 and math.hypot(u - 0.5, (v - 0.02) * 1.3) <= 0.38)
    return layered((box(0, 0, 1, 1), ground), (person, colour))


def banner(top, bottom, stripe):
    """A wide strip: a vertical blend with slanted stripes at its right end (u runs to 6)."""
    def paint(u, v):
        c = tuple(bottom[i] + (top[i] - bottom[i]) * v for i in range(3))
        if u > 4.2 and int((u + v * 0.6) * 5) % 3 == 0:
            c = stripe
        return c + (1.0,)
    return paint


ICONS = {
    "rookie_attacker": figure(ATTACKER),
    "OP10": figure(ATTACKER),
    "OP11": figure(ATTACKER),
    "rookie_defender": figure(DEFENDER),
    "OP20": figure(DEFENDER),
    "OP21": figure(DEFENDER),
    "AR00": gun(ATTACKER),
    "AR04": gun(DEFENDER),
    "AR07": gun((0.45, 0.70, 0.35)),
    "PS00": gun(ATTACKER, long_barrel=False),
    "PS03": gun(DEFENDER, long_barrel=False),
    "ME01": knife(),
    "SK000": swatch((0.45, 0.47, 0.50), (0.35, 0.37, 0.40)),
    "SK001": swatch((0.90, 0.55, 0.15), (0.10, 0.08, 0.06)),
    "CA001": crate((0.55, 0.40, 0.25)),
    "SC001": scope((0.30, 0.75, 0.85)),
    "SC002": scope((0.90, 0.25, 0.20), long_tube=False),
    "GR001": grip((0.55, 0.60, 0.40)),
    "GR002": grip((0.55, 0.60, 0.40), angled=True),
    "MZ001": muzzle((0.20, 0.22, 0.25)),
    "MZ002": muzzle((0.85, 0.55, 0.20), suppressor=False),
}
ICON_SIZE = 128
ATTACHMENT_ICONS = ("SC001", "SC002", "GR001", "GR002", "MZ001", "MZ002")
SKIN_ICONS = ("SK000", "SK001")

PROFILE = {
    "PR0001": (avatar((0.20, 0.30, 0.45), (0.85, 0.88, 0.92)), ICON_SIZE, ICON_SIZE),
    "PR0002": (avatar((0.45, 0.25, 0.15), (0.95, 0.75, 0.30)), ICON_SIZE, ICON_SIZE),
    "PR0003": (banner((0.22, 0.32, 0.50), (0.08, 0.10, 0.16), (0.95, 0.65, 0.15)), 768, 128),
}


def item_outputs(name, fields):
    """The item file with the fields set, in the file's own layout (its indent kept)."""
    rel = "items/%s.json" % name
    text = open(os.path.join(ROOT, rel)).read()
    doc = json.loads(text)
    indent = 1 if json.dumps(doc, indent=1) + "\n" == text else 2
    doc["fields"].update(fields)
    return rel, json.dumps(doc, indent=indent) + "\n"


def main():
    check = "--check" in sys.argv[1:]
    outputs = {}
    entries = {}
    for name, paint in ICONS.items():
        outputs["textures/items/%s_icon.png" % name] = png(draw(paint, ICON_SIZE, ICON_SIZE), ICON_SIZE, ICON_SIZE)
        address = "textures/items/%s_icon_sprite" % name
        entries[address] = {"file": "textures/items/%s_icon.png" % name, "type": "sprite"}
        # An attachment names its picture in its own field.
        field = "attachmentIcon" if name in ATTACHMENT_ICONS else "_itemIcon"
        fields = {field: {"asset": address}}
        if name in SKIN_ICONS:
            # The skin's tile takes its picture from the pool by an identity of that sprite.
            icon = "identities/icons/%s_icon" % name
            outputs[icon + ".json"] = json.dumps({"name": name + "_icon", "addressablePath": address}, indent=2) + "\n"
            entries[icon] = {"file": icon + ".json", "type": "json"}
            fields["iconObject"] = {"asset": icon}
        rel, text = item_outputs(name, fields)
        outputs[rel] = text
    for name, (paint, w, h) in PROFILE.items():
        outputs["textures/profile/%s.png" % name] = png(draw(paint, w, h), w, h)
        address = "textures/profile/%s_sprite" % name
        entries[address] = {"file": "textures/profile/%s.png" % name, "type": "sprite"}
        rel, text = item_outputs(name, {"addressablePath": address})
        outputs[rel] = text
    outputs["manifest.json"] = manifest_with(ROOT, entries)
    return 1 if write_or_check(ROOT, outputs, check) else 0


if __name__ == "__main__":
    sys.exit(main())
