"""The scoreboards' and pause menu's templates the match HUD takes from the pool (used by
scripts/gen_hud_assets.py, which writes them with the HUD's other generated files):

- the scoreboard rows (panel and pause-menu rows of the team and free-for-all boards): name,
  score, kills, deaths, assists, ping, the friend and report buttons;
- the scoreboard panels (CQBScoreboardManager / FFAScoreboardManager with their two columns),
  for the mode overlays to carry;
- the pause menu (back, leave and scoreboard buttons, the one-list and two-team pages);
- the voice-comms icon (operator icon, speaking and death icons).

Each template is a prefab with an identity (identities/hud/...) and both manifest entries."""
import json
from collections import OrderedDict

WHITE = [1, 1, 1, 1]
DARK = [0.05, 0.07, 0.1, 0.85]
ROW_HEIGHT = 40


def _rect(anchor, position, size, pivot=(0.5, 0.5), anchor_max=None):
    return OrderedDict([("anchorMin", list(anchor)), ("anchorMax", list(anchor_max or anchor)),
                        ("anchoredPosition", list(position)), ("sizeDelta", list(size)), ("pivot", list(pivot))])


FULL = _rect((0, 0), (0, 0), (0, 0), anchor_max=(1, 1))


def _obj(oid, name, parent, rect_fields, components=(), active=True, rect_id=None):
    out = OrderedDict([("id", oid), ("name", name)])
    if parent is not None:
        out["parent"] = parent
    if not active:
        out["active"] = False
    rt = OrderedDict([("type", "RectTransform")])
    if rect_id is not None:
        rt["id"] = rect_id
    rt["fields"] = rect_fields
    out["components"] = [rt] + list(components)
    return out


def _image(colour, raycast=False):
    return OrderedDict([("type", "Image"), ("fields", OrderedDict([("color", colour), ("raycastTarget", raycast)]))])


def _text(cid, value, size, alignment=4):
    return OrderedDict([("type", "Text"), ("id", cid),
                        ("fields", OrderedDict([("text", value), ("fontSize", size), ("alignment", alignment),
                                                ("color", WHITE), ("raycastTarget", False),
                                                ("supportRichText", True)]))])


def _vertical(spacing):
    return OrderedDict([("type", "VerticalLayoutGroup"),
                        ("fields", OrderedDict([("spacing", spacing), ("childAlignment", 1),
                                                ("childForceExpandWidth", True),
                                                ("childForceExpandHeight", False)]))])


def _button(oid, name, parent, rect_fields, label, cid, active=True):
    """A button object (image and Button) with its label; the Button's component id is cid."""
    return [_obj(oid, name, parent, rect_fields,
                 [_image([0.2, 0.24, 0.3, 1], True),
                  OrderedDict([("type", "Button"), ("id", cid), ("fields", OrderedDict([("onClick", [])]))])],
                 active=active),
            _obj(oid + 5000, name + "Label", oid, FULL, [_text(cid + 1, label, 18)])]


def row_prefab(row_type, width):
    """A scoreboard row of that component type: columns name | score | kills | deaths | assists |
    ping, then the friend and report buttons (hidden until a row shows another player)."""
    columns = [("Name", "username", 0.0, 0.36, 3), ("Score", "score", 0.36, 0.48, 4),
               ("Kills", "kills", 0.48, 0.57, 4), ("Deaths", "deaths", 0.57, 0.66, 4),
               ("Assists", "assists", 0.66, 0.75, 4), ("Ping", "ping", 0.75, 0.86, 4)]
    fields = OrderedDict([("_allowPooling", True)])
    objects = []
    for i, (name, field, lo, hi, align) in enumerate(columns):
        cid = 200 + i * 10
        fields[field] = {"ref": cid}
        objects.append(_obj(2 + i, name, 1, _rect((lo, 0), (0, 0), (0, 0), anchor_max=(hi, 1)),
                            [_text(cid, "", 18, align)]))
    objects += _button(20, "AddFriend", 1, _rect((0.86, 0.5), (24, 0), (40, 30)), "+", 300, active=False)
    objects += _button(21, "Report", 1, _rect((0.93, 0.5), (24, 0), (40, 30)), "!", 310, active=False)
    fields["addFriendButton"] = {"ref": 300}
    fields["reportButton"] = {"ref": 310}
    root = _obj(1, row_type, None, _rect((0.5, 1), (0, 0), (width, ROW_HEIGHT)),
                [_image(DARK), OrderedDict([("type", row_type), ("fields", fields)]),
                 OrderedDict([("type", "LayoutElement"),
                              ("fields", OrderedDict([("minHeight", ROW_HEIGHT), ("preferredHeight", ROW_HEIGHT)]))])])
    return {"objects": [root] + objects}


