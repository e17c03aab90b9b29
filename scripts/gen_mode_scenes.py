#!/usr/bin/env python3
"""Writes the mode scene of every map and mode the servers play (assets/scenes/<Map>_<Mode>.scene.json),
with the selection screen in every one (and the spawn cameras in the round-based ones),
the intro cut scenes per side (assets/timelines/intro_*.timeline.json), the mode scene lists of
the every-map package (assets/levels/GlobalMapsPackage.json), the in-process server's per-map texts
"destructibles.json" and "<mode>/settings.json" (assets/maps/), the tutorial map's three texts (its
mode data with the props the tutorial server places), the pooled shot tracer
(assets/prefabs/match/ProjectileTracer.prefab.json) and their manifest entries. The
spawn points of "<mode>/gamemode.json" come from the map scenes (the gamemode_data_gen tool). The output is deterministic; run it
again after changing a setting below, and commit what it writes.

    scripts/gen_mode_scenes.py [--check]

--check writes nothing and fails when a file differs from what this script gives. Both fail when
a map scene's spawn point does not name its catalogue item as its identity."""
import json
import math
import os
import sys
from collections import OrderedDict

from gen_common import write_or_check
from gen_hud_assets import FULL, MIDDLE_CENTER, WHITE, end_screen_objects, hud_objects, obj, rect
from gen_mobile_hud import link_mobile_hud, mobile_hud_objects
from gen_timed_action_bars import timed_action_objects

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ASSETS = os.path.join(ROOT, "assets")

# The maps of the mode servers (kept equal to AuthoredMapModes() in match/gamemode_data_generator.cpp).
MAP_MODES = OrderedDict([
    ("Oasis", ["BombDefuse", "Practice", "SecureTheArea", "IntelGather"]),
    ("OasisBasement", ["FreeForAll", "Practice"]),
    ("Subway", ["FreeForAll", "BombDefuse", "Practice", "SecureTheArea", "IntelGather"]),
    ("Mansion", ["FreeForAll", "BombDefuse", "Practice", "SecureTheArea", "IntelGather"]),
    ("Training", ["Practice"]),
    ("TestYard", ["FreeForAll"]),
])

# The client mode component of each mode.
MODE_COMPONENT = {
    "FreeForAll": "FFAGamemode",
    "Practice": "TrainingGamemode",
    "BombDefuse": "BombDefuseGamemode",
    "SecureTheArea": "SecureTheAreaGamemode",
    "IntelGather": "IntelGatherGamemode",
}
ROUND_BASED = {"BombDefuse", "SecureTheArea", "IntelGather"}

# PlayerSide: None 0, Attacker 1, Defender 2.
DEFENDER = 2

# The intro cut scene of each side (seconds): the round-based sides and the free-for-all player.
TIMELINES = OrderedDict([
    ("Attacker", ("intro_attacker", "IntroAttacker", 4.0)),
    ("Defender", ("intro_defender", "IntroDefender", 4.0)),
    ("None", ("intro_neutral", "IntroNeutral", 3.0)),
])

# What each mode pools before the match starts (identity address -> count).
PRE_POOL = {
    "BombDefuse": OrderedDict([("items/bomb", 2), ("items/defuser", 1)]),
    "SecureTheArea": OrderedDict([("items/areaToCapture", 1)]),
    "IntelGather": OrderedDict([("items/laptopPlaceable", 1)]),
    "FreeForAll": OrderedDict(),
    "Practice": OrderedDict(),
}

FADE_CURVE = {"keys": [[0, 0, 0, 0], [0.5, 1, 0, 0]]}

# The surface materials with an impact effect (identities/match/Impact_<material>).
IMPACT_MATERIALS = ["CONCRETE", "MEAT", "WOOD"]

