#!/usr/bin/env python3
"""Writes the phone's on-screen control templates and their placeholder icons.

assets/hud/controls/*.prefab.json: the three button templates (ButtonBlank, ButtonWithCounter,
ButtonNoBackground), the look pad, the move, fire and aim sticks and the six-entry ping wheel;
assets/hud/icons/*.png: small white placeholder icons. The manifest gets a texture address for each
and a sprite address ("hud/icons/<Name>_sprite") that the templates' Images draw. The controls tint
every graphic under them with one colour, so each shape is told apart by its outline (a ring around
a button, the glyph inside) and the look pad's faintness is in its texture's own alpha.

Run from the repository root: python3 scripts/gen_touch_templates.py
"""

import json
import math
import os
import struct
import sys
import zlib

from gen_common import write_or_check

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
SIZE = 64


# ---------------------------------------------------------------- icons

def png(pixels, w, h):
    raw = b"".join(b"\x00" + bytes(pixels[y * w * 4:(y + 1) * w * 4]) for y in range(h))

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    return data + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def icon(inside):
    """inside(u, v) gives True/False or an opacity between 0 and 1."""
    px = []
    for y in range(SIZE):
        for x in range(SIZE):
            u = (x + 0.5) / SIZE * 2 - 1
            v = 1 - (y + 0.5) / SIZE * 2
            px += [255, 255, 255, int(round(255 * float(inside(u, v))))]
    return px


def ring(r0, r1):
    return lambda u, v: r0 <= math.hypot(u, v) <= r1


def disc(r):
    return lambda u, v: math.hypot(u, v) <= r


def triangle(u, v):
    return -0.75 <= v <= 0.8 and abs(u) <= (0.8 - v) * 0.55


def plus(u, v):
    return (abs(u) <= 0.18 and abs(v) <= 0.75) or (abs(v) <= 0.18 and abs(u) <= 0.75)


def arrow(u, v):
    return (abs(u) <= 0.2 and -0.8 <= v <= 0.2) or (0.1 <= v <= 0.8 and abs(u) <= (0.8 - v) * 1.0)


def chevrons(u, v):
    # Two chevrons pointing up, apexes at 0.55 and 0.
    return abs(u) <= 0.65 and any(abs(v - apex + abs(u) * 0.6) <= 0.12 for apex in (0.55, 0.0))


def crosshair(u, v):
    return ring(0.55, 0.7)(u, v) or (abs(u) <= 0.08 and abs(v) <= 0.9) or (abs(v) <= 0.08 and abs(u) <= 0.9)


def gadget(u, v):
    # A hollow frame around a dot, so a gadget button never reads as a blank square.
    return 0.45 <= max(abs(u), abs(v)) <= 0.65 or math.hypot(u, v) <= 0.2


def shield(u, v):
    return abs(u) <= 0.6 and -0.8 <= v <= 0.7 and (v >= 0 or math.hypot(u, v * 0.75) <= 0.6)


def eye(u, v):
    lens = math.hypot(u, 0) <= 0.85 and abs(v) <= 0.45 * (1 - (u / 0.85) ** 2) ** 0.5
    return lens and not (0.12 <= math.hypot(u, v) <= 0.22)


def wheel(u, v):
    # A rim with six spokes: the ping wheel's button.
    r = math.hypot(u, v)
    if 0.8 <= r <= 0.95 or r <= 0.2:
        return True
    if r > 0.8:
        return False
    a = math.atan2(v, u)
    return any(abs(math.sin(a - k * math.pi / 3)) * r <= 0.07 and math.cos(a - k * math.pi / 3) > 0 for k in range(6))


def pad(u, v):
    # A faint area with a slightly brighter edge: the look pad.
    return 0.35 if max(abs(u), abs(v)) >= 0.97 else 0.1


