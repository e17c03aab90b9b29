#!/usr/bin/env python3
"""Builds the visible bodies of operators, first-person arms, guns, knives and gadgets from
simple solids (boxes, capsules, cylinders and spheres) on their authored rigs.

For every item prefab below it adds (or refreshes) generated child objects with a mesh filter
and a mesh renderer: the operator's third-person body on the bones of its body animator
(coloured by side), the first-person arms on bones under the arms animator, and the held
item's shape at its root. Operators and held items whose prefab was an empty placeholder get
a whole prefab made from a working one of the same kind (a third-person copy too, with the
item's "TpAddressablePath"). Thrown and placed objects (a grenade in flight, a trap on the floor)
get their shape on the world's layer, and so do the menus' operator showcases. It also writes the shape meshes and the side materials, and the
manifest entries of every file it makes.

Generated objects and components have ids from 9000 up and are replaced on every run;
everything else in a prefab is left as authored.

    python3 scripts/gen_operator_visuals.py          # write
    python3 scripts/gen_operator_visuals.py --check  # exit 1 when a file differs
"""

import copy
import json
import math
import os
import sys

from gen_common import write_or_check

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ASSETS = os.path.join(ROOT, "assets")
FIRST_ID = 9000
# Layer of first-person arms and held items: only the gun camera draws it.
FIRST_PERSON_LAYER = 7
# Layer of third-person bodies until the entity puts them on theirs.
BODY_LAYER = 15

COLOURS = {
    "Attacker": [0.80, 0.42, 0.16, 1],
    "AttackerDark": [0.32, 0.22, 0.14, 1],
    "Defender": [0.18, 0.36, 0.78, 1],
    "DefenderDark": [0.12, 0.16, 0.32, 1],
    "Neutral": [0.45, 0.52, 0.40, 1],
    "NeutralDark": [0.25, 0.28, 0.22, 1],
    "Skin": [0.86, 0.68, 0.52, 1],
    "Glove": [0.12, 0.12, 0.12, 1],
    "GunMetal": [0.16, 0.17, 0.19, 1],
    "GunPolymer": [0.32, 0.30, 0.26, 1],
    "Blade": [0.72, 0.73, 0.76, 1],
    "Gadget": [0.88, 0.70, 0.10, 1],
    "Wood": [0.55, 0.38, 0.20, 1],
    "Light": [0.90, 0.15, 0.10, 1],
}
PRIMITIVES = ["Cube", "Sphere", "Capsule", "Cylinder"]

OPERATORS = {  # body prefab -> (side, template for an empty placeholder)
    "items/rookie_attacker": ("Attacker", None),
    "items/rookie_defender": ("Defender", None),
    "items/OP10": ("Attacker", "items/rookie_attacker"),
    "items/OP11": ("Attacker", "items/rookie_attacker"),
    "items/OP20": ("Defender", "items/rookie_defender"),
    "items/OP21": ("Defender", "items/rookie_defender"),
    "operators/TestOpHigh": ("Neutral", None),
    "operators/TestOpLow": ("Neutral", None),
    "operators/TestOpMedium": ("Neutral", None),
}
ARMS = {
    "items/FPArms_attacker": "Attacker",
    "items/FPArms_defender": "Defender",
    "operators/TestArms": "Neutral",
}
# The menus' operator showcases (the 3D model beside the operator page and the profile card):
# prefab -> side. They stand on their own, without a rig, on the world's layer.
SHOWCASES = {
    "operators/Showcase_rookie_attacker": "Attacker",
    "operators/Showcase_rookie_defender": "Defender",
    "operators/Showcase_OP10": "Attacker",
    "operators/Showcase_OP11": "Attacker",
    "operators/Showcase_OP20": "Defender",
    "operators/Showcase_OP21": "Defender",
}
# Held items: prefab -> (shape, template for an empty placeholder, template of its third-person copy)
ITEMS = {
    "AR00": ("rifle", None, None),
    "AR04": ("rifle", None, None),
    "AR07": ("rifle", "AR04", "AR04_TP"),
    "TestRifle": ("rifle", None, None),
    "PS00": ("pistol", "TestPistol", "TestPistol_TP"),
    "PS03": ("pistol", "TestPistol", "TestPistol_TP"),
    "TestPistol": ("pistol", None, None),
    "TestShotgun": ("shotgun", None, None),
    "ME01": ("knife", "TestKnife", "TestKnife_TP"),
    "TestKnife": ("knife", None, None),
    "grappleGun": ("grapple", None, None),
    "doorBarricadeWeapon": ("barricade", None, None),
    "hatchBarricadeWep": ("barricade", None, None),
    "wallBarricadeWep": ("barricade", None, None),
    "windowBarricadeWeapon": ("barricade", None, None),
    "EMPBomb": ("bomb", None, None),
    "EMPDefuser": ("defuser", None, None),
    "droneUtility": ("drone", None, None),
    "laptopGadget": ("laptop", None, None),
    "PL04": ("charge", None, None),
    "TestGadget": ("charge", None, None),
    "fragGrenade": ("grenade", None, None),
    "magTrapGadget": ("trap", None, None),
}
# Thrown and placed objects seen by the world's camera: prefab -> (shape, layer); their authored
# objects keep their layers.
WORLD_ITEMS = {
    "PL01": ("grenade", 0),
    "magTrap": ("trap", 0),
}