GAMEMODE_ID = 1
MODE_COMPONENT_ID = 100
BINDER_ID = 101
DIRECTOR_OBJECT_ID = 2
DIRECTOR_ID = 200
# The controllable registry lives with the match's scene: the local player's operator, the
# death camera and the scene camera switch through it.
REGISTRY_OBJECT_ID = 4
REGISTRY_ID = 400
# The shots' simulation: the local player's shots pass the operators' capsules (layer 10) and
# his own body model and hit boxes (layers 17 and 23).
SIMULATION_OBJECT_ID = 5
SIMULATION_ID = 500
ALL_LAYERS = 0xFFFFFFFF
SHOT_MASK = ALL_LAYERS & ~(1 << 10) & ~(1 << 17) & ~(1 << 23)
# A bot's shots pass the operators' movement capsules (layer 10) and may hit the local
# player's own body and hit boxes (17, 23).
AI_SHOT_MASK = ALL_LAYERS & ~(1 << 10)


# The maps whose mode installs an ambience table (indoor and outdoor loops).
AMBIENCE_MAPS = {"Subway", "TestYard"}


def timeline_asset(side):
    return "timelines/" + TIMELINES[side][0]


def mode_fields(map_name, mode):
    fields = OrderedDict()
    fields["menuScene"] = {"asset": "levels/Menu"}
    fields["preloadVoiceLine"] = "voicelines/generic"
    fields["afterMatchScene"] = {"asset": "levels/AfterMatch"}
    fields["mapName"] = map_name
    fields["playableDirector"] = {"ref": DIRECTOR_ID}
    fields["timelines"] = OrderedDict((side, {"asset": timeline_asset(side)}) for side in TIMELINES)
    fields["preloadPool"] = PRE_POOL[mode]
    fields["fadeInCurveForPlayerSpawn"] = FADE_CURVE
    fields["allowedSidesForFortifying"] = [DEFENDER] if mode in ROUND_BASED else []
    fields["hitSphereID"] = {"asset": "identities/match/HitSphere"}
    fields["projectileTracerID"] = {"asset": "identities/match/ProjectileTracer"}
    fields["muzzleFlashID"] = {"asset": "identities/match/MuzzleFlash"}
    fields["bulletHoleIdentity"] = {"asset": "identities/match/BulletHole"}
    fields["tempShotgunImpact"] = {"asset": "identities/match/ShotgunImpact"}
    fields["bulletImpactID"] = OrderedDict(
        (material, {"asset": "identities/match/Impact_" + material}) for material in IMPACT_MATERIALS)
    if map_name in AMBIENCE_MAPS:
        # EnvironmentSFXType: Indoor 0, Outdoor 1.
        fields["environmentAmbience"] = OrderedDict([("0", {"eventPath": "event:/Ambience/Indoor"}),
                                                     ("1", {"eventPath": "event:/Ambience/Outdoor"})])
    fields["endMatchMusic"] = {"eventPath": "event:/Music/EndMatch"}
    fields["endPreparationSFX"] = {"eventPath": "event:/GamePhase/EndPreparation"}
    if mode in ROUND_BASED:
        fields["roundEndingTension"] = {"eventPath": "event:/GamePhase/RoundEndingTension"}
        fields["swapToSpectatingTime"] = 3
        fields["timeBeforeFadeIn"] = 3
        fields["fadeInCurve"] = FADE_CURVE
    if mode == "BombDefuse":
        fields["timeToDefuseDefuser"] = 5
        fields["timeToPlantDefuser"] = 4
    return fields


# The practice scenes with a row of range targets: (map, mode) -> the row's centre and count.
RANGE_TARGETS = {("Subway", "Practice"): ([0, 1.0, -20], 5)}
RANGE_TARGETS_OBJECT_ID = 3
RANGE_TARGET_FIRST_ID = 10
RANGE_TARGET_COMPONENT_ID = 300
RANGE_TARGET_SPACING = 4
RANGE_TARGET_VISUAL_ID = 350