ICONS = {
    "Fire": disc(0.55),
    "Aim": crosshair,
    "Gadget": gadget,
    "Run": chevrons,
    "Look": ring(0.7, 0.85),
    "Knob": disc(0.95),
    "Ring": ring(0.9, 1.0),
    "PingDefault": disc(0.35),
    "PingDanger": triangle,
    "PingDefend": shield,
    "PingPlant": plus,
    "PingPush": arrow,
    "PingCheckHere": eye,
    "WheelDisc": disc(1.0),
    "Square": lambda u, v: True,
    "Wheel": wheel,
    "Pad": pad,
    # Nothing drawn: the touch area of a button without a background.
    "Clear": lambda u, v: False,
}


# ---------------------------------------------------------------- templates

class Template:
    def __init__(self, name):
        self.name = name
        self.objects = []
        self.next_id = 1

    def obj(self, name, parent=None, active=True, rect=None, components=(), rect_id=None):
        oid = self.next_id
        self.next_id += 1
        o = {"id": oid, "name": name}
        if parent is not None:
            o["parent"] = parent
        if not active:
            o["active"] = False
        rt = {"type": "RectTransform", "fields": rect or stretch()}
        if rect_id is not None:
            rt["id"] = rect_id
        o["components"] = [rt] + list(components)
        self.objects.append(o)
        return oid

    def cid(self):
        oid = self.next_id * 1000
        self.next_id += 1
        return oid

    def doc(self):
        return {"objects": self.objects}


def stretch(inset=0):
    return {"anchorMin": [0, 0], "anchorMax": [1, 1], "anchoredPosition": [0, 0],
            "sizeDelta": [-2 * inset, -2 * inset], "pivot": [0.5, 0.5]}


def box(size, pos=(0, 0), anchor=(0.5, 0.5)):
    return {"anchorMin": list(anchor), "anchorMax": list(anchor), "anchoredPosition": list(pos),
            "sizeDelta": list(size), "pivot": [0.5, 0.5]}


def image(cid, color, raycast=False, **extra):
    f = {"color": color, "raycastTarget": raycast}
    f.update(extra)
    return {"type": "Image", "id": cid, "fields": f}


def rich(cid, text, size, color=(1, 1, 1, 1)):
    return {"type": "RichText", "id": cid, "fields": {"color": list(color), "raycastTarget": False, "text": text,
                                                      "fontSize": size, "alignment": 4}}


def tex(name):
    return {"asset": "hud/icons/" + name}


def spr(name):
    return {"asset": "hud/icons/%s_sprite" % name}


# The colours a control takes on every graphic under it when pressed and at rest (the alpha is
# the layout's transparency).
ACTIVE = [1, 0.8, 0.25, 1]
NEUTRAL = [1, 1, 1, 1]
STICK_ACTIVE = [0.75, 0.85, 1, 1]
STICK_NEUTRAL = [0.55, 0.55, 0.6, 1]


def button(name, control, background, icon_name, background_sprite="Ring"):
    t = Template(name)
    icon_img, count_txt, cd_img, cd_txt = t.cid(), t.cid(), t.cid(), t.cid()
    root_fields = {"isGenerated": True, "buttonIcon": {"ref": icon_img}, "icon": tex(icon_name),
                   "itemCountText": {"ref": count_txt}, "cooldownCounterText": {"ref": cd_txt},
                   "coolDownImage": {"ref": cd_img}, "activeColor": ACTIVE, "neutralColor": NEUTRAL}
    root_ctrl = {"type": control, "id": t.cid(), "fields": root_fields}
    root = t.obj(name, rect=box((120, 120), anchor=(0, 0)),
                 components=[image(t.cid(), background, raycast=True, sprite=spr(background_sprite)), root_ctrl])
    t.obj("Icon", root, rect=box((72, 72)), components=[image(icon_img, [1, 1, 1, 0.85], sprite=spr(icon_name))])
    # Shown by the counter binder while the count is not 0.
    holder_obj = t.obj("CountHolder", root, active=False, rect=box((44, 30), (38, -38)),
                       components=[image(t.cid(), [0, 0, 0, 0.6])])
    root_fields["itemCountHolder"] = {"ref": holder_obj}
    t.obj("CountText", holder_obj, components=[rich(count_txt, "0", 22)])
    cd = t.obj("Cooldown", root, active=False,
               components=[image(cd_img, [0, 0, 0, 0.55], type=3, fillMethod=4, fillOrigin=2, fillClockwise=True)])
    t.obj("CooldownText", cd, components=[rich(cd_txt, "0.0", 30)])
    return t


