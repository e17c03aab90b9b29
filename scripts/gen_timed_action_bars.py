#!/usr/bin/env python3
"""The match HUD's timed actions (timed_action_objects(), used by scripts/gen_mode_scenes.py under
the HUD canvas of scripts/gen_hud_assets.py): the scene's timed-action handler and the three
elements gameplay starts and stops by name: "CircleProgressBar" (a ring that fills: reviving,
area scans), "HorizontalProgressBar" (a bar that fills: building, placing, the objective utility)
and "Detonation" (a bar that drains with the seconds left: a cooked grenade). Each element stays
hidden until its action starts and hides again when it ends (its started and ended events switch
it through a HudElementToggle). Programs without the HUD's types build the stand-ins named."""
from collections import OrderedDict

from gen_hud_assets import FULL, WHITE, image, obj, rect

# Object ids 860-879 and component ids 8600-8799 (beside the match HUD's 700s and the phone HUD's 880s).
ROOT_ID = 860
# ImageType Filled 3; FillMethod Horizontal 0, Radial360 4; fill origin Top 2 (radial), Left 0.
FILLED, HORIZONTAL, RADIAL360, ORIGIN_TOP = 3, 0, 4, 2
DARK = [0, 0, 0, 0.5]
FILL = [1, 0.85, 0.3, 1]


def _calls(target, method):
    return [OrderedDict([("target", {"ref": target}), ("method", method)])]


def _action(kind, cid, name, toggle_id, element_id, refs):
    fields = OrderedDict([("nameOfAction", name),
                          ("startedExecution", _calls(toggle_id, "Show")),
                          ("endedExecution", _calls(toggle_id, "Hide"))])
    fields.update(refs)
    return [OrderedDict([("type", kind), ("standIn", "Component"), ("id", cid), ("fields", fields)]),
            OrderedDict([("type", "HudElementToggle"), ("standIn", "Component"), ("id", toggle_id),
                         ("fields", {"element": {"ref": element_id}})])]


def timed_action_objects(canvas_id):
    """The handler's object under the HUD canvas and the three elements under it."""
    handler = OrderedDict([("type", "HUDTimedActionHandler"), ("standIn", "TimedActionHandler"), ("id", 8600)])
    ring = {"asset": "hud/icons/Ring_sprite"}
    return [
        obj(ROOT_ID, "TimedActions", canvas_id, FULL, [handler]),
        # Below the crosshair: the ring that fills.
        obj(861, "CircleProgressBar", ROOT_ID, rect((0.5, 0.5), (0, -90), (84, 84)),
            _action("TimedProgressBarAction", 8610, "CircleProgressBar", 8611, 862, {"img": {"ref": 8630}})),
        obj(862, "CircleBar", 861, FULL, [image(8620, DARK, sprite=ring)], active=False),
        obj(863, "CircleFill", 862, FULL,
            [image(8630, FILL, sprite=ring, type=FILLED, fillMethod=RADIAL360, fillOrigin=ORIGIN_TOP)]),
        # Above the bottom controls: the bar that fills.
        obj(864, "HorizontalProgressBar", ROOT_ID, rect((0.5, 0), (0, 250), (420, 16)),
            _action("TimedProgressBarAction", 8640, "HorizontalProgressBar", 8641, 865, {"img": {"ref": 8660}})),
        obj(865, "HorizontalBar", 864, FULL, [image(8650, DARK)], active=False),
        obj(866, "HorizontalFill", 865, FULL,
            [image(8660, FILL, type=FILLED, fillMethod=HORIZONTAL, fillOrigin=0)]),
        # Below the ring: the countdown that drains, with its seconds.
        obj(867, "Detonation", ROOT_ID, rect((0.5, 0.5), (0, -160), (220, 18)),
            _action("TimedDetonationAction", 8670, "Detonation", 8671, 868,
                    OrderedDict([("img", {"ref": 8690}), ("text", {"ref": 8700})]))),
        obj(868, "DetonationBar", 867, FULL, [image(8680, DARK)], active=False),
        obj(869, "DetonationFill", 868, FULL,
            [image(8690, [1, 0.35, 0.2, 1], type=FILLED, fillMethod=HORIZONTAL, fillOrigin=0)]),
        obj(870, "DetonationSeconds", 868, rect((0.5, 1), (0, 18), (120, 28), pivot=(0.5, 0)),
            [OrderedDict([("type", "RichText"), ("id", 8700),
                          ("fields", OrderedDict([("color", WHITE), ("raycastTarget", False), ("text", ""),
                                                  ("fontSize", 22), ("alignment", 4)]))])]),
    ]