def range_targets(centre, count):
    """A parent object and a row of range targets (box colliders that bounce and float the damage)."""
    objects = [{"id": RANGE_TARGETS_OBJECT_ID, "name": "RangeTargets"}]
    for i in range(count):
        x = centre[0] + (i - (count - 1) / 2.0) * RANGE_TARGET_SPACING
        fields = OrderedDict([("hitImpulseOffset", [-60, 0, 0]),
                              ("hitmarkerEvent", {"eventPath": "event:/ImpactSounds/HitElectronic"}),
                              ("floaterID", {"asset": "identities/match/HitDamageText"}),
                              ("hitImpulseStrength", 90)])
        objects.append({"id": RANGE_TARGET_FIRST_ID + i, "name": "RangeTarget%02d" % (i + 1),
                        "parent": RANGE_TARGETS_OBJECT_ID, "position": [x, centre[1], centre[2]],
                        "scale": [1, 2, 0.2],
                        "components": [{"type": "BoxCollider", "id": RANGE_TARGET_COMPONENT_ID + 2 * i},
                                       {"type": "BasicTargetHitable", "id": RANGE_TARGET_COMPONENT_ID + 2 * i + 1,
                                        "fields": fields},
                                       # Drawn as what it is (the materials of scripts/gen_map_visuals.py).
                                       {"type": "MeshFilter", "id": RANGE_TARGET_VISUAL_ID + 2 * i,
                                        "fields": {"mesh": {"asset": "meshes/Cube"}}},
                                       {"type": "MeshRenderer", "id": RANGE_TARGET_VISUAL_ID + 2 * i + 1,
                                        "fields": {"materials": [{"asset": "materials/surfaces/Target"}]}}]})
    return objects


# The pre-round selection of the round-based modes: the selection screen (its canvas, the
# parent its stages are placed under and the header that names the open stage), the place of
# the operator preview, and the two spawn cameras the mode's spawn stage uses: the selection
# camera, which moves to the chosen spawn area's camera, and the top-view camera of the map
# picture, off until the spawn stage opens. The cameras look from where the map scene's
# cameras of the same names look.
SPAWN_CAMERAS_OBJECT_ID = 20
SELECTION_CAM_OBJECT_ID = 21
SELECTION_CAM_ID = 2100
TOP_CAM_OBJECT_ID = 22
TOP_CAM_ID = 2200
SHOWCASE_OBJECT_ID = 23
# The preview stands this far (m) in front of the selection camera, on its line of sight.
SHOWCASE_DISTANCE = 4
SELECTION_UI_OBJECT_ID = 30
SELECTION_CANVAS_ID = 3000
SELECTION_UI_ID = 3001
STAGE_PARENT_OBJECT_ID = 31
HEADER_OBJECT_ID = 32
HEADER_TEXT_ID = 3200
SCREEN_SPACE_OVERLAY = 0


def map_camera(map_name, name):
    """The position, rotation and camera settings of the map scene's camera of that name."""
    path = os.path.join(ASSETS, "scenes", map_name + ".scene.json")
    with open(path) as f:
        scene = json.load(f, object_pairs_hook=OrderedDict)
    for obj in scene.get("objects", []):
        if obj.get("name") != name:
            continue
        for component in obj.get("components", []):
            if component.get("type") == "Camera":
                return (obj.get("position", [0, 0, 0]), obj.get("rotation", [0, 0, 0]),
                        component.get("fields", OrderedDict()))
    raise SystemExit("assets/scenes/%s.scene.json: no camera named %s for the mode scenes' spawn cameras"
                     % (map_name, name))


def showcase_position(position, rotation):
    """The point SHOWCASE_DISTANCE in front of a camera at position with Euler rotation (degrees,
    applied z, x, y as the engine does), at the camera's height less 1.5 m (the preview's feet)."""
    pitch, yaw = math.radians(rotation[0]), math.radians(rotation[1])
    forward = [math.cos(pitch) * math.sin(yaw), -math.sin(pitch), math.cos(pitch) * math.cos(yaw)]
    flat = math.hypot(forward[0], forward[2]) or 1.0
    return [round(position[0] + forward[0] / flat * SHOWCASE_DISTANCE, 3), round(position[1] - 1.5, 3),
            round(position[2] + forward[2] / flat * SHOWCASE_DISTANCE, 3)]