def panel_objects(board_type, base, parent, row_identity, pause_row_identity):
    """The scoreboard panel as objects of a larger template (ids from base): hidden, centred,
    with its left and right columns; the board shows it while its button is held."""
    fields = OrderedDict([("scoreboardEntryIdentity", {"asset": row_identity}),
                          ("scoreboardEntryForPauseMenuIdentity", {"asset": pause_row_identity}),
                          ("scoreboardContentLeft", {"ref": base + 1}),
                          ("scoreboardContentRight", {"ref": base + 2})])
    return [
        _obj(base, "ScoreboardPanel", parent, _rect((0.08, 0.15), (0, 0), (0, 0), anchor_max=(0.92, 0.85)),
             [_image(DARK), OrderedDict([("type", board_type), ("fields", fields)])], active=False),
        _obj(base + 1, "Left", base, _rect((0, 0), (10, -10), (-20, -20), pivot=(0, 1), anchor_max=(0.5, 1)),
             [_vertical(4)]),
        _obj(base + 2, "Right", base, _rect((0.5, 0), (10, -10), (-20, -20), pivot=(0, 1), anchor_max=(1, 1)),
             [_vertical(4)]),
    ]


def panel_prefab(board_type, row_identity, pause_row_identity):
    objects = panel_objects(board_type, 1, None, row_identity, pause_row_identity)
    objects[0]["components"].insert(1, OrderedDict([("type", "Entity"), ("fields", {"_allowPooling": True})]))
    del objects[0]["active"]
    return {"objects": objects}


def pause_menu_prefab():
    """The pause menu: a dim full-screen panel, the back / leave / scoreboard buttons at the top,
    the two-team page (red and blue lists) and the one-list page below."""
    fields = OrderedDict([("backButton", {"ref": 1010}), ("leaveButton", {"ref": 1020}),
                          ("scoreboardButton", {"ref": 1030}),
                          ("scoreboardSingleUI", {"ref": 40}), ("scoreboardContentSingle", {"ref": 410}),
                          ("scoreboardDoubleUI", {"ref": 50}), ("scoreboardContentDoubleRed", {"ref": 510}),
                          ("scoreboardContentDoubleBlue", {"ref": 520})])
    objects = [_obj(1, "PauseMenu", None, FULL,
                    [_image([0, 0, 0, 0.7], True), OrderedDict([("type", "Entity"), ("fields", {"_allowPooling": True})]),
                     OrderedDict([("type", "PauseMenuHUD"), ("fields", fields)])])]
    objects += _button(101, "Back", 1, _rect((0, 1), (140, -60), (220, 56)), "BACK", 1010)
    objects += _button(102, "Leave", 1, _rect((1, 1), (-140, -60), (220, 56)), "LEAVE", 1020)
    objects += _button(103, "Scoreboard", 1, _rect((0.5, 1), (0, -60), (260, 56)), "SCOREBOARD", 1030)

    def column(oid, name, parent, lo, hi, colour):
        return [_obj(oid, name, parent, _rect((lo, 0), (0, 0), (-20, 0), anchor_max=(hi, 1)), [_image(colour)]),
                _obj(oid * 10, name + "Content", oid, _rect((0, 0), (0, -10), (-20, -20), pivot=(0.5, 1), anchor_max=(1, 1)),
                     [_vertical(4)])]
    page = _rect((0.04, 0.06), (0, 0), (0, 0), anchor_max=(0.96, 0.82))
    objects.append(_obj(40, "SinglePage", 1, page, active=False, rect_id=None))
    objects += column(41, "List", 40, 0, 1, DARK)
    objects.append(_obj(50, "DoublePage", 1, page, active=False))
    objects += column(51, "Red", 50, 0, 0.5, [0.35, 0.06, 0.06, 0.85])
    objects += column(52, "Blue", 50, 0.5, 1, [0.06, 0.14, 0.35, 0.85])
    # The menu names the column contents by their objects' ids (410, 510, 520).
    return {"objects": objects}


