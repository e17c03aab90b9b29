#!/usr/bin/env python3
"""The phone HUD's layout editor template (assets/hud/HUDEditor.prefab.json): a full-screen canvas
with the MobileHUDHandle in editor use, its background, the header with the edited category's name
and the left/right, open/close and exit buttons, the information panel, the save and reset-all
buttons, and the side panel that follows the selected control with the selected control's name,
the scale and transparency sliders with their "0.00" values and the reset button. The settings
screen's HUD editor entry spawns it. Deterministic; run it again after a change and commit what it
writes.

    scripts/gen_hud_editor.py [--check]"""
import json
import os
import sys
from collections import OrderedDict

from gen_common import write_or_check
from gen_hud_assets import FULL, obj, rect

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROFILE_ADDRESS = "hud/HUDProfile"
DARK = [0, 0, 0, 0.55]
PANEL = [0.12, 0.12, 0.14, 0.9]
BUTTON = [0.22, 0.45, 0.85, 1]
WHITE = [1, 1, 1, 1]
MIDDLE_CENTER = 4


def image(colour, raycast=False):
    return {"type": "Image", "fields": OrderedDict([("color", colour), ("raycastTarget", raycast)])}


def text(cid, value, size):
    out = OrderedDict([("type", "Text")])
    if cid is not None:
        out["id"] = cid
    out["fields"] = OrderedDict([("text", value), ("fontSize", size),
                                                              ("alignment", MIDDLE_CENTER), ("color", WHITE),
                                                              ("raycastTarget", False)])
    return out


def button(oid, name, parent, rect_fields, label, label_id=None):
    """A button object (its component id is oid * 10) with its label on a child."""
    return [obj(oid, name, parent, rect_fields, [image(BUTTON, True), {"type": "Button", "id": oid * 10, "fields": {}}]),
            obj(oid + 1, name + "Label", oid, FULL, [text(label_id, label, 18)])]


def slider(oid, name, parent, rect_fields, low, high):
    """A slider (component id oid * 10) with its fill (rect id (oid + 2) * 10)."""
    return [obj(oid, name, parent, rect_fields,
                [image([1, 1, 1, 0.25], True),
                 {"type": "Slider", "id": oid * 10,
                  "fields": OrderedDict([("fillRect", {"ref": (oid + 2) * 10}), ("minValue", low), ("maxValue", high),
                                         ("value", low)])}]),
            obj(oid + 1, name + "FillArea", oid, FULL),
            obj(oid + 2, name + "Fill", oid + 1, FULL, [image(BUTTON)], rect_id=(oid + 2) * 10)]


def editor_objects():
    handle = OrderedDict([
        ("loadedHUDProfile", PROFILE_ADDRESS), ("mobileHUDList", {"ref": 901}),
        ("nameSelectedText", {"ref": 9301}), ("nameHUDSelectedText", {"ref": 9201}),
        ("headerInfo", {"ref": 925}), ("headerInfoParent", {"ref": 920}), ("editorBackground", {"ref": 902}),
        ("saveText", {"ref": 9261}), ("saveButton", {"ref": 2600}), ("resetText", {"ref": 9271}),
        ("resetAllButton", {"ref": 2700}), ("openButton", {"ref": 2200}), ("closeButton", {"ref": 2300}),
        ("exitButton", {"ref": 2400}), ("rightButton", {"ref": 2100}), ("leftButton", {"ref": 2000}),
        ("tranText", {"ref": 9321}), ("tranSlider", {"ref": 3400}), ("scaleText", {"ref": 9311}),
        ("scaleSlider", {"ref": 3200}), ("sideInfo", {"ref": 930}), ("resetButton", {"ref": 3500}),
    ])
    objects = [
        OrderedDict([("id", 900), ("name", "HUDEditor"),
                     ("components", [{"type": "RectTransform", "fields": FULL},
                                     {"type": "Canvas", "id": 9000, "fields": {"renderMode": 0, "sortingOrder": 1000}},
                                     {"type": "MobileHUDHandle", "id": 9001, "fields": handle}])]),
        obj(902, "EditorBackground", 900, FULL, [image([0.05, 0.06, 0.08, 0.85])]),
        obj(901, "Controls", 900, FULL, rect_id=9010),
        # The header along the top.
        obj(920, "Header", 900, rect((0.5, 1), (0, -40), (900, 64)), [image(PANEL)], rect_id=9200),
        obj(921, "Category", 920, rect((0.5, 0.5), (0, 0), (260, 48)), [text(9201, "Operator", 26)]),
    ]
    objects += button(200, "Left", 920, rect((0.5, 0.5), (-200, 0), (80, 48)), "<")
    objects += button(210, "Right", 920, rect((0.5, 0.5), (200, 0), (80, 48)), ">")
    objects += button(220, "Open", 920, rect((0, 0.5), (60, 0), (100, 48)), "Info")
    objects += button(240, "Exit", 920, rect((1, 0.5), (-60, 0), (100, 48)), "Exit")
    objects += [obj(925, "InfoPanel", 920, rect((0.5, 0), (0, -110), (700, 140)), [image(PANEL)], active=False,
                    rect_id=9250),
                obj(926, "InfoText", 925, FULL, [text(None, "Drag a control to move it; size and fade it on its panel.", 18)])]
    objects += button(230, "Close", 925, rect((1, 1), (-40, -24), (70, 36)), "X")
    objects += button(260, "Save", 920, rect((0, 0.5), (-90, -80), (140, 48)), "Save", label_id=9261)
    objects += button(270, "ResetAll", 920, rect((1, 0.5), (90, -80), (140, 48)), "Reset all", label_id=9271)
    # The side panel beside the selected control.
    objects += [obj(930, "SidePanel", 900, rect((0, 0), (0, 0), (260, 220)), [image(PANEL, True)], active=False,
                    rect_id=9300),
                obj(931, "SelectedName", 930, rect((0.5, 1), (0, -20), (240, 32)), [text(9301, "", 20)]),
                obj(932, "ScaleValue", 930, rect((1, 1), (-30, -60), (60, 28)), [text(9311, "0.00", 16)]),
                obj(933, "AlphaValue", 930, rect((1, 1), (-30, -110), (60, 28)), [text(9321, "0.00", 16)])]
    objects += slider(320, "ScaleSlider", 930, rect((0, 1), (100, -60), (170, 20)), 0, 1.5)
    objects += slider(340, "AlphaSlider", 930, rect((0, 1), (100, -110), (170, 20)), 0.1, 1)
    objects += button(350, "Reset", 930, rect((0.5, 0), (0, 34), (160, 44)), "Reset")
    return objects


def main():
    check = "--check" in sys.argv[1:]
    text_ = json.dumps({"objects": editor_objects()}, indent=1) + "\n"
    differs = write_or_check(os.path.join(ROOT, "assets"), {"hud/HUDEditor.prefab.json": text_}, check)
    return 1 if check and differs else 0


if __name__ == "__main__":
    sys.exit(main())