def selection_screen(map_name):
    cam_position, cam_rotation, cam_fields = map_camera(map_name, "spawnPointSelectionCam")
    top_position, top_rotation, top_fields = map_camera(map_name, "spawnPointTOPRenderCam")
    return [
        {"id": SPAWN_CAMERAS_OBJECT_ID, "name": "SpawnCameras"},
        {"id": SELECTION_CAM_OBJECT_ID, "name": "spawnPointSelectionCam", "parent": SPAWN_CAMERAS_OBJECT_ID,
         "position": cam_position, "rotation": cam_rotation,
         "components": [{"type": "Camera", "id": SELECTION_CAM_ID, "fields": cam_fields}]},
        {"id": TOP_CAM_OBJECT_ID, "name": "spawnPointTOPRenderCam", "parent": SPAWN_CAMERAS_OBJECT_ID,
         "active": False, "position": top_position, "rotation": top_rotation,
         "components": [{"type": "Camera", "id": TOP_CAM_ID, "fields": top_fields}]},
        {"id": SHOWCASE_OBJECT_ID, "name": "OperatorShowcasePosition",
         "position": showcase_position(cam_position, cam_rotation), "rotation": [0, 180 + cam_rotation[1], 0]},
    ] + selection_canvas()


# The selection screen itself: its canvas, the parent its stages are placed under and the
# header that names the open stage. The modes without rounds open it for every loadout pick
# (before each spawn), without spawn cameras or operator preview place.
def selection_canvas():
    header = {"type": "Text", "id": HEADER_TEXT_ID,
              "fields": OrderedDict([("text", ""), ("fontSize", 44), ("fontStyle", 1), ("alignment", MIDDLE_CENTER),
                                     ("color", WHITE), ("raycastTarget", False)])}
    return [
        {"id": SELECTION_UI_OBJECT_ID, "name": "SelectionUI",
         "components": [{"type": "Canvas", "id": SELECTION_CANVAS_ID,
                         "fields": {"renderMode": SCREEN_SPACE_OVERLAY, "sortingOrder": 10}},
                        {"type": "SelectionUIManager", "id": SELECTION_UI_ID,
                         "fields": {"stageParent": {"ref": STAGE_PARENT_OBJECT_ID},
                                    "headerText": {"ref": HEADER_TEXT_ID}}}]},
        # The stages fill the screen; the header names the open one at the top.
        obj(STAGE_PARENT_OBJECT_ID, "Stages", SELECTION_UI_OBJECT_ID, FULL),
        obj(HEADER_OBJECT_ID, "StageHeader", SELECTION_UI_OBJECT_ID, rect((0.5, 1), (0, -48), (900, 60), pivot=(0.5, 1)),
            [header]),
    ]


# The local player's shot tracer, copied into each slot of the tracer ring: a pale streak that
# narrows toward its far end and hides itself a moment after each shot.
TRACER_OBJECT_ID = 6
TRACER_ID = 501
TRACER_SECONDS = 0.06


def tracer_template(object_id, parent_id, component_id):
    return OrderedDict([
        ("id", object_id), ("name", "TracerTemplate"), ("parent", parent_id), ("active", False),
        ("components", [
            OrderedDict([("type", "LineRenderer"), ("id", component_id),
                         ("fields", OrderedDict([("startWidth", 0.07), ("endWidth", 0.02),
                                                 ("startColor", [1, 0.93, 0.7, 0.8]),
                                                 ("endColor", [1, 0.93, 0.7, 0.1])]))]),
            OrderedDict([("type", "DisableObjectOnTimer"), ("id", component_id + 1),
                         ("fields", OrderedDict([("playOnEnable", True), ("time", TRACER_SECONDS)]))]),
        ])])


# The pooled tracer of every shot the mode shows from a hit message (a bot's, another player's):
# the same streak, on a pooled entity that the same timer returns to the pool.
def projectile_tracer_prefab():
    streak = tracer_template(1, None, 100)
    del streak["parent"], streak["active"]
    streak["name"] = "ProjectileTracer"
    streak["components"].insert(0, OrderedDict([("type", "Entity"), ("fields", OrderedDict([("_allowPooling", True)]))]))
    return OrderedDict([("objects", [streak])])