def look_pad():
    t = Template("LookPad")
    t.obj("LookPad", rect=box((780, 720), (390 + 780, 360), anchor=(0, 0)),
          components=[image(t.cid(), [1, 1, 1, 1], raycast=True, sprite=spr("Pad")),
                      {"type": "FixedTouchControl", "id": t.cid(),
                       "fields": {"isGenerated": True, "touchpadInputName": "LookAround",
                                  "resetWhenLocalPlayerDied": True, "showDebugVisualization": False,
                                  "showGizmos": False, "showOnScreenDebug": False,
                                  "activeColor": [1, 1, 1, 1], "neutralColor": [1, 1, 1, 1]}}])
    return t


def stick(name, control, extra, knob_icon, with_run=False):
    t = Template(name)
    knob, run_ctrl, run_icon = t.cid(), t.cid(), t.cid()
    fields = {"isGenerated": True, "movementRange": 100, "stick": {"ref": knob},
              "activeColor": STICK_ACTIVE, "neutralColor": STICK_NEUTRAL}
    fields.update(extra)
    root = t.obj(name, rect=box((300, 300), anchor=(0, 0)),
                 components=[image(t.cid(), [1, 1, 1, 0.35], raycast=True, sprite=spr("Ring")),
                             {"type": control, "id": t.cid(), "fields": fields}])
    knob_obj = t.obj("Knob", root, rect=box((120, 120)), rect_id=knob,
                     components=[image(t.cid(), [1, 1, 1, 0.8], sprite=spr("Ring"))])
    t.obj("KnobIcon", knob_obj, rect=box((64, 64)), components=[image(t.cid(), [1, 1, 1, 0.8], sprite=spr(knob_icon))])
    if with_run:
        fields["runButton"] = {"ref": run_ctrl}
        run = t.obj("RunButton", root, active=False, rect=box((110, 110), (0, 215)),
                    components=[image(t.cid(), [1, 1, 1, 0.5], sprite=spr("Ring")),
                                {"type": "FixedOnScreenButton", "id": run_ctrl,
                                 "fields": {"isGenerated": False, "inputName": "Run", "buttonIcon": {"ref": run_icon},
                                            "icon": tex("Run"), "activeColor": ACTIVE, "neutralColor": NEUTRAL}}])
        t.obj("RunIcon", run, rect=box((64, 64)), components=[image(run_icon, [1, 1, 1, 0.85], sprite=spr("Run"))])
    if control in ("CustomJoystickWithZoom", "CustomJoystickWithInput"):
        drag_obj = t.obj("CanDrag", root, active=False, rect=box((300, 300)),
                         components=[image(t.cid(), [1, 1, 1, 0.15], sprite=spr("WheelDisc"))])
        fields["canDragImage"] = {"ref": drag_obj}
    return t