def vc_prefab():
    """The voice-comms icon: the operator's icon with the speaking icon, or the death icon."""
    fields = OrderedDict([("_allowPooling", True), ("playerIcon", {"ref": 200}), ("statusIcon", {"ref": 300}),
                          ("deathIcon", {"ref": 400})])
    img = lambda cid, colour: OrderedDict([("type", "Image"), ("id", cid),
                                           ("fields", OrderedDict([("color", colour), ("raycastTarget", False)]))])
    return {"objects": [
        _obj(1, "VCEntity", None, _rect((0, 1), (0, 0), (120, 40), pivot=(0, 1)),
             [_image(DARK), OrderedDict([("type", "VCEntity"), ("fields", fields)]),
              OrderedDict([("type", "LayoutElement"), ("fields", OrderedDict([("minHeight", 40), ("preferredHeight", 40)]))])]),
        _obj(2, "OperatorIcon", 1, _rect((0, 0.5), (24, 0), (36, 36)), [img(200, WHITE)]),
        _obj(3, "Speaking", 1, _rect((0, 0.5), (70, 0), (24, 24)), [img(300, [0.3, 1, 0.45, 1])]),
        _obj(4, "Dead", 1, _rect((0, 0.5), (70, 0), (24, 24)), [img(400, [0.9, 0.15, 0.15, 1])], active=False),
    ]}


ROW_CQB = "identities/hud/scoreboard/ScoreboardRowCQB"
ROW_FFA = "identities/hud/scoreboard/ScoreboardRowFFA"
PAUSE_ROW = "identities/hud/scoreboard/PauseMenuRow"
PANEL_CQB = "identities/hud/scoreboard/ScoreboardPanelCQB"
PANEL_FFA = "identities/hud/scoreboard/ScoreboardPanelFFA"
PAUSE_MENU = "identities/hud/PauseMenu"
VC_ICON = "identities/hud/VCEntity"


def templates():
    """identity address -> prefab data."""
    return OrderedDict([
        (ROW_CQB, row_prefab("ScoreboardEntryCQB", 720)),
        (ROW_FFA, row_prefab("ScoreboardEntryFFA", 720)),
        (PAUSE_ROW, row_prefab("ScoreboardEntry", 720)),
        (PANEL_CQB, panel_prefab("CQBScoreboardManager", ROW_CQB, PAUSE_ROW)),
        (PANEL_FFA, panel_prefab("FFAScoreboardManager", ROW_FFA, PAUSE_ROW)),
        (PAUSE_MENU, pause_menu_prefab()),
        (VC_ICON, vc_prefab()),
    ])


ENTITY_TYPES = ("Entity", "ScoreboardEntry", "ScoreboardEntryCQB", "ScoreboardEntryFFA", "VCEntity")


def with_identity(identity, prefab):
    """The root's entity names its own identity (the pool files it under that key)."""
    for component in prefab["objects"][0]["components"]:
        if component["type"] in ENTITY_TYPES:
            component["fields"]["identityType"] = {"asset": identity}
            break
    return prefab


def prefab_address(identity):
    return "prefabs/" + identity[len("identities/"):]


def outputs():
    """Path under assets -> text, for every template and its identity."""
    out = OrderedDict()
    for identity, prefab in templates().items():
        prefab = with_identity(identity, prefab)
        name = identity.rsplit("/", 1)[1]
        out[prefab_address(identity) + ".prefab.json"] = json.dumps(prefab, indent=1) + "\n"
        out[identity + ".json"] = json.dumps(OrderedDict([("name", name),
                                                          ("addressablePath", prefab_address(identity))]),
                                             indent=2) + "\n"
    return out


def manifest_entries():
    """The manifest lines of every template and identity, in order."""
    lines = []
    for identity in templates():
        p = prefab_address(identity)
        lines.append('    "%s": {"file": "%s.prefab.json", "type": "prefab"},\n' % (p, p))
        lines.append('    "%s": {"file": "%s.json", "type": "json"},\n' % (identity, identity))
    return lines
