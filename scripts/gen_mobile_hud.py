#!/usr/bin/env python3
"""The phone HUD's root that every mode scene carries beside the match HUD (mobile_hud_objects(),
used by scripts/gen_mode_scenes.py): an overlay canvas with the MobileHUDRoot, which in the client
adds the phone HUD that builds the on-screen controls of the layout profile
assets/hud/HUDProfile.json under its full-screen control list on phones (nothing elsewhere)."""
from collections import OrderedDict

from gen_hud_assets import FULL, obj

SCREEN_SPACE_OVERLAY = 0
MOBILE_HUD_ID = 880
MOBILE_HUD_LIST_ID = 881
PROFILE_ADDRESS = "hud/HUDProfile"


def mobile_hud_objects():
    """The root (canvas above the match HUD's, the handle) and the list the controls go under."""
    handle = OrderedDict([("loadedHUDProfile", PROFILE_ADDRESS),
                          ("mobileHUDList", {"ref": MOBILE_HUD_LIST_ID})])
    root = OrderedDict([("id", MOBILE_HUD_ID), ("name", "MobileHUD"),
                        ("components", [{"type": "Canvas", "id": 8800,
                                         "fields": {"renderMode": SCREEN_SPACE_OVERLAY, "sortingOrder": 6}},
                                        {"type": "MobileHUDRoot", "id": 8801, "fields": handle}])])
    return [root, obj(MOBILE_HUD_LIST_ID, "MobileHUDList", MOBILE_HUD_ID, FULL)]


def link_mobile_hud(objects):
    """Points the match HUD's settings (MatchHUDSettings.mobileHUDEntity) at the phone HUD root,
    so the match HUD shows and hides it with the HUD panel."""
    for o in objects:
        for c in o.get("components", []):
            if c.get("type") == "MatchHUDSettings":
                c.setdefault("fields", OrderedDict())["mobileHUDEntity"] = {"ref": MOBILE_HUD_ID}
    return objects