# ---------------------------------------------------------------- helpers

def quat_from_to(d):
    """The rotation [x, y, z, w] that turns +y onto direction d."""
    n = math.sqrt(sum(c * c for c in d))
    x, y, z = (c / n for c in d)
    # axis = up x d, angle = acos(up . d)
    ax, ay, az = z, 0.0, -x
    dot = y
    if dot > 0.999999:
        return [0, 0, 0, 1]
    if dot < -0.999999:
        return [1, 0, 0, 0]
    s = math.sqrt((1 + dot) * 2)
    q = [ax / s, ay / s, az / s, s / 2]
    return [round(c, 6) for c in q]


class Builder:
    """Collects generated objects of one prefab, numbering ids from FIRST_ID."""

    def __init__(self, layer):
        self.next_id = FIRST_ID
        self.objects = []
        self.renderers = []
        self.layer = layer

    def take_id(self):
        self.next_id += 1
        return self.next_id - 1

    def node(self, name, parent, position=(0, 0, 0), rotation=None):
        o = {"id": self.take_id(), "name": name, "parent": parent, "position": [round(c, 4) for c in position]}
        if rotation is not None:
            o["rotation"] = rotation
        if self.layer is not None:
            o["layer"] = self.layer
        self.objects.append(o)
        return o["id"]

    def solid(self, name, parent, shape, material, position, scale, rotation=None):
        oid = self.node(name, parent, position, rotation)
        o = self.objects[-1]
        o["scale"] = [round(c, 4) for c in scale]
        rid = self.take_id()
        renderer = {"materials": [{"asset": "materials/operators/" + material}]}
        if self.layer == FIRST_PERSON_LAYER:
            # Seen only by the gun camera: no shadow on the world, none received from it.
            renderer.update({"shadowCastingMode": 0, "receiveShadows": False})
        o["components"] = [
            {"type": "MeshFilter", "id": self.take_id(), "fields": {"mesh": {"asset": "meshes/" + shape}}},
            {"type": "MeshRenderer", "id": rid, "fields": renderer},
        ]
        self.renderers.append(rid)
        return oid

    def segment(self, name, parent, material, start, end, thickness, shape="Capsule"):
        """A capsule (or cylinder) from start to end in the parent's space."""
        d = [e - s for s, e in zip(start, end)]
        length = math.sqrt(sum(c * c for c in d))
        centre = [(s + e) / 2 for s, e in zip(start, end)]
        half = length / 2 if shape == "Cylinder" else max(length / 2, thickness / 2)
        return self.solid(name, parent, shape, material, centre, (thickness, half, thickness), quat_from_to(d))


def strip_generated(prefab):
    prefab["objects"] = [o for o in prefab["objects"] if o["id"] < FIRST_ID]
    return prefab


def find(prefab, name):
    for o in prefab["objects"]:
        if o.get("name") == name:
            return o
    raise SystemExit("no object named " + name)


# ---------------------------------------------------------------- shapes

