#!/usr/bin/env python3
"""The match HUD that every mode scene carries (hud_objects(), used by scripts/gen_mode_scenes.py)
and the HUD's generated pictures: the compass strip (assets/textures/hud/CompassStrip.png, with its
manifest entry) and the team cards' portrait stand-in and empty slot (assets/hud/cards/), and the
unknown and eliminated pictures. The output is deterministic; run it again after changing a setting below, and
commit what it writes.

    scripts/gen_hud_assets.py [--check]

--check writes nothing and fails when a file differs from what this script gives."""
import json
import os
import struct
import sys
import zlib
from collections import OrderedDict

from gen_common import write_or_check
import gen_scoreboard_assets

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ASSETS = os.path.join(ROOT, "assets")

STRIP_ADDRESS = "textures/hud/CompassStrip"
# The strip spans a whole turn: STRIP_PX_PER_DEGREE pixels a degree; heading h is drawn at
# u = h / 360 + 0.5 (the compass centres the strip's u = yaw / 360 + 0.5).
STRIP_PX_PER_DEGREE = 2
STRIP_WIDTH = 360 * STRIP_PX_PER_DEGREE
STRIP_HEIGHT = 32

# 5 x 7 letters of the four cardinal points (rows top down, "#" lit).
LETTERS = {
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"],
}
LETTER_SCALE = 2


