#!/usr/bin/env python3
"""Makes the shipped maps visible: every collider of a map scene (assets/scenes/<Map>.scene.json,
and the hand-authored mode scene Tutorial_Tutorial) gets a unit-cube mesh renderer with a
material chosen by its surface (its surface tag, else what its name says it is: walls, floors,
roofs, doors, windows, obstacles, destructible walls), spawn rooms and objective rooms get
translucent side colours and floor plates, spawn points a marker, and each map a lighting rig
(a sun with shadows, the ambient colour and a sky gradient). It also writes the small tiling
surface textures (assets/textures/surfaces/*.png), their materials
(assets/materials/surfaces/*.material.json), the cube mesh (assets/meshes/Cube.mesh.json) and
their manifest entries. Everything it adds to a scene has an id from 9000 up and is replaced on
every run, so running it again gives the same files; commit what it writes.

The mode scenes that scripts/gen_mode_scenes.py writes get their renderers from that script
(it uses the same materials).

    scripts/gen_map_visuals.py [--check]

--check writes nothing and fails when a file differs from what this script gives, or when a
collider of a map or mode scene has no mesh renderer (triggers and kill boxes excepted)."""
import json
import os
import struct
import sys
import zlib
from collections import OrderedDict

from gen_common import write_or_check

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ASSETS = os.path.join(ROOT, "assets")

MAPS = ["Oasis", "OasisBasement", "Subway", "Mansion", "Training", "Tutorial", "TestYard",
        "MovementTestLevel", "TraversalTestLevel"]
# Mode scenes authored by hand (the others are gen_mode_scenes.py's).
AUTHORED_MODE_SCENES = ["Tutorial_Tutorial"]

FIRST_ID = 9000
COLLIDERS = {"BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider"}
# Colliders nobody sees: triggers, kill boxes and the volumes that only sense the player.
SENSOR_COMPONENTS = {"KillBox", "TutorialCheckpoint", "GrappleZones", "SimpleStepHeightTrigger", "GrapplePortal"}
SPAWN_ROOM_OWNERS = {"CQBAttackerSpawnPointLogic": "SpawnAttacker", "CQBDefenderSpawnPointLogic": "SpawnDefender"}

TEX = 32  # texture side in pixels


def hash01(*values):
    """A repeatable value in [0, 1) from integers (no random source: the output must not change)."""
    h = 2166136261
    for v in values:
        h = ((h ^ (v & 0xFFFFFFFF)) * 16777619) & 0xFFFFFFFF
        h ^= h >> 13
        h = (h * 0x5bd1e995) & 0xFFFFFFFF
        h ^= h >> 15
    return h / 4294967296.0


def noise(x, y, seed, cell):
    """Value noise tiling over the texture, cells of `cell` pixels."""
    n = TEX // cell
    gx, gy = x / cell, y / cell
    x0, y0 = int(gx), int(gy)
    fx, fy = gx - x0, gy - y0
    fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)

    def at(i, j):
        return hash01(seed, i % n, j % n)
    top = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx
    bottom = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx
    return top * (1 - fy) + bottom * fy


def clamp8(v):
    return max(0, min(255, int(round(v))))


def shade(base, k):
    return tuple(clamp8(c * k) for c in base)