def mode_scene(map_name, mode):
    components = [{"type": MODE_COMPONENT[mode], "id": MODE_COMPONENT_ID, "fields": mode_fields(map_name, mode)}]
    if mode in ROUND_BASED:
        components.append({"type": "FortificationPopupBinder", "id": BINDER_ID})
    objects = [
        {"id": GAMEMODE_ID, "name": "Gamemode", "components": components},
        {"id": DIRECTOR_OBJECT_ID, "name": "CutsceneDirector", "parent": GAMEMODE_ID,
         "components": [{"type": "TimelineDirector", "id": DIRECTOR_ID, "fields": {"playOnAwake": False}}]},
        {"id": REGISTRY_OBJECT_ID, "name": "ControllerHandler",
         "components": [{"type": "ControllerHandler", "id": REGISTRY_ID}]},
        {"id": SIMULATION_OBJECT_ID, "name": "SimulationHandler",
         "components": [{"type": "SimulationHandler", "id": SIMULATION_ID,
                         "fields": {"bulletCollisionMask": SHOT_MASK,
                                    "aibulletCollisionMask": AI_SHOT_MASK,
                                    "clientSideTracerTemplate": {"ref": TRACER_OBJECT_ID}}}]},
        tracer_template(TRACER_OBJECT_ID, SIMULATION_OBJECT_ID, TRACER_ID),
    ]
    if (map_name, mode) in RANGE_TARGETS:
        objects += range_targets(*RANGE_TARGETS[(map_name, mode)])
    if mode in ROUND_BASED:
        fields = components[0]["fields"]
        fields["spawnPointSelectionCam"] = {"ref": SELECTION_CAM_ID}
        fields["spawnPointTOPRenderCam"] = {"ref": TOP_CAM_ID}
        fields["operatorShowcasePosTrans"] = {"ref": SHOWCASE_OBJECT_ID}
        objects += selection_screen(map_name)
    else:
        objects += selection_canvas()
    # The match HUD and the end-screen stage (scripts/gen_hud_assets.py).
    objects += hud_objects()
    # Its timed-action bars (scripts/gen_timed_action_bars.py).
    objects += timed_action_objects(700)
    objects += end_screen_objects(mode in ("FreeForAll", "Practice"))
    # The phone HUD beside it (scripts/gen_mobile_hud.py).
    objects += mobile_hud_objects()
    return {"objects": link_mobile_hud(objects)}


def scene_name(map_name, mode):
    return map_name + "_" + mode


def timeline(name, seconds):
    # An activation track whose one clip spans the cut scene: the asset's duration is its end.
    return {"name": name, "tracks": [{"type": "Activation", "name": "Intro", "postPlayback": "inactive",
                                       "clips": [{"start": 0, "duration": seconds}]}]}


def package(existing):
    maps = existing.get("maps", {})
    for map_name, modes in MAP_MODES.items():
        entry = maps.setdefault(map_name, OrderedDict([("mapScenes", [{"sceneName": map_name}])]))
        scenes = entry.setdefault("gamemodeScenes", OrderedDict())
        for mode in modes:
            scenes.setdefault(mode, OrderedDict())["gamemodeScenes"] = [{"sceneName": scene_name(map_name, mode)}]
    existing["maps"] = maps
    return existing


def vec(x, y, z):
    return OrderedDict([("x", x), ("y", y), ("z", z)])


# The in-process server's texts of each map: its destructible surfaces and fortification places
# (see destructibles() below) and each mode's settings (the records' defaults, Match settings included).
DESTRUCTIBLES = OrderedDict([("destructibleObjects", []), ("fortificationSpawns", [])])


# ---- the breach: walls that break and the places defenders reinforce or barricade
# Fortifications: WINDOWBARRICADE 0, WALLBARRICADE 1, DOORBARRICADE 2, HATCHBARRICADE 3.
WALLBARRICADE = 1
DOORBARRICADE = 2


def breach_wall(position, yaw):
    """The authored test wall (4 x 3 m, 16 x 12 cells a face) standing unscaled at the place."""
    w, h = 16, 12
    return OrderedDict([("objectID", "TestWall"), ("position", vec(*position)), ("rotation", vec(0, yaw, 0)),
                        ("scale", vec(1, 1, 1)), ("boundScaleX", 4.0), ("boundScaleY", 3.0),
                        ("internalScaleX", w), ("internalScaleY", h), ("totalShards", 2 * w * h),
                        ("subRegionScaleX", 0), ("subRegionScaleY", 0)])