def third_person_body(prefab, side):
    """Body on the rig of the body animator: pelvis, torso, vest, head and helmet on their
    bones; upper arms and forearms between the arm bones; legs on generated pivots under the
    hips (the walk, crouch and prone clips turn them)."""
    b = Builder(BODY_LAYER)
    main, dark = side, side + "Dark"
    hips, spine, head = (find(prefab, n)["id"] for n in ("Hips", "Spine", "HeadBone"))
    b.solid("VisualPelvis", hips, "Cube", dark, (0, 0.0, 0), (0.36, 0.2, 0.22))
    b.solid("VisualTorso", spine, "Cube", main, (0, 0.12, 0), (0.42, 0.5, 0.25))
    b.solid("VisualVest", spine, "Cube", dark, (0, 0.16, 0.02), (0.44, 0.34, 0.29))
    b.solid("VisualHead", head, "Sphere", "Skin", (0, 0.06, 0), (0.22, 0.25, 0.22))
    b.solid("VisualHelmet", head, "Sphere", dark, (0, 0.12, -0.01), (0.25, 0.17, 0.26))
    for sideName, sign in (("Right", 1), ("Left", -1)):
        upper = find(prefab, sideName + "UpperArm")
        fore = find(prefab, sideName + "Forearm")
        hand = find(prefab, sideName + "Hand")
        b.segment("Visual" + sideName + "UpperArm", upper["id"], main, (0, 0, 0), fore["position"], 0.12)
        b.segment("Visual" + sideName + "Forearm", fore["id"], main, (0, 0, 0), hand["position"], 0.1)
        b.solid("Visual" + sideName + "Hand", hand["id"], "Cube", "Glove", (0, 0, 0), (0.08, 0.08, 0.1))
        pivot = b.node(sideName + "LegPivot", hips, (0.11 * sign, -0.06, 0))
        b.segment("Visual" + sideName + "Leg", pivot, dark, (0, 0, 0), (0.02 * sign, -0.72, 0), 0.15)
        b.solid("Visual" + sideName + "Boot", pivot, "Cube", "Glove", (0.02 * sign, -0.76, 0.05), (0.12, 0.1, 0.24))
    return b


def showcase_body(side):
    """A standing operator, feet at the root, arms at its sides, about 1.8 tall."""
    b = Builder(0)
    main, dark = side, side + "Dark"
    root = 1
    b.solid("VisualPelvis", root, "Cube", dark, (0, 0.95, 0), (0.36, 0.2, 0.22))
    b.solid("VisualTorso", root, "Cube", main, (0, 1.3, 0), (0.42, 0.5, 0.25))
    b.solid("VisualVest", root, "Cube", dark, (0, 1.34, 0.02), (0.44, 0.34, 0.29))
    b.solid("VisualHead", root, "Sphere", "Skin", (0, 1.68, 0), (0.22, 0.25, 0.22))
    b.solid("VisualHelmet", root, "Sphere", dark, (0, 1.74, -0.01), (0.25, 0.17, 0.26))
    for sideName, sign in (("Right", 1), ("Left", -1)):
        b.segment("Visual" + sideName + "UpperArm", root, main, (0.27 * sign, 1.52, 0), (0.31 * sign, 1.2, 0), 0.12)
        b.segment("Visual" + sideName + "Forearm", root, main, (0.31 * sign, 1.2, 0), (0.33 * sign, 0.92, 0.04), 0.1)
        b.solid("Visual" + sideName + "Hand", root, "Cube", "Glove", (0.33 * sign, 0.86, 0.05), (0.08, 0.08, 0.1))
        b.segment("Visual" + sideName + "Leg", root, dark, (0.11 * sign, 0.9, 0), (0.13 * sign, 0.12, 0), 0.15)
        b.solid("Visual" + sideName + "Boot", root, "Cube", "Glove", (0.13 * sign, 0.05, 0.05), (0.12, 0.1, 0.24))
    return b


def first_person_arms(prefab, side):
    """Sleeves and gloves reaching from below the view to the held item's grip and fore-end."""
    b = Builder(FIRST_PERSON_LAYER)
    arms = find(prefab, "Arms")["id"]
    attach = find(prefab, "WeaponAttach")["position"]
    grip = [attach[0], attach[1] - 0.04, attach[2] + 0.08]
    fore = [attach[0] - 0.02, attach[1] + 0.01, attach[2] + 0.32]
    for name, shoulder, hand in (("Right", (0.36, -0.5, -0.05), grip), ("Left", (-0.08, -0.5, 0.1), fore)):
        pivot = b.node(name + "ArmPivot", arms, shoulder)
        local = [h - s for h, s in zip(hand, shoulder)]
        b.segment("Visual" + name + "Sleeve", pivot, side, (0, 0, 0), [c * 0.82 for c in local], 0.1)
        b.solid("Visual" + name + "Glove", pivot, "Cube", "Glove", local, (0.075, 0.08, 0.11))
    return b