def texel(kind, x, y):
    """One pixel (r, g, b) of a surface texture."""
    if kind == "Concrete":
        k = 0.86 + 0.14 * noise(x, y, 1, 8) + 0.08 * (hash01(2, x, y) - 0.5)
        return shade((150, 148, 144), k)
    if kind == "Plaster":
        k = 0.94 + 0.06 * noise(x, y, 3, 16) + 0.03 * (hash01(4, x, y) - 0.5)
        return shade((214, 206, 190), k)
    if kind == "Wood":
        plank = y // 8
        grain = 0.85 + 0.15 * noise(x, y * 4 % TEX, 5 + plank, 8)
        k = grain * (0.7 if y % 8 == 0 else 1.0) * (0.92 + 0.08 * hash01(6, plank))
        return shade((150, 102, 60), k)
    if kind == "Metal":
        seam = x % 16 == 0 or y % 16 == 0
        rivet = (x % 16 in (3, 13)) and (y % 16 in (3, 13))
        k = 0.9 + 0.1 * noise(x, y, 7, 16) + 0.04 * (hash01(8, x, y) - 0.5)
        k *= 0.72 if seam else 1.12 if rivet else 1.0
        return shade((118, 128, 138), k)
    if kind == "Tiles":
        grout = x % 16 == 0 or y % 16 == 0
        tile = (x // 16 + y // 16) % 2
        base = (196, 190, 176) if tile else (168, 160, 146)
        return (120, 116, 108) if grout else shade(base, 0.95 + 0.05 * hash01(9, x, y))
    if kind == "Grass":
        k = 0.9 + 0.08 * noise(x, y, 10, 8) + 0.14 * (hash01(11, x, y) - 0.5)
        return shade((86, 132, 60), k)
    if kind == "Sand":
        k = 0.93 + 0.05 * noise(x, y, 12, 16) + 0.08 * (hash01(13, x, y) - 0.5)
        return shade((212, 184, 130), k)
    raise ValueError(kind)


def png(pixels, width, height):
    """An 8-bit RGB PNG (no filter) of rows given top down."""
    raw = b"".join(b"\0" + bytes(c for p in pixels[y * width:(y + 1) * width] for c in p) for y in range(height))

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# Surface materials: (texture or None, colour, world tiling per metre, shader, render queue).
TEXTURED = ["Concrete", "Plaster", "Wood", "Metal", "Tiles", "Grass", "Sand"]
MATERIALS = OrderedDict([
    ("Concrete", ("Concrete", [1, 1, 1, 1], 0.5, "Lit", None)),
    ("ConcreteDark", ("Concrete", [0.62, 0.62, 0.66, 1], 0.5, "Lit", None)),
    ("Plaster", ("Plaster", [1, 1, 1, 1], 0.5, "Lit", None)),
    ("PlasterDestructible", ("Plaster", [1.0, 0.86, 0.72, 1], 1.0, "Lit", None)),
    ("Wood", ("Wood", [1, 1, 1, 1], 1.0, "Lit", None)),
    ("Metal", ("Metal", [1, 1, 1, 1], 0.5, "Lit", None)),
    ("Tiles", ("Tiles", [1, 1, 1, 1], 1.0, "Lit", None)),
    ("Grass", ("Grass", [1, 1, 1, 1], 0.25, "Lit", None)),
    ("Sand", ("Sand", [1, 1, 1, 1], 0.25, "Lit", None)),
    ("Glass", (None, [0.62, 0.8, 0.9, 0.35], 0, "Transparent", 3000)),
    ("SpawnAttacker", (None, [0.95, 0.45, 0.12, 0.22], 0, "Transparent", 3000)),
    ("SpawnDefender", (None, [0.15, 0.45, 0.95, 0.22], 0, "Transparent", 3000)),
    ("ObjectiveArea", ("Tiles", [1.0, 0.82, 0.1, 1], 1.0, "Lit", None)),
    ("SpawnMarker", (None, [0.2, 0.9, 0.35, 1], 0, "Unlit", None)),
    ("Target", ("Metal", [0.95, 0.35, 0.25, 1], 1.0, "Lit", None)),
])

# The surface tags impacts and footsteps read, and the material each one draws.
TAG_MATERIAL = {"CONCRETE": "Concrete", "METAL": "Metal", "WOOD": "Wood", "TILE": "Tiles", "BROKENTILE": "Tiles",
                "SAND": "Sand", "DIRT": "Grass", "Breakable": "PlasterDestructible"}

# The ground of each map outdoors.
GROUND = {"Oasis": "Sand", "OasisBasement": "Concrete", "Subway": "ConcreteDark", "Mansion": "Grass",
          "Training": "Grass", "Tutorial": "Sand", "TestYard": "Concrete", "MovementTestLevel": "Grass",
          "TraversalTestLevel": "Grass"}

# Each map's light: sun rotation (Euler degrees), colour, intensity, ambient, sky top, horizon, ground.
LIGHTING = {
    "Oasis": ([48, -60, 0], [1.0, 0.93, 0.8], 1.05, [0.46, 0.44, 0.42], [0.22, 0.46, 0.85], [0.9, 0.84, 0.72], [0.5, 0.42, 0.3]),
    "OasisBasement": ([60, -60, 0], [0.95, 0.93, 0.88], 0.9, [0.44, 0.44, 0.46], [0.3, 0.38, 0.5], [0.7, 0.72, 0.74], [0.3, 0.3, 0.3]),
    "Subway": ([55, -60, 0], [0.9, 0.92, 1.0], 0.85, [0.4, 0.42, 0.46], [0.16, 0.2, 0.32], [0.55, 0.6, 0.68], [0.22, 0.22, 0.24]),
    "Mansion": ([35, -60, 0], [1.0, 0.82, 0.62], 1.0, [0.44, 0.42, 0.46], [0.2, 0.28, 0.55], [0.95, 0.72, 0.55], [0.28, 0.3, 0.22]),
    "Training": ([50, -60, 0], [1.0, 0.97, 0.9], 1.0, [0.44, 0.46, 0.48], [0.25, 0.5, 0.9], [0.78, 0.86, 0.94], [0.3, 0.34, 0.25]),
    "Tutorial": ([45, -20, 0], [1.0, 0.95, 0.85], 1.0, [0.46, 0.46, 0.48], [0.26, 0.5, 0.88], [0.86, 0.86, 0.84], [0.45, 0.4, 0.32]),
    "TestYard": ([50, 25, 0], [1.0, 0.96, 0.9], 1.0, [0.44, 0.45, 0.48], [0.28, 0.48, 0.82], [0.8, 0.85, 0.9], [0.32, 0.32, 0.3]),
    "MovementTestLevel": ([50, 25, 0], [1.0, 0.96, 0.9], 1.0, [0.44, 0.45, 0.48], [0.28, 0.48, 0.82], [0.8, 0.85, 0.9], [0.32, 0.32, 0.3]),
    "TraversalTestLevel": ([50, 25, 0], [1.0, 0.96, 0.9], 1.0, [0.44, 0.45, 0.48], [0.28, 0.48, 0.82], [0.8, 0.85, 0.9], [0.32, 0.32, 0.3]),
}
LIGHTING["Tutorial_Tutorial"] = None

MESH = "meshes/Cube"


def material_address(name):
    return "materials/surfaces/" + name


def material_doc(name):
    texture, colour, tiling, shader, queue = MATERIALS[name]
    doc = OrderedDict([("name", name), ("shader", shader)])
    if queue:
        doc["renderQueue"] = queue
    doc["colors"] = {"_Color": colour}
    if tiling:
        doc["floats"] = {"_WorldTiling": tiling}
    if texture:
        doc["textures"] = {"_MainTex": {"asset": "textures/surfaces/" + texture}}
    return doc


def surface_of(map_name, obj, parent_name):
    """The material a collider's object draws with."""
    tag = obj.get("tag")
    if tag in TAG_MATERIAL:
        return TAG_MATERIAL[tag]
    name = obj.get("name", "")
    if obj.get("layer") == 16:
        return "PlasterDestructible"
    if "Window" in name and "Wall" not in name:
        return "Glass"
    if "Door" in name and "Wall" not in name:
        return "Wood"
    if "Target" in name:
        return "Target"
    if "Roof" in name:
        return "Metal"
    if name == "Floor":
        return GROUND[map_name]
    if "Floor" in name:
        return "Tiles"
    if "Vault" in name or "Low" in name or "Obstacle" in name or "AreaWall" in name:
        return "Wood"
    if "Ledge" in name or "Step" in name or "Stair" in name or "Slab" in name:
        return "Concrete"
    if name.startswith("Wall") and parent_name in ("Environment", "Level"):
        return "Concrete"
    if "Wall" in name:
        return "Plaster"
    return "Concrete"


class Ids:
    def __init__(self):
        self.next = FIRST_ID

    def take(self):
        self.next += 1
        return self.next - 1


def strip_generated(scene):
    """The scene without what an earlier run added (ids from FIRST_ID up)."""
    objects = []
    for obj in scene["objects"]:
        if obj["id"] >= FIRST_ID:
            continue
        comps = [c for c in obj.get("components", []) if c.get("id", 0) < FIRST_ID]
        for c in comps:
            if c["type"] == "MeshRenderer" and "fields" in c:
                for key in ("materials", "shadowCastingMode"):
                    c["fields"].pop(key, None)
                if not c["fields"]:
                    del c["fields"]
        if "components" in obj:
            obj["components"] = comps
        objects.append(obj)
    scene["objects"] = objects
    return scene


def is_sensor(obj):
    for c in obj.get("components", []):
        if c["type"] in SENSOR_COMPONENTS:
            return True
        if c["type"] in COLLIDERS and c.get("fields", {}).get("isTrigger"):
            return True
    return False


def has_collider(obj):
    return any(c["type"] in COLLIDERS for c in obj.get("components", []))


def renderer_fields(material, shadows=True):
    fields = OrderedDict([("materials", [{"asset": material_address(material)}])])
    if not shadows:
        fields["shadowCastingMode"] = 0
    return fields


def add_renderer(obj, material, ids, shadows=True):
    comps = obj.setdefault("components", [])
    existing = [c for c in comps if c["type"] == "MeshRenderer"]
    if not any(c["type"] == "MeshFilter" for c in comps):
        comps.append(OrderedDict([("type", "MeshFilter"), ("id", ids.take()), ("fields", {"mesh": {"asset": MESH}})]))
    if existing:
        fields = existing[0].setdefault("fields", OrderedDict())
        fields.update(renderer_fields(material, shadows))
    else:
        comps.append(OrderedDict([("type", "MeshRenderer"), ("id", ids.take()), ("fields", renderer_fields(material, shadows))]))


def flat_marker(name, parent, position, size, material, ids):
    placed = [("parent", parent)] if parent is not None else []
    return OrderedDict([("id", ids.take()), ("name", name)] + placed + [("position", position),
                        ("scale", [size[0], 0.02, size[1]]),
                        ("components", [OrderedDict([("type", "MeshFilter"), ("id", ids.take()),
                                                     ("fields", {"mesh": {"asset": MESH}})]),
                                        OrderedDict([("type", "MeshRenderer"), ("id", ids.take()),
                                                     ("fields", renderer_fields(material, False))])])])


def visual_scene(map_name, scene):
    scene = strip_generated(scene)
    ids = Ids()
    by_id = {o["id"]: o for o in scene["objects"]}
    extra = []
    for obj in scene["objects"]:
        parent = by_id.get(obj.get("parent"), {})
        owner_types = [c["type"] for c in parent.get("components", [])]
        if has_collider(obj) and not is_sensor(obj):
            side = next((SPAWN_ROOM_OWNERS[t] for t in owner_types if t in SPAWN_ROOM_OWNERS), None)
            if side and obj.get("name") == "TriggerBox":
                add_renderer(obj, side, ids, shadows=False)
            else:
                add_renderer(obj, surface_of(map_name, obj, parent.get("name", "")), ids)
        types = [c["type"] for c in obj.get("components", [])]
        if "SpawnPointLogic" in types:
            extra.append(flat_marker("SpawnMarker", obj["id"], [0, 0.02, 0], [0.8, 0.8], "SpawnMarker", ids))
        if "CQBDefenderSpawnPointLogic" in types:
            # The rooms the defenders hold are the objective rooms.
            extra.append(flat_marker("ObjectiveArea", obj["id"], [0, 0.01, 0], [5.0, 5.0], "ObjectiveArea", ids))
    floors = [o for o in scene["objects"] if o.get("name", "").startswith("Floor") and o.get("scale")
              and by_id.get(o.get("parent"), {}).get("parent") is None]
    if floors:
        # The ground beyond the map's walls, out to the horizon (drawn only: nothing stands on it).
        lo_x = min(o["position"][0] - o["scale"][0] / 2 for o in floors)
        hi_x = max(o["position"][0] + o["scale"][0] / 2 for o in floors)
        lo_z = min(o["position"][2] - o["scale"][2] / 2 for o in floors)
        hi_z = max(o["position"][2] + o["scale"][2] / 2 for o in floors)
        side = 6 * max(hi_x - lo_x, hi_z - lo_z)
        extra.append(flat_marker("Terrain", None, [(lo_x + hi_x) / 2, -0.03, (lo_z + hi_z) / 2], [side, side],
                                 GROUND[map_name], ids))
    lighting = LIGHTING.get(map_name)
    if lighting:
        rotation, colour, intensity, ambient, top, horizon, ground = lighting
        rig = ids.take()
        sun, sun_light, env = ids.take(), ids.take(), ids.take()
        extra.append(OrderedDict([("id", rig), ("name", "Lighting")]))
        extra.append(OrderedDict([("id", sun), ("name", "Sun"), ("parent", rig), ("rotation", rotation),
                                  ("components", [OrderedDict([("type", "Light"), ("id", sun_light), ("fields", OrderedDict([
                                      ("type", 1), ("color", colour + [1]), ("intensity", intensity), ("shadows", 2)]))])])]))
        extra.append(OrderedDict([("id", ids.take()), ("name", "Environment Lighting"), ("parent", rig),
                                  ("components", [OrderedDict([("type", "EnvironmentLighting"), ("id", env), ("fields", OrderedDict([
                                      ("ambientLight", ambient + [1]), ("skyTop", top + [1]), ("skyHorizon", horizon + [1]),
                                      ("skyGround", ground + [1]), ("sun", {"ref": sun_light})]))])])]))
    scene["objects"].extend(extra)
    return scene


def uncovered_colliders(scene):
    """Names of the scene's colliders that nobody sees drawn."""
    out = []
    for obj in scene.get("objects", []):
        types = [c["type"] for c in obj.get("components", [])]
        if has_collider(obj) and not is_sensor(obj) and "MeshRenderer" not in types:
            out.append(obj.get("name", "?"))
        elif has_collider(obj) and not is_sensor(obj):
            renderer = next(c for c in obj["components"] if c["type"] == "MeshRenderer")
            if not renderer.get("fields", {}).get("materials"):
                out.append(obj.get("name", "?") + " (a renderer without a material)")
    return out


def manifest(text, entries):
    """The manifest with an entry for each of ours, added before its closing braces."""
    lines = text.rstrip("\n").split("\n")
    have = set()
    for line in lines:
        s = line.strip()
        if s.startswith('"'):
            have.add(s.split('"')[1])
    new = []
    for address, rel, kind in entries:
        if address not in have:
            new.append('    "%s": {"file": "%s", "type": "%s"},' % (address, rel, kind))
    if not new:
        return text
    # The last entry line gets a comma; ours go after it and the last of ours loses its comma.
    last = max(i for i, l in enumerate(lines) if l.strip().startswith('"'))
    if not lines[last].rstrip().endswith(","):
        lines[last] = lines[last].rstrip() + ","
    new[-1] = new[-1].rstrip(",")
    lines[last + 1:last + 1] = new
    return "\n".join(lines) + "\n"


def outputs():
    """Every file this script writes: path below assets -> bytes."""
    out = OrderedDict()
    entries = []
    for kind in TEXTURED:
        pixels = [texel(kind, x, y) for y in range(TEX) for x in range(TEX)]
        rel = "textures/surfaces/%s.png" % kind
        out[rel] = png(pixels, TEX, TEX)
        entries.append(("textures/surfaces/" + kind, rel, "texture"))
    for name in MATERIALS:
        rel = "materials/surfaces/%s.material.json" % name
        out[rel] = (json.dumps(material_doc(name), indent=2) + "\n").encode()
        entries.append((material_address(name), rel, "material"))
    out["meshes/Cube.mesh.json"] = b'{"primitive": "Cube"}\n'
    entries.append((MESH, "meshes/Cube.mesh.json", "mesh"))
    for map_name in MAPS + AUTHORED_MODE_SCENES:
        rel = "scenes/%s.scene.json" % map_name
        with open(os.path.join(ASSETS, rel)) as f:
            scene = json.load(f, object_pairs_hook=OrderedDict)
        out[rel] = (json.dumps(visual_scene(map_name, scene), indent=1) + "\n").encode()
    with open(os.path.join(ASSETS, "manifest.json")) as f:
        out["manifest.json"] = manifest(f.read(), entries).encode()
    json.loads(out["manifest.json"])
    return out


def mode_scenes():
    names = []
    for f in sorted(os.listdir(os.path.join(ASSETS, "scenes"))):
        base = f[:-len(".scene.json")] if f.endswith(".scene.json") else None
        if base and "_" in base and base.split("_")[0] in MAPS:
            names.append(base)
    return names


def main():
    check = "--check" in sys.argv[1:]
    texts = outputs()
    faults = write_or_check(ASSETS, texts, check)
    for name in MAPS + mode_scenes():
        rel = "scenes/%s.scene.json" % name
        data = texts.get(rel)
        scene = json.loads(data) if data else json.load(open(os.path.join(ASSETS, rel)))
        for obj in uncovered_colliders(scene):
            print("assets/%s: the collider of %s has no mesh renderer" % (rel, obj))
            faults += 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