def breach_zone(kind, position, yaw):
    """A fortification place, unbuilt at the start: the reinforced wall (its cut mesh of 4 x 4 grid
    points has 2 * 3 * 3 cells) or the barricaded door (its mesh of 6 x 11 cells a face)."""
    if kind == WALLBARRICADE:
        item, bx, by, x, y, shards = "WallBarricadeZone", 2.0, 2.5, 4, 4, 2 * 3 * 3
    else:
        item, bx, by, x, y, shards = "DoorBarricadeZone", 1.2, 2.2, 6, 11, 2 * 6 * 11
    return OrderedDict([("fortificationID", item), ("fortifications", kind), ("enableOnStartup", False),
                        ("position", vec(*position)), ("rotation", vec(0, yaw, 0)), ("scale", vec(1, 1, 1)),
                        ("boundScaleX", bx), ("boundScaleY", by), ("internalScaleX", x), ("internalScaleY", y),
                        ("totalShards", shards)])


# Subway: the two breach walls fill the holes the map scene leaves in the building's south wall
# (the attackers come from the south), in front of the west and the east defenders' rooms; the
# east one has a reinforcement place on its inner face, and the north door of the central room
# a barricade place (each place faces the defenders inside, who build it). The test yard: one wall standing free beside the course.
BREACH_WALLS = {
    "Subway": [breach_wall((-8.4, 1.5, -6), 0), breach_wall((8.4, 1.5, -6), 0)],
    "TestYard": [breach_wall((-15, 1.5, 8), 0)],
}
BREACH_ZONES = {
    "Subway": [breach_zone(WALLBARRICADE, (8.4, 1.25, -5.75), 0), breach_zone(DOORBARRICADE, (0, 1.1, 5.8), 180)],
}


# The bots' routes into Subway's building: the defenders' barricade stands built from the start in
# the south door, on the way from the attackers' south spawn to the middle site; the north door and
# the windows stay open. The bot directory gives every door zone its Door link at run time (the
# zone is also loaded where the bots' types are not registered).
def bot_route_fortifications(map_name):
    if map_name != "Subway":
        return []
    door = breach_zone(DOORBARRICADE, (0, 1.1, -6), 0)
    door["enableOnStartup"] = True
    return [door]


def destructibles(map_name):
    """A map's "destructibles.json": the breach walls and places and the bots' barricade above."""
    return OrderedDict([("destructibleObjects", list(BREACH_WALLS.get(map_name, []))),
                        ("fortificationSpawns", list(BREACH_ZONES.get(map_name, [])) + bot_route_fortifications(map_name))])

# ---- the bomb sites: every defender area of a map guards two sites, the area's own place and
# the one named here (a place relative to the area, in another part of the building). The map
# scene's objective places of the area are written from this table (its first objective place
# kept and moved there, the others removed), so the bombs of a round stand apart, as two sites.
BOMB_SITES = {
    "Subway": OrderedDict([("DefenderSpawnWestRoom", (6.0, 0.5, 3.5)), ("DefenderSpawnCentralRoom", (6.0, 0.5, 3.5)),
                           ("DefenderSpawnEastRoom", (-6.0, 0.5, 3.5))]),
}


def map_scene_with_sites(map_name):
    """The map scene with each listed defender area's one objective place (None: no table)."""
    sites = BOMB_SITES.get(map_name)
    if not sites:
        return None
    path = os.path.join(ASSETS, "scenes", map_name + ".scene.json")
    with open(path) as f:
        scene = json.load(f, object_pairs_hook=OrderedDict)
    dropped = set()
    by_id = OrderedDict((obj["id"], obj) for obj in scene.get("objects", []))
    for obj in scene.get("objects", []):
        if obj.get("name") not in sites:
            continue
        logic = next((c for c in obj.get("components", []) if c.get("type") == "CQBDefenderSpawnPointLogic"), None)
        places = logic.get("fields", {}).get("childSpawnsForObjective", []) if logic else []
        if not places or places[0].get("ref") not in by_id:
            raise SystemExit("assets/scenes/%s.scene.json: %s has no objective place to move"
                             % (map_name, obj.get("name")))
        kept = by_id[places[0]["ref"]]
        kept["position"] = list(sites[obj["name"]])
        dropped.update(p.get("ref") for p in places[1:])
        logic["fields"]["childSpawnsForObjective"] = [places[0]]
    scene["objects"] = [obj for obj in scene.get("objects", []) if obj["id"] not in dropped]
    return scene