def ping_wheel():
    t = Template("PingWheel")
    icon_img, cd_img, cd_txt = t.cid(), t.cid(), t.cid()
    kinds = [("PingDefault", 0), ("PingDanger", 1), ("PingDefend", 2), ("PingPlant", 3), ("PingPush", 4),
             ("PingCheckHere", 5)]
    fields = {"isGenerated": True, "buttonIcon": {"ref": icon_img}, "icon": tex("Wheel"),
              "cooldownCounterText": {"ref": cd_txt}, "coolDownImage": {"ref": cd_img},
              "useStaticCooldown": True, "staticCooldownTime": 3, "activeColor": ACTIVE, "neutralColor": NEUTRAL,
              "WheelBackground": tex("WheelDisc"), "CancelBackground": tex("WheelDisc"),
              "MaskBackground": tex("Square"), "radiusInPixels": 400, "offsetY": 0, "createBorders": True,
              "borderThickness": 4, "defaultBorderColor": [0, 0, 0, 1], "defaultWheelColor": [0.05, 0.05, 0.05, 0.6],
              "entries": [{"icon": tex(n), "size": [96, 96], "type": k} for n, k in kinds]}
    root = t.obj("PingWheel", rect=box((100, 100), anchor=(0, 0)),
                 components=[image(t.cid(), [1, 1, 1, 0.35], raycast=True, sprite=spr("Ring")),
                             {"type": "FixedSelectionWheelButton", "id": t.cid(), "fields": fields}])
    t.obj("Icon", root, rect=box((60, 60)), components=[image(icon_img, [1, 1, 1, 0.85], sprite=spr("Wheel"))])
    cd = t.obj("Cooldown", root, active=False,
               components=[image(cd_img, [0, 0, 0, 0.55], type=3, fillMethod=4, fillOrigin=2, fillClockwise=True)])
    t.obj("CooldownText", cd, components=[rich(cd_txt, "0.0", 26)])
    return t


TEMPLATES = [
    button("ButtonBlank", "FixedOnScreenButton", [0.1, 0.1, 0.1, 0.55], "Gadget"),
    button("ButtonWithCounter", "FixedOnScreenCounterButton", [0.1, 0.1, 0.1, 0.55], "Fire"),
    button("ButtonNoBackground", "FixedOnScreenButton", [1, 1, 1, 0], "Aim", background_sprite="Clear"),
    look_pad(),
    stick("MoveStick", "CustomJoystick", {"deadzoneRadius": 0.1, "forwardValueRequiredToEnableRunButton": 0.8},
          "Knob", with_run=True),
    stick("FireStick", "CustomJoystickWithInput", {"inputShoot": "Shoot", "inputADS": "Ads"}, "Fire"),
    stick("AimStick", "CustomJoystickWithZoom", {"inputADS": "Ads"}, "Aim"),
    ping_wheel(),
]


def main():
    check = "--check" in sys.argv[1:]
    outputs = {}
    entries = {}
    for name, inside in ICONS.items():
        outputs["hud/icons/%s.png" % name] = png(icon(inside), SIZE, SIZE)
        entries["hud/icons/" + name] = {"file": "hud/icons/%s.png" % name, "type": "texture"}
        entries["hud/icons/%s_sprite" % name] = {"file": "hud/icons/%s.png" % name, "type": "sprite"}
    for t in TEMPLATES:
        outputs["hud/controls/%s.prefab.json" % t.name] = json.dumps(t.doc(), indent=1) + "\n"
        entries["hud/controls/" + t.name] = {"file": "hud/controls/%s.prefab.json" % t.name, "type": "prefab"}
    # The manifest keeps one entry per line: rewrite the lines of these addresses where they stand
    # (other generators and authors append after them) and add missing ones after the last entry.
    lines = open(os.path.join(ROOT, "manifest.json")).read().split("\n")
    missing = []
    for a, e in entries.items():
        text = '    "%s": %s' % (a, json.dumps(e))
        at = next((i for i, l in enumerate(lines) if l.strip().startswith('"%s"' % a)), None)
        if at is None:
            missing.append(text)
        else:
            lines[at] = text + ("," if lines[at].rstrip().endswith(",") else "")
    if missing:
        at = max(i for i, l in enumerate(lines) if l.strip().startswith('"'))
        if not lines[at].rstrip().endswith(","):
            lines[at] = lines[at].rstrip() + ","
        lines[at + 1:at + 1] = [m + "," for m in missing[:-1]] + [missing[-1]]
    outputs["manifest.json"] = "\n".join(lines)
    return 1 if write_or_check(ROOT, outputs, check) else 0


if __name__ == "__main__":
    sys.exit(main())
