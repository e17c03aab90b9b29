#!/usr/bin/env python3
"""Writes the world markers' templates and their pictures.

assets/prefabs/markers/*.prefab.json: the pooled markers the HUD's marker layer draws over the
world (PlayerMarker over an operator, DroneMarker over a drone, SpottedMarker where an enemy was
spotted, PingMarker at a ping, DeathMarker where a player died); every graphic in them has its
rectangle and its sprite, so none draws as a plain tinted square;
assets/hud/markers/*.png: the markers' small icons, white with a dark rim so they read over a
bright wall as over a dark floor (the templates' Images tint them). The manifest gets a texture
address for each and a sprite address ("hud/markers/<Name>_sprite").

A marker over a controllable has its screen height scaled by its height curve times its
modifier (0.5): the curve runs from 2 near to 2.1 at 50 m, so a near marker stands where its
anchor over the head is seen and a far one a little higher, never halfway down the screen.

    scripts/gen_marker_templates.py [--check]

--check writes nothing and fails when a file differs from what this script gives."""

import json
import math
import os
import sys

from gen_common import manifest_with, png, write_or_check
from gen_touch_templates import any_of, rect, seg

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
SIZE = 64
RIM = 0.14  # the dark rim's width in icon units (the icon spans -1..1)

TEAM = [0.25, 0.75, 1, 1]
ENEMY = [1, 0.25, 0.25, 1]
PING = [1, 0.8, 0.25, 1]
WHITE = [1, 1, 1, 1]
BAR_BACK = [0, 0, 0, 0.6]
PANEL = [0.05, 0.07, 0.1, 0.7]
CLEAR = [1, 1, 1, 0]

# ---------------------------------------------------------------- icons


def teammate(u, v):
    # A triangle pointing down at the teammate's head.
    return -0.55 <= v <= 0.6 and abs(u) <= (v + 0.55) * 0.62


def drone(u, v):
    body = rect(-0.55, -0.15, 0.55, 0.3)(u, v)
    wheels = any(math.hypot(u - cx, v + 0.35) <= 0.25 for cx in (-0.5, 0.5))
    eye = math.hypot(u, v - 0.07) <= 0.12
    return (body or wheels) and not eye


def spotted(u, v):
    # A diamond with an exclamation mark cut out of it.
    diamond = abs(u) + abs(v) <= 0.82
    mark = rect(-0.09, -0.05, 0.09, 0.5)(u, v) or math.hypot(u, v + 0.28) <= 0.1
    return diamond and not mark


def ping(u, v):
    # A map pin: a ring over a point.
    head = 0.18 <= math.hypot(u, v - 0.25) <= 0.5
    point = -0.8 <= v <= 0.1 and abs(u) <= (v + 0.8) * 0.5 and math.hypot(u, v - 0.25) > 0.18
    return head or point


def death(u, v):
    return any_of(seg(-0.55, -0.55, 0.55, 0.55, 0.15), seg(-0.55, 0.55, 0.55, -0.55, 0.15))(u, v)


def knocked_out(u, v):
    # A medical cross.
    return (abs(u) <= 0.2 and abs(v) <= 0.65) or (abs(v) <= 0.2 and abs(u) <= 0.65)


ICONS = {
    "Teammate": teammate,
    "Drone": drone,
    "Spotted": spotted,
    "Ping": ping,
    "Death": death,
    "KnockedOut": knocked_out,
}


def rimmed_icon(inside):
    """RGBA pixels (rows top down): white where inside, a dark rim around it, clear elsewhere."""
    ring = [(RIM * math.cos(k * math.pi / 8), RIM * math.sin(k * math.pi / 8)) for k in range(16)]
    px = []
    for y in range(SIZE):
        for x in range(SIZE):
            u = (x + 0.5) / SIZE * 2 - 1
            v = 1 - (y + 0.5) / SIZE * 2
            if inside(u, v):
                px += [255, 255, 255, 255]
            elif any(inside(u + du, v + dv) for du, dv in ring):
                px += [10, 12, 16, 200]
            else:
                px += [0, 0, 0, 0]
    return px