def held_item(shape, layer):
    """The item at its root: +z forward, the grip at the origin."""
    b = Builder(layer)
    root = 1
    if shape in ("rifle", "shotgun"):
        long = shape == "shotgun"
        b.solid("VisualReceiver", root, "Cube", "GunMetal", (0, 0.05, 0.22), (0.055, 0.09, 0.36))
        b.solid("VisualStock", root, "Cube", "GunPolymer", (0, 0.03, -0.07), (0.045, 0.09, 0.2))
        b.segment("VisualBarrel", root, "GunMetal", (0, 0.07, 0.38), (0, 0.07, 0.72 if long else 0.62), 0.028, "Cylinder")
        b.solid("VisualGrip", root, "Cube", "GunPolymer", (0, -0.03, 0.08), (0.04, 0.1, 0.05), [0.1305, 0, 0, 0.9914])
        if long:
            b.solid("VisualPump", root, "Cube", "Wood", (0, 0.03, 0.5), (0.06, 0.05, 0.14))
        else:
            b.solid("VisualMagazine", root, "Cube", "GunPolymer", (0, -0.05, 0.26), (0.035, 0.14, 0.07), [0.0872, 0, 0, 0.9962])
            b.solid("VisualHandguard", root, "Cube", "GunPolymer", (0, 0.06, 0.45), (0.06, 0.07, 0.16))
        b.solid("VisualSight", root, "Cube", "GunMetal", (0, 0.115, 0.2), (0.025, 0.04, 0.1))
    elif shape in ("pistol", "grapple"):
        b.solid("VisualSlide", root, "Cube", "GunMetal", (0, 0.07, 0.1), (0.035, 0.05, 0.19))
        b.solid("VisualGrip", root, "Cube", "GunPolymer", (0, 0.0, 0.03), (0.032, 0.11, 0.05), [0.1305, 0, 0, 0.9914])
        if shape == "grapple":
            b.segment("VisualHook", root, "Gadget", (0, 0.07, 0.19), (0, 0.07, 0.32), 0.05, "Cylinder")
            b.solid("VisualSpool", root, "Cylinder", "GunMetal", (0, 0.02, 0.12), (0.07, 0.02, 0.07), [0, 0, 0.7071, 0.7071])
    elif shape == "knife":
        b.segment("VisualHandle", root, "GunPolymer", (0, 0, -0.02), (0, 0, 0.1), 0.03, "Cylinder")
        b.solid("VisualGuard", root, "Cube", "GunMetal", (0, 0, 0.105), (0.015, 0.06, 0.01))
        b.solid("VisualBlade", root, "Cube", "Blade", (0, 0.005, 0.19), (0.006, 0.035, 0.16))
    elif shape == "barricade":
        b.solid("VisualPlanks", root, "Cube", "Wood", (0, 0.05, 0.12), (0.26, 0.16, 0.04))
        b.solid("VisualStrap", root, "Cube", "GunMetal", (0, 0.05, 0.12), (0.03, 0.17, 0.045))
    elif shape in ("bomb", "defuser", "charge"):
        b.solid("VisualCase", root, "Cube", "GunPolymer", (0, 0.04, 0.12), (0.12, 0.08, 0.16))
        b.solid("VisualStripe", root, "Cube", "Gadget", (0, 0.085, 0.12), (0.125, 0.01, 0.05))
        b.solid("VisualLamp", root, "Sphere", "Light", (0.03, 0.09, 0.17), (0.025, 0.025, 0.025))
        if shape == "defuser":
            b.segment("VisualAntenna", root, "GunMetal", (0.04, 0.08, 0.06), (0.04, 0.2, 0.04), 0.01, "Cylinder")
    elif shape == "grenade":
        b.solid("VisualBody", root, "Sphere", "GunMetal", (0, 0.04, 0.1), (0.065, 0.075, 0.065))
        b.solid("VisualLever", root, "Cube", "Gadget", (0, 0.085, 0.085), (0.015, 0.02, 0.06))
        b.solid("VisualPin", root, "Sphere", "Light", (0.025, 0.085, 0.11), (0.02, 0.02, 0.02))
    elif shape == "trap":
        b.solid("VisualPlate", root, "Cylinder", "GunMetal", (0, 0.015, 0), (0.36, 0.015, 0.36))
        b.solid("VisualCoil", root, "Cylinder", "Gadget", (0, 0.04, 0), (0.2, 0.012, 0.2))
        b.solid("VisualLamp", root, "Sphere", "Light", (0, 0.06, 0), (0.04, 0.03, 0.04))
    elif shape == "drone":
        b.solid("VisualChassis", root, "Cube", "GunMetal", (0, 0.04, 0.12), (0.12, 0.05, 0.12))
        for x in (-0.07, 0.07):
            b.solid("VisualWheel", root, "Cylinder", "GunPolymer", (x, 0.04, 0.12), (0.09, 0.015, 0.09), [0, 0, 0.7071, 0.7071])
        b.solid("VisualLens", root, "Sphere", "Light", (0, 0.05, 0.19), (0.025, 0.025, 0.025))
    elif shape == "laptop":
        b.solid("VisualBase", root, "Cube", "GunMetal", (0, 0.0, 0.15), (0.26, 0.015, 0.18))
        b.solid("VisualScreen", root, "Cube", "GunPolymer", (0, 0.08, 0.24), (0.26, 0.16, 0.012), [-0.2588, 0, 0, 0.9659])
    else:
        raise SystemExit("unknown item shape " + shape)
    return b