MATCH_SETTINGS = OrderedDict([("maxPlayers", 10), ("minPlayers", 1), ("isFriendlyFire", False), ("useBots", True),
                              ("respawnTime", 5.0), ("notAllowedOperators", []), ("matchCustomProperties", {})])


# Maps whose settings differ from the defaults: the small yard of the whole-client test plays
# without bots (the player alone on its course) and a shorter game stage.
MAP_SETTINGS = {"TestYard": OrderedDict([("useBots", False), ("gamephaseTime", 90)])}


def settings(map_name, mode):
    own = MAP_SETTINGS.get(map_name, {})
    match = OrderedDict((k, own.get(k, v)) for k, v in MATCH_SETTINGS.items())
    out = OrderedDict([("gamemodeMatchSettings", match), ("timeToInitializeMatch", 10),
                       ("waitForPlayersTimeToLoadInScene", 60), ("gamephaseTime", own.get("gamephaseTime", 300))])
    if mode in ROUND_BASED:
        out.update([("timeForPreparation", 60), ("selectionPhaseTime", 60), ("cinematicsTime", 8),
                    ("roundEndTime", 10), ("maxRounds", 3)])
    if mode == "BombDefuse":
        out["defuseDefuserPhaseTime"] = 60
    return out


# The tutorial map: one mode, played on the in-process server only. Its scene and its entry in
# the every-map package are authored by hand (assets/scenes/Tutorial.scene.json); only the
# server's texts are written here. The client mode spawns the player and the bots itself.
TUTORIAL_MAP = "Tutorial"
TUTORIAL_MODE = "Tutorial"
TUTORIAL_SETTINGS = OrderedDict([
    ("gamemodeMatchSettings", OrderedDict([("maxPlayers", 4), ("minPlayers", 1), ("isFriendlyFire", False),
                                           ("useBots", False), ("respawnTime", 4.0), ("notAllowedOperators", []),
                                           ("matchCustomProperties", {})])),
    ("timeToInitializeMatch", 0), ("waitForPlayersTimeToLoadInScene", 60), ("gamephaseTime", 0)])


# The props the tutorial server sends with the map objects: the objective the player plants the
# defuser on in the breach room, and an ammunition box beside the start.
TUTORIAL_PROPS = [
    ("bomb", vec(12, 0, 18), vec(0, 0, 0)),
    ("ammobox", vec(2, 0, 3), vec(0, 90, 0)),
]


def tutorial_mode_data():
    return OrderedDict([
        ("spawnProtectionTime", 0),
        ("cameraSpawnPositions", []),
        ("map", TUTORIAL_MAP),
        ("botsToKill", 3),
        ("objectsToSpawnIn", [OrderedDict([("itemID", item), ("position", pos), ("rotation", rot)])
                              for item, pos, rot in TUTORIAL_PROPS]),
        ("spawnPoints", []),
    ])


MAPS_ADDRESS = "Assets/QuelmarkFramework/GameData/Maps/"


def manifest_line(rel):
    return '    "%s%s": {"file": "maps/%s", "type": "text"},\n' % (MAPS_ADDRESS, rel, rel)