# ---------------------------------------------------------------- templates

def sprite(name):
    return {"asset": "hud/markers/%s_sprite" % name}


SQUARE = {"asset": "hud/icons/Square_sprite"}
PORTRAIT = {"asset": "hud/cards/Portrait_sprite"}


def box(size, pos=(0, 0)):
    return {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "anchoredPosition": list(pos),
            "sizeDelta": list(size), "pivot": [0.5, 0.5]}


def stretch(inset=0):
    return {"anchorMin": [0, 0], "anchorMax": [1, 1], "anchoredPosition": [0, 0],
            "sizeDelta": [-2 * inset, -2 * inset], "pivot": [0.5, 0.5]}


def image(cid, colour, spr, **extra):
    fields = {"color": colour, "raycastTarget": False, "sprite": spr}
    fields.update(extra)
    return {"type": "Image", "id": cid, "fields": fields}


def filled(cid, colour):
    # A horizontal fill from the left.
    return image(cid, colour, SQUARE, type=3, fillMethod=0, fillOrigin=0)


def text(cid, size, alignment=4):
    return {"type": "Text", "id": cid, "fields": {"text": "", "fontSize": size, "alignment": alignment,
                                                  "color": WHITE, "raycastTarget": False}}


def obj(oid, name, parent, rt, components, active=True):
    o = {"id": oid, "name": name}
    if parent is not None:
        o["parent"] = parent
    if not active:
        o["active"] = False
    o["components"] = [{"type": "RectTransform", "fields": rt}] + components
    return o


def curve(*keys):
    return {"keys": [[t, value, 0, 0] for t, value in keys]}


SCALE = curve((0, 1), (50, 0.5))
ENEMY_SCALE = curve((0, 0.8), (50, 0.4))
HEIGHT = curve((0, 2), (50, 2.1))


def marker_fields(name, extra=None):
    f = {"_allowPooling": True, "identityType": {"asset": "identities/markers/" + name},
         "mainImage": {"ref": 100}}
    f.update(extra or {})
    return f


def player_marker():
    fields = marker_fields("PlayerMarker", {
        "distanceText": {"ref": 900}, "scalingCurve": SCALE, "yDistanceCurve": HEIGHT,
        "playerNameText": {"ref": 800}, "playerAvatarImage": {"ref": 700},
        "healthSliderDefault": {"ref": 300}, "healthSliderInSight": {"ref": 500},
        "knockOutDefault": {"ref": 310}, "knockOutInSight": {"ref": 510},
        "markerParentDefault": {"ref": 200}, "markerParentForInSight": {"ref": 400},
        "teamColor": TEAM, "enemyColor": ENEMY, "teammateCurve": SCALE, "enemyCurve": ENEMY_SCALE})
    return {"objects": [
        obj(1, "PlayerMarker", None, box((28, 28)),
            [image(100, WHITE, sprite("Teammate")), {"type": "PlayerMarker", "id": 101, "fields": fields}]),
        # Over the icon: the health bar (or the knocked-out cross in its place).
        obj(2, "DefaultLayout", 1, box((44, 7), (0, 22)), [image(200, CLEAR, SQUARE)]),
        obj(3, "HealthBarDefault", 2, stretch(), [image(210, BAR_BACK, SQUARE)]),
        obj(4, "HealthSliderDefault", 3, stretch(1), [filled(300, TEAM)]),
        obj(5, "KnockOutDefault", 2, box((22, 22)), [image(310, PING, sprite("KnockedOut"))], active=False),
        # While looked at: a panel over the icon with the operator's picture, the name and the bar.
        obj(6, "InSightLayout", 1, box((168, 46), (0, 44)), [image(400, PANEL, SQUARE)], active=False),
        obj(7, "HealthBarInSight", 6, box((110, 7), (21, -12)), [image(410, BAR_BACK, SQUARE)]),
        obj(8, "HealthSliderInSight", 7, stretch(1), [filled(500, TEAM)]),
        obj(9, "KnockOutInSight", 6, box((20, 20), (21, -12)), [image(510, PING, sprite("KnockedOut"))],
            active=False),
        obj(10, "Avatar", 6, box((38, 38), (-61, 0)), [image(700, WHITE, PORTRAIT, preserveAspect=True)]),
        obj(11, "PlayerName", 6, box((112, 22), (21, 9)), [text(800, 16, 3)]),
        obj(12, "Distance", 1, box((80, 18), (0, -24)), [text(900, 14)]),
    ]}