# ---------------------------------------------------------------- body poses

LEGS = ("Hips/RightLegPivot", "Hips/LeftLegPivot")
ARMS_TP = ("Hips/Spine/RightUpperArm", "Hips/Spine/LeftUpperArm")


def curve(path, prop, keys):
    return {"path": path, "property": prop, "keys": [[t, v, 0, 0] for t, v in keys]}


def base_pose(length, hips_y=0.0, legs=(0.0, 0.0), root_x=0.0, root_y=0.0, extra=()):
    """Every property the base layer moves, so each state sets them all."""
    curves = [
        curve("", "localEulerAngles.x", [(0, root_x)]),
        curve("", "localPosition.y", [(0, root_y)]),
        curve("Hips", "localPosition.y", [(0, hips_y)]),
    ]
    for path, angle in zip(LEGS, legs):
        curves.append(curve(path, "localEulerAngles.x", angle if isinstance(angle, list) else [(0, angle)]))
    return curves + list(extra)


def body_animator(parameters):
    """The third-person body's states: idle, walk, crouch and prone on the base layer; aim and
    reload of the arms on the upper layer. Short clips on the generated rig."""
    step = 0.8
    walk_r = [(0, 0), (step / 4, 28), (step / 2, 0), (3 * step / 4, -28), (step, 0)]
    walk_l = [(t, -v) for t, v in walk_r]
    breathe = [curve("Hips/Spine", "localPosition.y", [(0, 0.3), (1.0, 0.31), (2.0, 0.3)])]
    moving = [[{"parameter": p, "mode": m, "threshold": t}] for p in ("Forward", "Right") for m, t in (("Greater", 0.1), ("Less", -0.1))]
    still = [{"parameter": p, "mode": m, "threshold": t} for p in ("Forward", "Right") for m, t in (("Less", 0.1), ("Greater", -0.1))]

    def go(to, conditions, duration=0.15):
        return {"to": to, "hasExitTime": False, "duration": duration, "conditions": conditions}

    stance_exits = [go("Crouch", [{"parameter": "IsCrouching", "mode": "If"}]),
                    go("Prone", [{"parameter": "IsProning", "mode": "If"}], 0.3)]
    base = {
        "name": "Base Layer", "weight": 1.0, "ikPass": True, "defaultState": "Idle",
        "states": [
            {"name": "Idle", "clip": {"name": "idle", "length": 2.0, "loop": True, "curves": base_pose(2.0, extra=breathe)},
             "transitions": stance_exits + [go("Walk", c) for c in moving]},
            {"name": "Walk", "clip": {"name": "walk", "length": step, "loop": True,
                                      "curves": base_pose(step, legs=(walk_r, walk_l),
                                                          extra=[curve("Hips/Spine", "localPosition.y", [(0, 0.3), (step / 4, 0.32), (step / 2, 0.3), (3 * step / 4, 0.32), (step, 0.3)])])},
             "transitions": stance_exits + [go("Idle", still)]},
            {"name": "Crouch", "clip": {"name": "crouch", "length": 1.0, "loop": True,
                                        "curves": base_pose(1.0, hips_y=-0.38, legs=(-75.0, -60.0), extra=breathe)},
             "transitions": [go("Idle", [{"parameter": "IsCrouching", "mode": "IfNot"}]),
                             go("Prone", [{"parameter": "IsProning", "mode": "If"}], 0.3)]},
            {"name": "Prone", "clip": {"name": "prone", "length": 1.0, "loop": True,
                                       "curves": base_pose(1.0, legs=(4.0, -4.0), root_x=88.0, root_y=-0.72)},
             "transitions": [go("Idle", [{"parameter": "IsProning", "mode": "IfNot"}], 0.3)]},
        ],
    }
    arms_rest = [curve(path, "localEulerAngles.x", [(0, 0)]) for path in ARMS_TP]
    upper = {
        "name": "Upper Body", "weight": 1.0, "defaultState": "Lowered",
        "states": [
            {"name": "Lowered", "clip": {"name": "lowered", "length": 1.0, "loop": True, "curves": arms_rest},
             "transitions": [go("Aim", [{"parameter": "Aiming", "mode": "If"}], 0.1),
                             go("Reload", [{"parameter": "Reload", "mode": "If"}], 0.1)]},
            {"name": "Aim", "clip": {"name": "aim", "length": 1.0, "loop": True,
                                     "curves": [curve(ARMS_TP[0], "localEulerAngles.x", [(0, -55)]),
                                                curve(ARMS_TP[1], "localEulerAngles.x", [(0, -70)])]},
             "transitions": [go("Lowered", [{"parameter": "Aiming", "mode": "IfNot"}], 0.1),
                             go("Reload", [{"parameter": "Reload", "mode": "If"}], 0.1)]},
            {"name": "Reload", "clip": {"name": "reload", "length": 1.6, "loop": False,
                                        "curves": [curve(ARMS_TP[0], "localEulerAngles.x", [(0, -20), (1.6, -20)]),
                                                   curve(ARMS_TP[1], "localEulerAngles.x", [(0, -20), (0.4, 25), (0.9, 25), (1.3, -45), (1.6, -20)])]},
             "transitions": [{"to": "Lowered", "hasExitTime": True, "exitTime": 1.0, "duration": 0.1, "conditions": []}]},
        ],
    }
    return {"parameters": parameters, "layers": [base, upper]}