def manifest(text):
    """The manifest with an entry for every per-map text (added after the map's last one, or after
    the last map text for a map that has none yet)."""
    for map_name, modes in list(MAP_MODES.items()) + [(TUTORIAL_MAP, [TUTORIAL_MODE])]:
        wanted = [map_name + "/destructibles.json"]
        for mode in modes:
            wanted += [map_name + "/" + mode + "/settings.json", map_name + "/" + mode + "/gamemode.json"]
        for rel in wanted:
            line = manifest_line(rel)
            if '"' + MAPS_ADDRESS + rel + '"' in text:
                continue
            anchor = text.rfind('"' + MAPS_ADDRESS + map_name + "/")
            if anchor < 0:
                anchor = text.rfind('"' + MAPS_ADDRESS)
            if anchor < 0:
                raise SystemExit("manifest: no entry of map " + map_name + " to add " + rel + " after")
            end = text.index("\n", anchor) + 1
            if not text[end - 2] == ",":  # the last entry of the list
                text = text[:end - 1] + ",\n" + text[end:]
                end += 1
                line = line.rstrip(",\n") + "\n"
            text = text[:end] + line + text[end:]
    return text


def outputs():
    out = OrderedDict()
    for map_name, modes in MAP_MODES.items():
        out["maps/" + map_name + "/destructibles.json"] = destructibles(map_name)
        for mode in modes:
            out["maps/" + map_name + "/" + mode + "/settings.json"] = settings(map_name, mode)
    for map_name in MAP_MODES:
        scene = map_scene_with_sites(map_name)
        if scene is not None:
            # Written as scripts/gen_map_visuals.py writes the map scenes.
            out["scenes/" + map_name + ".scene.json"] = json.dumps(scene, indent=1) + "\n"
    tutorial = "maps/" + TUTORIAL_MAP + "/"
    out[tutorial + "destructibles.json"] = DESTRUCTIBLES
    out[tutorial + TUTORIAL_MODE + "/settings.json"] = TUTORIAL_SETTINGS
    out[tutorial + TUTORIAL_MODE + "/gamemode.json"] = tutorial_mode_data()
    for map_name, modes in MAP_MODES.items():
        for mode in modes:
            out["scenes/" + scene_name(map_name, mode) + ".scene.json"] = mode_scene(map_name, mode)
    out["prefabs/match/ProjectileTracer.prefab.json"] = json.dumps(projectile_tracer_prefab(), indent=1) + "\n"
    for _, (file, name, seconds) in TIMELINES.items():
        out["timelines/" + file + ".timeline.json"] = timeline(name, seconds)
    with open(os.path.join(ASSETS, "levels", "GlobalMapsPackage.json")) as f:
        out["levels/GlobalMapsPackage.json"] = package(json.load(f, object_pairs_hook=OrderedDict))
    return out


# The catalogue item a map scene's spawn point must name as its identity: the server's spawn
# objects carry these item ids, and the client's pool hands out the scene's points only when
# their identities are the same items.
SPAWN_POINT_ITEMS = {
    "SpawnPointLogic": "items/spawnpoint",
    "CQBAttackerSpawnPointLogic": "items/spawnpointClassicAttacker",
    "CQBDefenderSpawnPointLogic": "items/spawnpointClassicDefender",
}


def spawn_point_faults():
    """One line for each spawn point of a map scene whose identity is not its catalogue item."""
    faults = []
    for map_name in MAP_MODES:
        path = os.path.join(ASSETS, "scenes", map_name + ".scene.json")
        with open(path) as f:
            scene = json.load(f)
        for obj in scene.get("objects", []):
            for component in obj.get("components", []):
                wanted = SPAWN_POINT_ITEMS.get(component.get("type"))
                if not wanted:
                    continue
                named = component.get("fields", {}).get("identityType", {}).get("asset")
                if named != wanted:
                    faults.append("assets/scenes/%s.scene.json: %s (%s) names identity %s, not %s"
                                  % (map_name, obj.get("name"), component["type"], named, wanted))
    return faults


def main():
    check = "--check" in sys.argv[1:]
    differs = 0
    for fault in spawn_point_faults():
        print("spawn point: " + fault)
        differs += 1
    texts = OrderedDict((rel, doc if isinstance(doc, str) else json.dumps(doc, indent=2) + "\n")
                        for rel, doc in outputs().items())
    with open(os.path.join(ASSETS, "manifest.json")) as f:
        texts["manifest.json"] = manifest(f.read())
    json.loads(texts["manifest.json"])
    differs += write_or_check(ASSETS, texts, check)
    return 1 if differs else 0


if __name__ == "__main__":
    sys.exit(main())
