#!/usr/bin/env python3
"""Writes the phone's on-screen control templates and their placeholder icons.

assets/hud/controls/*.prefab.json: the three button templates (ButtonBlank, ButtonWithCounter,
ButtonNoBackground), the look pad, the move, fire and aim sticks, the six-entry ping wheel and the
two lean keys (LeanLeft, LeanRight);
assets/hud/icons/*.png: small white icons, one for each button of the shipped layout profile
(named by its save key) besides the sticks', the wheel's and the templates' own. The manifest gets a texture address for each
and a sprite address ("hud/icons/<Name>_sprite") that the templates' Images draw. The controls tint
every graphic under them with one colour, so each shape is told apart by its outline (a ring around
a button, the glyph inside) and a count's dark backing is dark in its texture's own pixels. The
look pad draws nothing over the view: it is a touch area only.

Run from the repository root: python3 scripts/gen_touch_templates.py
"""

import json
import math
import os
import sys

from gen_common import manifest_with, png, write_or_check

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
SIZE = 64


# ---------------------------------------------------------------- icons

def icon(inside, rgb=(255, 255, 255)):
    """inside(u, v) gives True/False or an opacity between 0 and 1."""
    px = []
    for y in range(SIZE):
        for x in range(SIZE):
            u = (x + 0.5) / SIZE * 2 - 1
            v = 1 - (y + 0.5) / SIZE * 2
            px += [rgb[0], rgb[1], rgb[2], int(round(255 * float(inside(u, v))))]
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
    # A faint area with a slightly brighter edge: a symbol indicator's panel.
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
    # Nothing drawn: the touch area of a button without a background (and the look pad's).
    "Clear": lambda u, v: False,
    # The count's backing: dark in its own pixels, so it stays dark under the control's tint
    # (which gives every graphic of the control the same colour) and its white count stays legible.
    "CountBack": lambda u, v: 0.6,
}
# Icons drawn in a colour of their own instead of white.
ICON_RGB = {"CountBack": (20, 20, 20)}


# ---------------------------------------------------------------- the buttons' own glyphs