# ---------------------------------------------------------------- files

def prefab_path(address):
    return os.path.join(ASSETS, "prefabs", address + ".prefab.json")


def load_prefab(address, texts):
    rel = os.path.join("prefabs", address + ".prefab.json")
    if rel in texts:
        return json.loads(texts[rel])
    with open(os.path.join(ASSETS, rel)) as f:
        return json.load(f)


def is_placeholder(prefab):
    objs = prefab["objects"]
    return len(objs) == 1 and [c["type"] for c in objs[0].get("components", [])] == ["Entity"]


def from_template(template_address, name, texts):
    t = strip_generated(load_prefab(template_address, texts))
    t = copy.deepcopy(t)
    t["objects"][0]["name"] = name
    return t


def dump(obj):
    return json.dumps(obj, indent=2) + "\n"


def with_generated(prefab, builder, root_component=None, renderers_field=None):
    prefab = strip_generated(prefab)
    prefab["objects"].extend(builder.objects)
    if root_component:
        for c in prefab["objects"][0]["components"]:
            if c["type"] == root_component:
                kept = [r for r in c["fields"].get(renderers_field, []) if r.get("ref", 0) < FIRST_ID]
                c["fields"][renderers_field] = kept + [{"ref": r} for r in builder.renderers]
    return prefab