def drone_marker():
    fields = marker_fields("DroneMarker", {
        "distanceText": {"ref": 900}, "scalingCurve": SCALE, "yDistanceCurve": HEIGHT,
        "healthSlider": {"ref": 300}, "teamColor": TEAM, "enemyColor": ENEMY,
        "teammateCurve": SCALE, "enemyCurve": ENEMY_SCALE})
    return {"objects": [
        obj(1, "DroneMarker", None, box((24, 24)),
            [image(100, WHITE, sprite("Drone")), {"type": "DroneMarker", "id": 101, "fields": fields}]),
        obj(2, "HealthBar", 1, box((34, 6), (0, 19)), [image(210, BAR_BACK, SQUARE)]),
        obj(3, "HealthSlider", 2, stretch(1), [filled(300, TEAM)]),
        obj(4, "Distance", 1, box((80, 18), (0, -22)), [text(900, 14)]),
    ]}


def spotted_marker():
    fields = marker_fields("SpottedMarker", {"scalingCurve": SCALE, "fadeAfterTime": True,
                                             "timeToStayBeforeFade": 5})
    return {"objects": [
        obj(1, "SpottedMarker", None, box((28, 28)),
            [image(100, ENEMY, sprite("Spotted")), {"type": "MarkerBase", "id": 101, "fields": fields}]),
    ]}


def fading_icon_marker(name, component, size, colour, distance_y):
    """An icon that fades after 5 s, with its distance under it."""
    fields = marker_fields(name, {"distanceText": {"ref": 900}, "scalingCurve": SCALE,
                                  "fadeAfterTime": True, "timeToStayBeforeFade": 5})
    return {"objects": [
        obj(1, name, None, box((size, size)),
            [image(100, colour, sprite(name.replace("Marker", ""))), {"type": component, "id": 101, "fields": fields}]),
        obj(2, "Distance", 1, box((80, 18), (0, distance_y)), [text(900, 14)]),
    ]}


def ping_marker():
    return fading_icon_marker("PingMarker", "PingInfoMarker", 32, PING, -26)


def death_marker():
    return fading_icon_marker("DeathMarker", "MarkerBase", 28, WHITE, -24)


TEMPLATES = {
    "PlayerMarker": player_marker,
    "DroneMarker": drone_marker,
    "SpottedMarker": spotted_marker,
    "PingMarker": ping_marker,
    "DeathMarker": death_marker,
}


def main():
    check = "--check" in sys.argv[1:]
    outputs = {}
    entries = {}
    for name, inside in ICONS.items():
        rel = "hud/markers/%s.png" % name
        outputs[rel] = png(rimmed_icon(inside), SIZE, SIZE)
        entries["hud/markers/" + name] = {"file": rel, "type": "texture"}
        entries["hud/markers/%s_sprite" % name] = {"file": rel, "type": "sprite"}
    for name, make in TEMPLATES.items():
        outputs["prefabs/markers/%s.prefab.json" % name] = json.dumps(make(), indent=1) + "\n"
        entries["prefabs/markers/" + name] = {"file": "prefabs/markers/%s.prefab.json" % name, "type": "prefab"}
    outputs["manifest.json"] = manifest_with(ROOT, entries)
    return 1 if write_or_check(ROOT, outputs, check) else 0


if __name__ == "__main__":
    sys.exit(main())