def seg(ax, ay, bx, by, w):
    """A stroke from (ax, ay) to (bx, by), w half-wide."""
    def inside(u, v):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((u - ax) * dx + (v - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(u - ax - t * dx, v - ay - t * dy) <= w
    return inside


def any_of(*parts):
    return lambda u, v: any(p(u, v) for p in parts)


def at(part, cx, cy):
    return lambda u, v: part(u - cx, v - cy)


def scaled(part, cx, cy, k):
    return lambda u, v: part((u - cx) / k, (v - cy) / k)


def rect(x0, y0, x1, y1):
    return lambda u, v: x0 <= u <= x1 and y0 <= v <= y1


def chevron(dx, dy, w=0.13, size=0.5):
    """An open chevron pointing along (dx, dy)."""
    tip = (dx * size * 0.6, dy * size * 0.6)
    # The two arms run back from the tip at 45 degrees on either side.
    px, py = -dy, dx
    a = (tip[0] - dx * size + px * size, tip[1] - dy * size + py * size)
    b = (tip[0] - dx * size - px * size, tip[1] - dy * size - py * size)
    return any_of(seg(tip[0], tip[1], a[0], a[1], w), seg(tip[0], tip[1], b[0], b[1], w))


def pointer(dx, dy):
    """A filled triangle pointing along (dx, dy)."""
    def inside(u, v):
        along, across = u * dx + v * dy, -u * dy + v * dx
        return -0.55 <= along <= 0.6 and abs(across) <= (0.6 - along) * 0.55
    return inside


def star(u, v):
    r, a = math.hypot(u, v), math.atan2(v, u) - math.pi / 2
    k = math.cos(5 * a) * 0.5 + 0.5
    return r <= 0.35 + 0.45 * k ** 3


def reload_arrow(u, v):
    r, a = math.hypot(u, v), math.degrees(math.atan2(v, u))
    arc = 0.45 <= r <= 0.65 and not (0 <= a <= 60)
    head = scaled(pointer(0, -1), 0.55, 0.05, 0.45)(u, v)
    return arc or head


def person(u, v):
    return math.hypot(u, v - 0.4) <= 0.25 or (v <= 0.05 and math.hypot(u, v + 0.55) <= 0.6 and v >= -0.65)


def hook(u, v):
    return (abs(u - 0.25) <= 0.11 and -0.2 <= v <= 0.8) or (
        0.25 <= math.hypot(u, v + 0.2) <= 0.46 and v <= -0.2) or seg(-0.35, -0.2, -0.45, 0.05, 0.11)(u, v)


def tray_arrow(u, v):
    tray = (abs(v + 0.7) <= 0.1 and abs(u) <= 0.7) or (abs(abs(u) - 0.65) <= 0.1 and -0.75 <= v <= -0.3)
    return tray or scaled(pointer(0, -1), 0, 0.0, 0.5)(u, v) or (abs(u) <= 0.11 and 0.2 <= v <= 0.85)


BUTTON_ICONS = {
    "Inspect": eye,
    "Reload": reload_arrow,
    "Crouch": chevron(0, -1),
    "Prone": any_of(rect(-0.35, -0.4, 0.8, -0.1), lambda u, v: math.hypot(u + 0.6, v + 0.05) <= 0.24),
    "Vault": any_of(rect(-0.3, -0.8, 0.3, -0.35), at(chevron(0, 1), 0, 0.3)),
    "Melee": any_of(seg(-0.55, -0.55, 0.6, 0.6, 0.12), seg(-0.6, -0.15, -0.15, -0.6, 0.1)),
    "SwitchWeapon": any_of(seg(-0.6, 0.3, 0.3, 0.3, 0.09), scaled(pointer(1, 0), 0.45, 0.3, 0.4),
                           seg(-0.3, -0.3, 0.6, -0.3, 0.09), scaled(pointer(-1, 0), -0.45, -0.3, 0.4)),
    "Ability": star,
    "Throw": any_of(lambda u, v: math.hypot(u, v + 0.15) <= 0.45,
                    lambda u, v: 0.1 <= math.hypot(u - 0.35, v - 0.45) <= 0.2, rect(-0.15, 0.25, 0.15, 0.45)),
    "Auxillary": lambda u, v: 0.4 <= abs(u) + abs(v) <= 0.8 or abs(u) + abs(v) <= 0.2,
    "LeanLeft": any_of(rect(0.45, -0.75, 0.6, 0.75), at(chevron(-1, 0), -0.1, 0)),
    "LeanRight": any_of(rect(-0.6, -0.75, -0.45, 0.75), at(chevron(1, 0), 0.1, 0)),
    "Pickup": tray_arrow,
    "Grapple": hook,
    "Fortify": lambda u, v: shield(u, v) and not shield(u / 0.7, (v - 0.03) / 0.7),
    "DefuseBomb": any_of(seg(-0.6, -0.6, 0.6, 0.6, 0.13), seg(-0.6, 0.6, 0.6, -0.6, 0.13)),
    "DefuseDefuser": any_of(ring(0.75, 0.9), seg(-0.4, -0.4, 0.4, 0.4, 0.12), seg(-0.4, 0.4, 0.4, -0.4, 0.12)),
    "Revive": lambda u, v: (abs(u) <= 0.22 and abs(v) <= 0.7) or (abs(v) <= 0.22 and abs(u) <= 0.7),
    "Drop": lambda u, v: arrow(u, -v),
    "SwitchToDrone": any_of(rect(-0.6, -0.2, 0.6, 0.25), lambda u, v: math.hypot(abs(u) - 0.4, v + 0.35) <= 0.2,
                            rect(-0.1, 0.25, 0.1, 0.5)),
    "SwitchToCCTV": any_of(rect(-0.7, -0.25, 0.25, 0.3), lambda u, v: 0.25 <= u <= 0.7 and abs(v) <= (u - 0.2) * 0.7,
                           rect(-0.35, -0.7, -0.2, -0.25)),
    "UnselectGame": any_of(ring(0.55, 0.72), seg(-0.45, -0.45, 0.45, 0.45, 0.1)),
    "DroneJump": any_of(at(chevron(0, 1), 0, 0.2), rect(-0.5, -0.65, 0.5, -0.5)),
    "Scan": any_of(disc(0.15), ring(0.38, 0.5), ring(0.72, 0.84)),
    "SwitchDroneToOperator": person,
    "SwitchCCTVToOperator": person,
    "DroneLeftArrow": pointer(-1, 0),
    "DroneRightArrow": pointer(1, 0),
    "LeftArrow": pointer(-1, 0),
    "RightArrow": pointer(1, 0),
    # The scoreboard's hold button: a list of rows with a header bar.
    "Scoreboard": any_of(rect(-0.7, 0.45, 0.7, 0.7), rect(-0.7, 0.05, 0.7, 0.22), rect(-0.7, -0.32, 0.7, -0.15),
                         rect(-0.7, -0.7, 0.7, -0.53)),
    # The blank button's own glyph, shown by a control whose layout item names none.
    "Dot": disc(0.3),
}
ICONS.update(BUTTON_ICONS)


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


def button(name, control, background, icon_name, background_sprite="Ring", extra=None):
    t = Template(name)
    icon_img, count_txt, cd_img, cd_txt = t.cid(), t.cid(), t.cid(), t.cid()
    root_fields = {"isGenerated": True, "buttonIcon": {"ref": icon_img}, "icon": tex(icon_name),
                   "itemCountText": {"ref": count_txt}, "cooldownCounterText": {"ref": cd_txt},
                   "coolDownImage": {"ref": cd_img}, "activeColor": ACTIVE, "neutralColor": NEUTRAL}
    root_fields.update(extra or {})
    root_ctrl = {"type": control, "id": t.cid(), "fields": root_fields}
    root = t.obj(name, rect=box((120, 120), anchor=(0, 0)),
                 components=[image(t.cid(), background, raycast=True, sprite=spr(background_sprite)), root_ctrl])
    t.obj("Icon", root, rect=box((72, 72)), components=[image(icon_img, [1, 1, 1, 0.85], sprite=spr(icon_name))])
    # Shown by the counter binder while the count is not 0.
    holder_obj = t.obj("CountHolder", root, active=False, rect=box((44, 30), (38, -38)),
                       components=[image(t.cid(), [1, 1, 1, 1], sprite=spr("CountBack"))])
    root_fields["itemCountHolder"] = {"ref": holder_obj}
    t.obj("CountText", holder_obj, components=[rich(count_txt, "0", 22)])
    cd = t.obj("Cooldown", root, active=False,
               components=[image(cd_img, [0, 0, 0, 0.55], type=3, fillMethod=4, fillOrigin=2, fillClockwise=True,
                                 sprite=spr("WheelDisc"))])
    t.obj("CooldownText", cd, components=[rich(cd_txt, "0.0", 30)])
    return t


def look_pad():
    t = Template("LookPad")
    t.obj("LookPad", rect=box((780, 720), (390 + 780, 360), anchor=(0, 0)),
          components=[image(t.cid(), [1, 1, 1, 1], raycast=True, sprite=spr("Clear")),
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
               components=[image(cd_img, [0, 0, 0, 0.55], type=3, fillMethod=4, fillOrigin=2, fillClockwise=True,
                                 sprite=spr("WheelDisc"))])
    t.obj("CooldownText", cd, components=[rich(cd_txt, "0.0", 26)])
    return t


TEMPLATES = [
    button("ButtonBlank", "FixedOnScreenButton", [0.1, 0.1, 0.1, 0.55], "Dot"),
    button("ButtonWithCounter", "FixedOnScreenCounterButton", [0.1, 0.1, 0.1, 0.55], "Fire"),
    button("ButtonNoBackground", "FixedOnScreenButton", [1, 1, 1, 0], "Aim", background_sprite="Clear"),
    look_pad(),
    stick("MoveStick", "CustomJoystick", {"deadzoneRadius": 0.1, "forwardValueRequiredToEnableRunButton": 0.8},
          "Knob", with_run=True),
    stick("FireStick", "CustomJoystickWithInput", {"inputShoot": "Shoot", "inputADS": "Ads"}, "Fire"),
    stick("AimStick", "CustomJoystickWithZoom", {"inputADS": "Ads"}, "Aim"),
    ping_wheel(),
    # The two lean keys of the "Lean" axis (Q leans left, E right; the key codes are the
    # lower-case letters), latched until tapped again.
    button("LeanLeft", "Fixed1DAxisButton", [0.1, 0.1, 0.1, 0.55], "LeanLeft", extra={"keyCode": ord("q")}),
    button("LeanRight", "Fixed1DAxisButton", [0.1, 0.1, 0.1, 0.55], "LeanRight", extra={"keyCode": ord("e")}),
]


def main():
    check = "--check" in sys.argv[1:]
    outputs = {}
    entries = {}
    for name, inside in ICONS.items():
        outputs["hud/icons/%s.png" % name] = png(icon(inside, ICON_RGB.get(name, (255, 255, 255))), SIZE, SIZE)
        entries["hud/icons/" + name] = {"file": "hud/icons/%s.png" % name, "type": "texture"}
        entries["hud/icons/%s_sprite" % name] = {"file": "hud/icons/%s.png" % name, "type": "sprite"}
    for t in TEMPLATES:
        outputs["hud/controls/%s.prefab.json" % t.name] = json.dumps(t.doc(), indent=1) + "\n"
        entries["hud/controls/" + t.name] = {"file": "hud/controls/%s.prefab.json" % t.name, "type": "prefab"}
    outputs["manifest.json"] = manifest_with(ROOT, entries)
    return 1 if write_or_check(ROOT, outputs, check) else 0


if __name__ == "__main__":
    sys.exit(main())