def generate():
    texts = {}
    for name in PRIMITIVES:
        # The cube mesh is the map generator's (same file, one form).
        if name != "Cube":
            texts[os.path.join("meshes", name + ".mesh.json")] = ('{"primitive": "%s"}\n' % name)
    for name, colour in COLOURS.items():
        texts[os.path.join("materials", "operators", name + ".material.json")] = dump(
            {"name": name, "shader": "Lit", "colors": {"_BaseColor": colour}})

    for address, (side, template) in OPERATORS.items():
        prefab = load_prefab(address, texts)
        if is_placeholder(prefab):
            prefab = from_template(template, os.path.basename(address), texts)
        prefab = with_generated(prefab, third_person_body(prefab, side), "PlayerModelEntity", "renderers")
        texts[os.path.join("prefabs", address + ".prefab.json")] = dump(prefab)

    for address, side in SHOWCASES.items():
        prefab = with_generated(load_prefab(address, texts), showcase_body(side), "OperatorShowcaseEntity", "renderers")
        texts[os.path.join("prefabs", address + ".prefab.json")] = dump(prefab)

    for address, side in ARMS.items():
        prefab = load_prefab(address, texts)
        prefab = with_generated(prefab, first_person_arms(prefab, side))
        for o in prefab["objects"]:
            if o["id"] < FIRST_ID:
                o["layer"] = FIRST_PERSON_LAYER
        texts[os.path.join("prefabs", address + ".prefab.json")] = dump(prefab)

    new_tp = []
    for name, (shape, template, tp_template) in ITEMS.items():
        address = "items/" + name
        prefab = load_prefab(address, texts)
        if is_placeholder(prefab) and template:
            prefab = from_template("items/" + template, name, texts)
        prefab = with_generated(prefab, held_item(shape, FIRST_PERSON_LAYER))
        for o in prefab["objects"]:
            if o["id"] < FIRST_ID:
                o["layer"] = FIRST_PERSON_LAYER
        texts[os.path.join("prefabs", address + ".prefab.json")] = dump(prefab)
        tp_address = address + "_TP"
        if tp_template or os.path.exists(prefab_path(tp_address)):
            if os.path.exists(prefab_path(tp_address)):
                tp = load_prefab(tp_address, texts)
            else:
                tp = from_template("items/" + tp_template, name + "_TP", texts)
                new_tp.append(name)
            tp = with_generated(tp, held_item(shape, BODY_LAYER))
            texts[os.path.join("prefabs", tp_address + ".prefab.json")] = dump(tp)
            item_rel = os.path.join("items", name + ".json")
            with open(os.path.join(ASSETS, item_rel)) as f:
                item = json.load(f)
            if item["fields"].get("TpAddressablePath") != "prefabs/" + tp_address:
                fields = item["fields"]
                ordered = {}
                for k, v in fields.items():
                    ordered[k] = v
                    if k == "addressablePath":
                        ordered["TpAddressablePath"] = "prefabs/" + tp_address
                item["fields"] = ordered
            texts[item_rel] = dump(item)

    for name, (shape, layer) in WORLD_ITEMS.items():
        address = "items/" + name
        prefab = with_generated(load_prefab(address, texts), held_item(shape, layer))
        texts[os.path.join("prefabs", address + ".prefab.json")] = dump(prefab)

    animator_rel = os.path.join("animators", "OperatorBody.animator.json")
    with open(os.path.join(ASSETS, animator_rel)) as f:
        texts[animator_rel] = dump(body_animator(json.load(f)["parameters"]))

    with open(os.path.join(ASSETS, "manifest.json")) as f:
        texts["manifest.json"] = manifest(f.read(), texts)
    json.loads(texts["manifest.json"])
    return texts


def manifest(text, texts):
    """Adds an entry for every generated mesh, material and prefab that has none (after the
    entry of the AR04's prefab)."""
    anchor = '    "prefabs/items/AR04":'
    lines = text.split("\n")
    at = next(i for i, l in enumerate(lines) if l.startswith(anchor))
    added = []
    for rel in sorted(texts):
        if rel.startswith("meshes/"):
            address, kind = rel[: -len(".mesh.json")], "mesh"
        elif rel.startswith("materials/"):
            address, kind = rel[: -len(".material.json")], "material"
        elif rel.startswith("prefabs/"):
            address, kind = rel[: -len(".prefab.json")], "prefab"
        else:
            continue
        if '"' + address + '"' in text:
            continue
        added.append('    "%s": {"file": "%s", "type": "%s"},' % (address, rel, kind))
    return "\n".join(lines[:at] + added + lines[at:])


def main():
    check = "--check" in sys.argv[1:]
    texts = generate()
    return 1 if write_or_check(ASSETS, dict(sorted(texts.items())), check) else 0


if __name__ == "__main__":
    sys.exit(main())