def compass_strip():
    """RGBA pixels, rows top down: ticks every 5 degrees (taller every 15), the cardinal letters."""
    clear = (0, 0, 0, 0)
    ink = (255, 255, 255, 230)
    pixels = [clear] * (STRIP_WIDTH * STRIP_HEIGHT)

    def put(x, y, c):
        if 0 <= y < STRIP_HEIGHT:
            pixels[y * STRIP_WIDTH + x % STRIP_WIDTH] = c

    for heading in range(0, 360, 5):
        x = (heading * STRIP_PX_PER_DEGREE + STRIP_WIDTH // 2) % STRIP_WIDTH
        length = 10 if heading % 15 == 0 else 5
        for y in range(STRIP_HEIGHT - length, STRIP_HEIGHT):
            put(x, y, ink)
    for letter, heading in (("N", 0), ("E", 90), ("S", 180), ("W", 270)):
        centre = (heading * STRIP_PX_PER_DEGREE + STRIP_WIDTH // 2) % STRIP_WIDTH
        rows = LETTERS[letter]
        left = centre - len(rows[0]) * LETTER_SCALE // 2
        stamp(put, rows, left, 2, LETTER_SCALE, (255, 200, 60, 255) if letter == "N" else ink)
    return pixels


def stamp(put, rows, left, top, scale, colour):
    """Draws a glyph (rows top down, "#" lit) with its top left at (left, top), scale pixels a cell."""
    for ry, row in enumerate(rows):
        for rx, lit in enumerate(row):
            if lit != "#":
                continue
            for dy in range(scale):
                for dx in range(scale):
                    put(left + rx * scale + dx, top + ry * scale + dy, colour)


def png_rgba(pixels, width, height):
    """An 8-bit RGBA PNG (no filter) of rows given top down."""
    raw = b"".join(b"\0" + bytes(c for p in pixels[y * width:(y + 1) * width] for c in p) for y in range(height))

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# ---- the team cards' pictures (assets/hud/cards/*.png, sprites "hud/cards/<name>_sprite")
# A plain head-and-shoulders silhouette stands for an operator without a portrait of its own;
# the empty slot (a seat nobody holds) is the same figure, faint on a darker ground.
CARD_SIZE = 64
# An unspotted enemy's card is a dim figure on red under a question mark, an eliminated
# player's a grey figure struck through with a red cross.
CARD_SPRITES = OrderedDict([
    # name: (ground top, ground bottom, figure), RGB; the mark drawn over it
    ("Portrait", (((78, 90, 104), (46, 54, 64), (176, 186, 198)), None)),
    ("EmptySlot", (((34, 38, 44), (26, 29, 34), (58, 64, 72)), None)),
    ("Unknown", (((92, 44, 44), (56, 28, 30), (120, 74, 76)), "?")),
    ("Eliminated", (((52, 54, 58), (36, 38, 42), (96, 100, 106)), "X")),
])
# 5 x 7 marks (rows top down, "#" lit), drawn at 4 pixels a cell over the figure's head.
CARD_MARKS = {
    "?": ([".###.", "#...#", "....#", "..##.", "..#..", ".....", "..#.."], (240, 232, 232)),
    "X": (["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"], (225, 60, 50)),
}
CARD_MARK_SCALE = 4


def card_address(name):
    return "hud/cards/" + name + "_sprite"


def card_picture(colours, mark):
    """RGBA pixels, rows top down: a vertical ground, a round head over rounded shoulders
    (4 x 4 samples a pixel for a smooth edge), and the mark, if any, over the head."""
    top, bottom, figure = colours
    n = CARD_SIZE
    pixels = []
    for y in range(n):
        t = y / (n - 1)
        ground = tuple(round(a + (b - a) * t) for a, b in zip(top, bottom))
        for x in range(n):
            inside = 0
            for sy in range(4):
                for sx in range(4):
                    u, v = x + (sx + 0.5) / 4, y + (sy + 0.5) / 4
                    head = (u - 32) ** 2 + (v - 24) ** 2 <= 11.5 ** 2
                    neck = abs(u - 32) <= 5 and 30 <= v <= 42
                    shoulders = v >= 41 and ((u - 32) / 25) ** 2 + ((v - 64) / 22) ** 2 <= 1
                    inside += head or neck or shoulders
            a = inside / 16
            pixels.append(tuple(round(g + (f - g) * a) for g, f in zip(ground, figure)) + (255,))
    if mark:
        rows, ink = CARD_MARKS[mark]
        def put(x, y, c):
            pixels[y * n + x] = c
        stamp(put, rows, (n - len(rows[0]) * CARD_MARK_SCALE) // 2, 6, CARD_MARK_SCALE, ink + (255,))
    return pixels


def cards_manifest(text_):
    """Adds the card pictures' and the kill feed's icons' sprites after the square icon's entry."""
    return add_after(text_, "hud/icons/Square_sprite", [(card_address(name), "hud/cards/%s.png" % name, "sprite")
                                            for name in CARD_SPRITES] +
                     [(feed_icon_address(name), "hud/killfeed/%s.png" % name, "sprite") for name in FEED_ICONS])


# ---- the kill feed's icons (assets/hud/killfeed/*.png, sprites "hud/killfeed/<name>_sprite"):
# white on clear, so the entry's image colour tints them; a dark rim keeps them readable on a
# bright view. Kill is a skull, FellDown an arrow falling onto the ground.
FEED_ICON_SIZE = 32


def feed_icon_address(name):
    return "hud/killfeed/" + name + "_sprite"


def skull(u, v):
    head = (u - 16) ** 2 + (v - 13) ** 2 <= 11 ** 2
    jaw = 10 <= u <= 22 and 18 <= v <= 28
    eye = (u - 11.5) ** 2 + (v - 13.5) ** 2 <= 3.3 ** 2 or (u - 20.5) ** 2 + (v - 13.5) ** 2 <= 3.3 ** 2
    nose = 18 <= v <= 22 and abs(u - 16) <= (v - 18) * 0.5
    teeth = 24 <= v <= 28 and (abs(u - 13.5) <= 0.6 or abs(u - 18.5) <= 0.6)
    return (head or jaw) and not (eye or nose or teeth)


def fell_down(u, v):
    shaft = abs(u - 16) <= 3 and 3 <= v <= 15
    head = 14 <= v <= 24 and abs(u - 16) <= (24 - v) * 0.9
    ground = 3 <= u <= 29 and 26 <= v <= 29
    return shaft or head or ground


FEED_ICONS = OrderedDict([("Kill", skull), ("FellDown", fell_down)])


def feed_icon(shape):
    """RGBA pixels, rows top down: the shape in white (4 x 4 samples a pixel), a dark rim one
    pixel wide around it."""
    n = FEED_ICON_SIZE
    cover = []
    for y in range(n):
        for x in range(n):
            cover.append(sum(shape(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4) for sy in range(4) for sx in range(4)) / 16)
    pixels = []
    for y in range(n):
        for x in range(n):
            a = cover[y * n + x]
            rim = max(cover[yy * n + xx] for yy in range(max(0, y - 1), min(n, y + 2))
                      for xx in range(max(0, x - 1), min(n, x + 2)))
            # White over the dark rim: the rim shows where the shape does not.
            alpha = a + rim * 0.7 * (1 - a)
            grey = round(255 * a / alpha) if alpha > 0 else 0
            pixels.append((grey, grey, grey, round(255 * alpha)))
    return pixels


# ---- the HUD canvas of a mode scene
# The kill feed's top, in pixels under the line at 0.94 of the screen's height (the centre of the
# scoreboard and pause buttons), and its entries' width before the panel sizes them.
KILL_FEED_TOP = 42
KILL_FEED_WIDTH = 150
# Object ids from 700 and component ids from 7000 (the mode scenes' other objects stay below).
SCREEN_SPACE_OVERLAY = 0
# TextAnchor: MiddleLeft 3, MiddleCenter 4, MiddleRight 5.
MIDDLE_LEFT, MIDDLE_CENTER, MIDDLE_RIGHT = 3, 4, 5
WHITE = [1, 1, 1, 1]


def rect(anchor, position, size, pivot=(0.5, 0.5), anchor_max=None):
    return OrderedDict([("anchorMin", list(anchor)), ("anchorMax", list(anchor_max or anchor)),
                        ("anchoredPosition", list(position)), ("sizeDelta", list(size)), ("pivot", list(pivot))])


FULL = rect((0, 0), (0, 0), (0, 0), anchor_max=(1, 1))


def obj(oid, name, parent, rect_fields, components=(), active=True, rect_id=None):
    rt = OrderedDict([("type", "RectTransform")])
    if rect_id is not None:
        rt["id"] = rect_id
    rt["fields"] = rect_fields
    out = OrderedDict([("id", oid), ("name", name)])
    if parent is not None:
        out["parent"] = parent
    if not active:
        out["active"] = False
    out["components"] = [rt] + list(components)
    return out


def image(cid, colour, **extra):
    fields = OrderedDict([("color", colour), ("raycastTarget", False)])
    fields.update(extra)
    out = OrderedDict([("type", "Image")])
    if cid is not None:
        out["id"] = cid
    out["fields"] = fields
    return out


def text(cid, value, size, alignment=MIDDLE_CENTER, colour=WHITE, rich=False):
    fields = OrderedDict([("text", value), ("fontSize", size), ("alignment", alignment), ("color", colour),
                          ("raycastTarget", False)])
    if rich:
        fields["supportRichText"] = True
    out = OrderedDict([("type", "Text")])
    if cid is not None:
        out["id"] = cid
    out["fields"] = fields
    return out


def vertical_layout(spacing, alignment):
    return OrderedDict([("type", "VerticalLayoutGroup"),
                        ("fields", OrderedDict([("spacing", spacing), ("childAlignment", alignment),
                                                ("childForceExpandWidth", False),
                                                ("childForceExpandHeight", False)]))])


# The overlay of each game mode at the mode's number (MatchGameModeType: FreeForAll 0,
# BombDefuse 1, Practice 2, SecureTheArea 3, TeamDeathmatch 4, IntelGather 5, Tutorial 6).
# TeamDeathmatch uses the free-for-all overlay; Practice's is a free-for-all overlay too.
OVERLAY_MODES = ["FreeForAll", "BombDefuse", "Practice", "SecureTheArea", "FreeForAll", "IntelGather", "Tutorial"]


def hud_objects():
    """The HUD canvas: the manager's settings on its root, the HUD panel (shown past the match
    cinematics) with the timer, compass, hit marker, damage pointers, kill feed, kill popup,
    custom-info popup, score feed, blood screen, marker layer and subtitle lines, and the
    inactive templates of the kill-feed and score-feed entries."""
    settings = OrderedDict([
        ("hudPanel", {"ref": 701}), ("gameplayHUD", {"ref": 702}),
        ("hitMarkerImage", {"ref": 7200}),
        ("hitPointerHolder", {"ref": 7210}), ("nearHitPointerHolder", {"ref": 7230}),
        ("killFeedPanel", {"ref": 730}), ("killFeedEntryTemplate", {"ref": 790}),
        ("killFeedOffenderText", {"ref": 7910}), ("killFeedVictimText", {"ref": 7940}),
        ("killFeedKillImage", {"ref": 7920}), ("killFeedWeaponIconImage", {"ref": 7930}),
        ("killFeedFellDownImage", {"ref": 7950}), ("killPopText", {"ref": 7400}),
        ("customInfoPopup", {"ref": 741}), ("scoreFeedEntryTemplate", {"ref": 796}),
        ("scoreFeedParent", {"ref": 742}), ("bloodScreenImage", {"ref": 7030}),
        ("bloodFadeInStartAmount", 50), ("bloodMaxOpacity", 0.6),
        ("dustScreenFX", {"ref": 7041}), ("nearHitScreenFX", {"ref": 7051}),
        ("electricScreenFX", {"ref": 7061}), ("healingScreenFX", {"ref": 7071}),
        ("markerCanvas", {"ref": 750}), ("pingMarker", {"asset": "identities/markers/PingMarker"}),
        ("deathMarker", {"asset": "identities/markers/DeathMarker"}),
        ("compassImage", {"ref": 7110}), ("compassDegreesText", {"ref": 7120}),
        ("compassRoomText", {"ref": 7130}),
        ("gamemodeUIOverlays", [{"asset": "identities/hud/overlays/" + mode} if mode else None
                                for mode in OVERLAY_MODES]),
        ("subtitleParentHolder", {"ref": 7600}), ("subtitleLine1", {"ref": 761}), ("subtitleLine2", {"ref": 763}),
        # Templates the HUD manager copies: the spectating overlay with its panels and the
        # refusal-symbol indicator.
        ("spectatingOverlay", {"asset": "prefabs/hud/SpectatingOverlay"}),
        ("symbolIndicator", {"asset": "prefabs/hud/SymbolIndicator"}),
        # The pooled pause menu and the voice-comms icons (scripts/gen_scoreboard_assets.py).
        ("pausePanelIdentity", {"asset": gen_scoreboard_assets.PAUSE_MENU}),
        ("vcPrefabID", {"asset": gen_scoreboard_assets.VC_ICON}), ("vcContentTransform", {"ref": 770}),
    ])
    dark = [0, 0, 0, 0.45]
    return [
        OrderedDict([("id", 700), ("name", "MatchHUD"),
                     ("components", [{"type": "Canvas", "id": 7000,
                                      "fields": {"renderMode": SCREEN_SPACE_OVERLAY, "sortingOrder": 5}},
                                     {"type": "MatchHUDSettings", "id": 7001, "fields": settings}])]),
        obj(701, "HUDPanel", 700, FULL, active=False),
        obj(703, "BloodScreen", 701, FULL, [image(7030, [0.55, 0, 0, 0])]),
        obj(704, "DustScreen", 701, FULL,
            [image(7040, [0.55, 0.5, 0.42, 0]),
             {"type": "ScreenFX", "id": 7041, "fields": OrderedDict([("image", {"ref": 7040}), ("maxOpacity", 0.6),
                                                                    ("lingerTime", 0.5)])}]),
        obj(705, "NearHitScreen", 701, FULL,
            [image(7050, [1, 1, 1, 0]),
             {"type": "ScreenFX", "id": 7051, "fields": OrderedDict([("image", {"ref": 7050}), ("maxOpacity", 0.25),
                                                                    ("lingerTime", 0.1)])}]),
        obj(706, "ElectricScreen", 701, FULL,
            [image(7060, [0.45, 0.7, 1, 0]),
             {"type": "ScreenFXTrigger", "id": 7061, "fields": OrderedDict([("image", {"ref": 7060}),
                                                                           ("maxOpacity", 0.5)])}]),
        obj(707, "HealingScreen", 701, FULL,
            [image(7070, [0.3, 1, 0.45, 0]),
             {"type": "ScreenFXTrigger", "id": 7071, "fields": OrderedDict([("image", {"ref": 7070}),
                                                                           ("maxOpacity", 0.35),
                                                                           ("impulseFading", True)])}]),
        obj(750, "Markers", 701, FULL, active=False),
        obj(702, "GameplayHUD", 701, FULL),
        # The compass at the top (the clock is the mode overlay's "TimerText").
        obj(711, "Compass", 702, rect((0.5, 1), (0, -84), (720, 32)),
            [{"type": "RawImage", "id": 7110,
              "fields": OrderedDict([("color", WHITE), ("raycastTarget", False),
                                     ("texture", {"asset": STRIP_ADDRESS})])}]),
        obj(714, "CompassCentre", 711, rect((0.5, 0.5), (0, 0), (2, 36)), [image(None, [1, 0.78, 0.24, 1])]),
        obj(712, "CompassDegrees", 702, rect((0.5, 1), (0, -118), (120, 28)), [text(7120, "0", 20)]),
        obj(713, "RoomText", 702, rect((0.5, 1), (0, -142), (400, 24)), [text(7130, "", 16)]),
        # The crosshair's hit marker and the damage-direction pointers around it.
        obj(720, "HitMarker", 702, rect((0.5, 0.5), (0, 0), (40, 40)), [image(7200, [1, 1, 1, 0])]),
        obj(721, "HitPointerHolder", 702, rect((0.5, 0.5), (0, 0), (260, 260)), active=False, rect_id=7210),
        obj(722, "HitPointer", 721, rect((0.5, 0.5), (0, 150), (18, 44)), [image(None, [0.9, 0.1, 0.1, 0.85])]),
        obj(723, "NearHitPointerHolder", 702, rect((0.5, 0.5), (0, 0), (260, 260)), active=False, rect_id=7230),
        obj(724, "NearHitPointer", 723, rect((0.5, 0.5), (0, 150), (18, 44)), [image(None, [1, 0.8, 0.2, 0.85])]),
        # The kill feed at the right, newest on top, in the column the phone's default controls
        # leave free: under the scoreboard and pause buttons (centred at 0.94 of the height, 77 px
        # tall), right of the ability row (its right edge 0.86 of the width + 47 px), over the
        # aim stick (its top 0.55 of the height + 64 px), 20 px from the screen's edge. Its
        # entries take the column's width and keep their own height.
        obj(730, "KillFeedPanel", 702,
            rect((0.86, 0.55), (-20, -KILL_FEED_TOP), (-70, -KILL_FEED_TOP - 66), pivot=(1, 1), anchor_max=(1, 0.94)),
            [OrderedDict([("type", "VerticalLayoutGroup"),
                          ("fields", OrderedDict([("spacing", 4), ("childAlignment", 2),
                                                  ("childControlWidth", True), ("childControlHeight", False),
                                                  ("childForceExpandWidth", True),
                                                  ("childForceExpandHeight", False)]))])]),
        obj(740, "KillPopup", 702, rect((0.5, 0.5), (0, -110), (600, 40)),
            [text(7400, "", 26, rich=True)]),
        obj(741, "CustomInfoPopup", 702, rect((0.5, 1), (0, -200), (820, 56)), [image(None, dark)], active=False),
        obj(744, "CustomInfoText", 741, FULL, [text(None, "", 24)]),
        obj(742, "ScoreFeed", 702, rect((0.5, 0.5), (0, -170), (500, 120), pivot=(0.5, 1)),
            [vertical_layout(2, 1)]),
        # The subtitle lines at the bottom.
        obj(760, "Subtitles", 702, rect((0.5, 0), (0, 170), (1000, 120)), rect_id=7600),
        obj(761, "SubtitleLine1", 760, rect((0.5, 1), (0, 0), (1000, 40), pivot=(0.5, 1)),
            [{"type": "CanvasGroup", "fields": {"alpha": 0}}]),
        obj(762, "SubtitleText1", 761, FULL, [text(None, "", 22)]),
        obj(763, "SubtitleLine2", 760, rect((0.5, 1), (0, 0), (1000, 40), pivot=(0.5, 1)),
            [{"type": "CanvasGroup", "fields": {"alpha": 0}}]),
        obj(764, "SubtitleText2", 763, FULL, [text(None, "", 22)]),
        # The voice-comms icons at the left, one per speaking operator.
        obj(770, "VoiceComms", 702, rect((0, 0.5), (20, 120), (140, 240), pivot=(0, 1)),
            [vertical_layout(4, 0)]),
        # Templates, copied under their panels.
        obj(780, "HUDTemplates", 700, FULL, active=False),
        # An entry: the killer's name over the weapon's icon, the kill icon and the victim's name
        # (a fall: the fell-down icon and the victim's name).
        obj(790, "KillFeedEntry", 780, rect((1, 1), (0, 0), (KILL_FEED_WIDTH, 40), pivot=(1, 1)), [image(None, dark)]),
        obj(791, "Offender", 790, rect((0, 1), (6, -2), (-12, 18), pivot=(0, 1), anchor_max=(1, 1)),
            [text(7910, "", 15, MIDDLE_LEFT, rich=True)]),
        obj(793, "WeaponIcon", 790, rect((0, 0), (20, 11), (28, 16)), [image(7930, [1, 1, 1, 0.8])]),
        obj(792, "KillIcon", 790, rect((0, 0), (45, 11), (18, 18)),
            [image(7920, WHITE, sprite={"asset": feed_icon_address("Kill")}, preserveAspect=True)]),
        obj(795, "FellDown", 790, rect((0, 0), (45, 11), (18, 18)),
            [image(7950, [0.85, 0.85, 0.85, 1], sprite={"asset": feed_icon_address("FellDown")}, preserveAspect=True)],
            active=False),
        obj(794, "Victim", 790, rect((0, 0), (58, 11), (-64, 18), pivot=(0, 0.5), anchor_max=(1, 0)),
            [text(7940, "", 15, MIDDLE_LEFT, rich=True)]),
        obj(796, "ScoreFeedEntry", 780, rect((0.5, 1), (0, 0), (500, 28), pivot=(0.5, 1))),
        obj(797, "ScoreText", 796, rect((0, 0), (0, 0), (0, 0), anchor_max=(0.5, 1)),
            [text(None, "", 18, MIDDLE_RIGHT, colour=[1, 0.85, 0.3, 1], rich=True)]),
        obj(798, "ScoreValue", 796, rect((0.5, 0), (0, 0), (0, 0), anchor_max=(1, 1)),
            [text(None, "", 18, MIDDLE_LEFT, colour=[1, 0.85, 0.3, 1], rich=True)]),
    ]


# ---- the mode overlays (assets/prefabs/hud/overlays/<Mode>.prefab.json) and their identities
# The overlay component, title and identity number of each overlay template.
OVERLAYS = OrderedDict([
    ("FreeForAll", ("FreeForAllUIOverlay", "FREE FOR ALL", 7470)),
    ("BombDefuse", ("BombDefuseUIOverlay", "BOMB DEFUSE", 7471)),
    ("Practice", ("FreeForAllUIOverlay", "PRACTICE", 7472)),
    ("SecureTheArea", ("SecureTheAreaOverlay", "SECURE THE AREA", 7473)),
    ("IntelGather", ("IntelGatherUIOverlay", "INTEL GATHER", 7474)),
    ("Tutorial", ("TutorialGamemodeUIOverlay", "TUTORIAL", 7475)),
])
TEAM_OVERLAYS = {"BombDefuseUIOverlay", "IntelGatherUIOverlay", "SecureTheAreaOverlay"}
# The card each overlay's strips are filled with (the tutorial shows none), named only once the
# card's identity is authored (assets/identities/hud/avatars/).
OVERLAY_CARDS = {"BombDefuseUIOverlay": "BombDefuseAvatar", "IntelGatherUIOverlay": "BombDefuseAvatar",
                 "SecureTheAreaOverlay": "TeamAvatar", "FreeForAllUIOverlay": "FFAAvatar"}


# ---- the round and match result effects (assets/prefabs/hud/effects/<Effect>.prefab.json): a
# coloured band that sweeps open behind the overlay's banner when the effects manager plays it
# (its animator's "Start" trigger); the overlays name them and prepare them in every match scene.
RESULT_EFFECTS = OrderedDict([
    ("RoundWon", ([1, 0.78, 0.2, 0.75], 7480)),
    ("RoundLost", ([0.8, 0.12, 0.12, 0.75], 7481)),
    ("MatchWon", ([1, 0.78, 0.2, 0.9], 7482)),
    ("MatchLost", ([0.8, 0.12, 0.12, 0.9], 7483)),
])
RESULT_ANIMATOR = "animators/hud/ResultEffect"
# The sweep: the band's width from a fifth to a little over its own and back, in 0.45 s.
RESULT_SWEEP = [[0, 0.2, 0, 0], [0.3, 1.06, 0, 0], [0.45, 1, 0, 0]]


def effect_address(name):
    return "identities/hud/effects/" + name


def result_animator():
    return OrderedDict([
        ("parameters", [OrderedDict([("name", "Start"), ("type", "Trigger")])]),
        ("layers", [OrderedDict([
            ("name", "Base Layer"), ("weight", 1.0), ("defaultState", "Idle"),
            ("states", [
                OrderedDict([("name", "Idle"), ("clip", OrderedDict([("name", "resultIdle"), ("length", 1.0), ("loop", True)])),
                             ("transitions", [OrderedDict([("to", "Sweep"), ("hasExitTime", False), ("duration", 0),
                                                           ("conditions", [OrderedDict([("parameter", "Start"), ("mode", "If")])])])])]),
                OrderedDict([("name", "Sweep"),
                             ("clip", OrderedDict([("name", "resultSweep"), ("length", RESULT_SWEEP[-1][0]), ("loop", False),
                                                   ("curves", [OrderedDict([("path", ""), ("property", "localScale.x"),
                                                                            ("keys", RESULT_SWEEP)])])])),
                             ("transitions", [OrderedDict([("to", "Idle"), ("hasExitTime", True), ("exitTime", 1.0),
                                                           ("duration", 0), ("conditions", [])])])]),
            ])])]),
    ])


def effect_prefab(name):
    colour, _ = RESULT_EFFECTS[name]
    return {"objects": [obj(1, name + "Effect", None, rect((0, 0), (0, 0), (320, 24), anchor_max=(1, 1)), [
        image(110, colour),
        OrderedDict([("type", "Animator"), ("id", 120), ("fields", {"controller": {"asset": RESULT_ANIMATOR}})]),
        OrderedDict([("type", "AnimVFXEntity"), ("id", 130),
                     ("fields", OrderedDict([("identityType", {"asset": effect_address(name)}),
                                             ("animators", [{"ref": 120}])]))]),
    ])]}


def effect_identity(name):
    return OrderedDict([("name", name + "Effect"), ("addressablePath", "prefabs/hud/effects/" + name),
                        ("addressableHashTableID", RESULT_EFFECTS[name][1])])


def card_identity(kind):
    card = OVERLAY_CARDS.get(kind)
    address = "identities/hud/avatars/" + card if card else None
    return address if address and os.path.exists(os.path.join(ASSETS, address + ".json")) else None
HORIZONTAL_GROUP = "HorizontalLayoutGroup"
FILLED, HORIZONTAL_FILL = 3, 0


def overlay_identity(mode):
    return OrderedDict([("name", mode + "Overlay"), ("addressablePath", "prefabs/hud/overlays/" + mode),
                        ("addressableHashTableID", OVERLAYS[mode][2])])


UPPER_LEFT, UPPER_RIGHT = 0, 2
# The strips hang from the top edge beside the clock; the cards keep their own size (the
# free-for-all cards are 64 x 44, the team cards 72 x 92, drawn at TEAM_CARD_SCALE). Five team
# cards a side (5 x 72 + 4 x TEAM_SPACING, scaled: 263) leave the left strip 27 clear of the
# mode's title (20 to 200 from the left edge) on a 1280-wide screen.
FFA_STRIP_X, TEAM_STRIP_X = 92, 150
TEAM_CARD_SCALE, TEAM_SPACING, FFA_SPACING = 0.7, 4, 6


def strip(oid, name, x, pivot_x, alignment, team):
    made = obj(oid, name, 1, rect((0.5, 1), (x, -6), (420, 92 if team else 44), pivot=(pivot_x, 1)),
               [OrderedDict([("type", HORIZONTAL_GROUP),
                             ("fields", OrderedDict([("spacing", TEAM_SPACING if team else FFA_SPACING),
                                                     ("childAlignment", alignment),
                                                     ("childForceExpandWidth", False),
                                                     ("childForceExpandHeight", False),
                                                     ("childControlWidth", False),
                                                     ("childControlHeight", False)]))])])
    if team:
        made["scale"] = [TEAM_CARD_SCALE, TEAM_CARD_SCALE, 1]
    return made


def overlay_prefab(mode):
    """The overlay template: the clock at the top centre between the two card strips (team
    LastOrder's left, Resistance's right), the team scores beside the clock, the round under the
    mode's title, the players-left popup, the capture bar (secure the area), the round banner (inactive,
    shown when a round ends without a prepared effect) and the match-end text."""
    kind, title, _ = OVERLAYS[mode]
    team = kind in TEAM_OVERLAYS
    dark = [0, 0, 0, 0.55]
    fields = OrderedDict([("_allowPooling", True), ("identityType", {"asset": "identities/hud/overlays/" + mode}),
                          ("timerText", {"ref": 300}), ("playerAvatarContentLeft", {"ref": 4}),
                          ("playerAvatarContentRight", {"ref": 5}), ("endScreenText", {"ref": 1300}),
                          ("endScreenImage", {"ref": 1200})])
    objects = [
        obj(1, mode + "Overlay", None, FULL),
        obj(2, "ModeTitle", 1, rect((0, 1), (20, -20), (180, 28), pivot=(0, 1)),
            [text(None, title, 18, MIDDLE_LEFT, colour=[1, 1, 1, 0.85])]),
        # The tutorial runs without a clock: its label is kept (the HUD writes it) but not shown.
        obj(3, "TimerText", 1, rect((0.5, 1), (0, -34), (160, 48)), [text(300, "00:00", 36)],
            active=kind != "TutorialGamemodeUIOverlay"),
        strip(4, "AvatarsLeft", -(TEAM_STRIP_X if team else FFA_STRIP_X), 1, UPPER_RIGHT, team),
        strip(5, "AvatarsRight", TEAM_STRIP_X if team else FFA_STRIP_X, 0, UPPER_LEFT, team),
        # The round banner: its image's parent is what a round end shows and the next wait hides.
        obj(11, "RoundBanner", 1, rect((0.5, 0.5), (0, 120), (640, 150)), active=False),
        obj(12, "BannerImage", 11, FULL, [image(1200, dark)]),
        obj(13, "EndScreenText", 12, rect((0.5, 0.5), (0, 20), (620, 80)), [text(1300, "", 64)]),
    ]
    fields["wonMatchClipIdentity"] = {"asset": effect_address("RoundWon" if team else "MatchWon")}
    fields["lostMatchClipIdentity"] = {"asset": effect_address("RoundLost" if team else "MatchLost")}
    card = card_identity(kind)
    if card:
        fields["playerAvatarIdentity"] = {"asset": card}
    if team:
        fields.update([("resistanceScoreText", {"ref": 700}), ("lastOrderScoreText", {"ref": 600}),
                       ("roundText", {"ref": 800}), ("endScreenRoundText", {"ref": 1400}),
                       ("playersLeftPopup", {"ref": 9}), ("resistancePlayersLeftText", {"ref": 1100}),
                       ("lastOrderPlayersLeftText", {"ref": 1000}), ("endScreenTextFinalRound", {"ref": 1500}),
                       ("wonMatchClipIdentityFinalRound", {"asset": effect_address("MatchWon")}),
                       ("lostMatchClipIdentityFinalRound", {"asset": effect_address("MatchLost")})])
        objects += [
            obj(6, "LastOrderScore", 1, rect((0.5, 1), (-110, -34), (60, 48)), [text(600, "00", 30)]),
            obj(7, "ResistanceScore", 1, rect((0.5, 1), (110, -34), (60, 48)), [text(700, "00", 30)]),
            # The round under the mode's title (the compass runs below the clock).
            obj(8, "RoundText", 1, rect((0, 1), (20, -48), (180, 24), pivot=(0, 1)), [text(800, "", 18, MIDDLE_LEFT)]),
            obj(9, "PlayersLeftPopup", 1, rect((0.5, 1), (0, -112), (240, 40)), [image(None, dark)], active=False),
            obj(10, "LastOrderPlayersLeft", 9, rect((0.5, 0.5), (-60, 0), (80, 36)), [text(1000, "0", 26)]),
            obj(19, "ResistancePlayersLeft", 9, rect((0.5, 0.5), (60, 0), (80, 36)), [text(1100, "0", 26)]),
            obj(14, "EndScreenRoundText", 12, rect((0.5, 0.5), (0, -45), (620, 36)), [text(1400, "", 24)]),
            obj(15, "FinalText", 1, rect((0.5, 0.5), (0, 220), (800, 90)), [text(1500, "", 72)]),
        ]
    if kind == "SecureTheAreaOverlay":
        fields.update([("progressBarForArea", {"ref": 1700}), ("attackerColorForPogress", [0.9, 0.35, 0.2, 1]),
                       ("defenderColorForPogress", [0.25, 0.55, 0.95, 1]), ("progressBarLerpSpeed", 3)])
        objects += [
            obj(16, "AreaBar", 1, rect((0, 1), (20, -78), (300, 10), pivot=(0, 1)), [image(None, dark)]),
            obj(17, "AreaBarFill", 16, FULL,
                [image(1700, WHITE, type=FILLED, fillMethod=HORIZONTAL_FILL, fillOrigin=0)]),
        ]
    if kind == "FreeForAllUIOverlay":
        fields["winners"] = 3
    # The scoreboard panel shown while the scoreboard button is held (scripts/gen_scoreboard_assets.py).
    if kind != "TutorialGamemodeUIOverlay":
        board = ("CQBScoreboardManager", gen_scoreboard_assets.ROW_CQB) if team else \
            ("FFAScoreboardManager", gen_scoreboard_assets.ROW_FFA)
        objects += gen_scoreboard_assets.panel_objects(board[0], 40, 1, board[1], gen_scoreboard_assets.PAUSE_ROW)
    objects[0]["components"].append(OrderedDict([("type", kind), ("id", 100), ("fields", fields)]))
    return {"objects": objects}


# ---- the end-screen stage of a mode scene (object ids 660-679, component ids 6600-6699)
STAGE_POSITION = [0, 500, 0]
# The winners' places, best first: the middle, then alternately left and right, a little back.
PREVIEW_SPOTS = [[0, 0, 0], [-1.2, 0, 0.4], [1.2, 0, 0.4], [-2.4, 0, 0.8], [2.4, 0, 0.8]]
WORLD_SPACE = 2


def end_screen_objects(free_for_all):
    """The stage the end screen shows the winners on, high above the map: its camera pose, the
    preview spots and the (inactive) name plate copied above each operator."""
    spots = [OrderedDict([("id", 670 + i), ("name", "PreviewSpot%d" % i), ("parent", 660), ("position", p),
                          ("rotation", [0, 180, 0])]) for i, p in enumerate(PREVIEW_SPOTS)]
    plate = obj(662, "PlayerDisplay", 660, rect((0.5, 0.5), (0, 0), (240, 48)),
                [{"type": "Canvas", "id": 6620, "fields": {"renderMode": WORLD_SPACE}}], active=False)
    plate["scale"] = [0.01, 0.01, 0.01]
    return [
        OrderedDict([("id", 660), ("name", "EndScreenStage"), ("position", STAGE_POSITION),
                     ("components", [OrderedDict([
                         ("type", "FFAEndScreen" if free_for_all else "EndScreenHandler"), ("id", 6600),
                         # Programs without the HUD load the stage as a plain component.
                         ("standIn", "Component"),
                         ("fields", OrderedDict([("screenCamera", {"ref": 6610}), ("playerDisplay", {"ref": 662}),
                                                 ("previewSpots", [{"ref": 670 + i} for i in range(len(PREVIEW_SPOTS))])]))])])]),
        OrderedDict([("id", 661), ("name", "ScreenCamera"), ("parent", 660), ("position", [0, 1.6, -6]),
                     ("rotation", [8, 0, 0]), ("components", [{"type": "Camera", "id": 6610}])]),
        plate,
        obj(663, "PlayerName", 662, FULL, [text(6630, "", 28, rich=True)]),
    ] + spots


def json_text(document, indent):
    return json.dumps(document, indent=indent) + "\n"


def templates_manifest(text_):
    """The scoreboard, pause-menu and voice-comms templates' entries, after the match's row."""
    missing = [line for line in gen_scoreboard_assets.manifest_entries() if line.split(":")[0].strip() not in text_]
    if not missing:
        return text_
    anchor = text_.index('"identities/match/ScoreboardRow"')
    end = text_.index("\n", anchor) + 1
    return text_[:end] + "".join(missing) + text_[end:]


def manifest(text_):
    text_ = templates_manifest(text_)
    entry = '    "%s": {"file": "%s.png", "type": "texture"},\n' % (STRIP_ADDRESS, STRIP_ADDRESS)
    if '"' + STRIP_ADDRESS + '"' in text_:
        return text_
    anchor = text_.rfind('"textures/')
    if anchor < 0:
        raise SystemExit("manifest: no texture entry to add " + STRIP_ADDRESS + " after")
    end = text_.index("\n", anchor) + 1
    if text_[end - 2] != ",":
        text_ = text_[:end - 1] + ",\n" + text_[end:]
        end += 1
        entry = entry.rstrip(",\n") + "\n"
    return text_[:end] + entry + text_[end:]


def add_after(text_, anchor_prefix, entries):
    """Adds each (address, file, type) entry missing from the manifest after the last entry
    whose address starts with anchor_prefix."""
    for address, file_, kind in entries:
        if '"' + address + '"' in text_:
            continue
        anchor = text_.rfind('"' + anchor_prefix)
        if anchor < 0:
            raise SystemExit("manifest: no overlay entry to add " + address + " after")
        end = text_.index("\n", anchor) + 1
        text_ = text_[:end] + '    "%s": {"file": "%s", "type": "%s"},\n' % (address, file_, kind) + text_[end:]
    return text_


def overlay_manifest(text_):
    """Adds the tutorial overlay's template and identity after the other overlays' entries."""
    return add_after(text_, "identities/hud/overlays/", [
        ("prefabs/hud/overlays/Tutorial", "prefabs/hud/overlays/Tutorial.prefab.json", "prefab"),
        ("identities/hud/overlays/Tutorial", "identities/hud/overlays/Tutorial.json", "json")])


def effects_manifest(text_):
    """Adds the result effects' templates, identities and animator after the overlays' entries."""
    entries = [(RESULT_ANIMATOR, RESULT_ANIMATOR + ".animator.json", "animator")]
    for name in RESULT_EFFECTS:
        entries += [("prefabs/hud/effects/" + name, "prefabs/hud/effects/%s.prefab.json" % name, "prefab"),
                    (effect_address(name), effect_address(name) + ".json", "json")]
    return add_after(text_, "prefabs/hud/overlays/", entries)


def main():
    check = "--check" in sys.argv[1:]
    outputs = OrderedDict()
    outputs[STRIP_ADDRESS + ".png"] = png_rgba(compass_strip(), STRIP_WIDTH, STRIP_HEIGHT)
    for mode in OVERLAYS:
        outputs["prefabs/hud/overlays/%s.prefab.json" % mode] = json_text(overlay_prefab(mode), 1)
        outputs["identities/hud/overlays/%s.json" % mode] = json_text(overlay_identity(mode), 2)
    for name in RESULT_EFFECTS:
        outputs["prefabs/hud/effects/%s.prefab.json" % name] = json_text(effect_prefab(name), 1)
        outputs[effect_address(name) + ".json"] = json_text(effect_identity(name), 2)
    outputs[RESULT_ANIMATOR + ".animator.json"] = json_text(result_animator(), 2)
    for name, (colours, mark) in CARD_SPRITES.items():
        outputs["hud/cards/%s.png" % name] = png_rgba(card_picture(colours, mark), CARD_SIZE, CARD_SIZE)
    for name, shape in FEED_ICONS.items():
        outputs["hud/killfeed/%s.png" % name] = png_rgba(feed_icon(shape), FEED_ICON_SIZE, FEED_ICON_SIZE)
    outputs.update(gen_scoreboard_assets.outputs())
    with open(os.path.join(ASSETS, "manifest.json")) as f:
        outputs["manifest.json"] = cards_manifest(effects_manifest(overlay_manifest(manifest(f.read())))).encode()
    return 1 if write_or_check(ASSETS, outputs, check) else 0


if __name__ == "__main__":
    sys.exit(main())
