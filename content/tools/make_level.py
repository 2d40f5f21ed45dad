#!/usr/bin/env python3
"""Writes the level scene and the troop, helicopter and effect templates.

The camp, the rigs and the figures are laid out here in numbers, so that a change to a
soldier's joints or a goal point is made once and every template that shares it follows.
Run from anywhere:  python3 content/tools/make_level.py
It rewrites content/scenes/level.json, content/templates/*.json and content/clips/*.json from
the numbers below and the level table content/levels.json. The files are committed; the test
suite runs  make_level.py --check , which fails when a committed file is not what this writes.

Units are metres, angles degrees; x right, y up, z forward (left-handed). The camp centre is
the origin; the player's helicopter circles it at 16 m, 24 degrees above.
"""

import json
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.dirname(HERE)

# ---------------------------------------------------------------------------------------------
# small helpers


def r3(v):
    return [round(float(x), 4) for x in v]


def obj(name, pos=None, rot=None, scale=None, comps=None, children=None, tag=None, active=None):
    o = {"name": name}
    if tag is not None:
        o["tag"] = tag
    if active is not None:
        o["active"] = active
    if pos is not None:
        o["position"] = r3(pos)
    if rot is not None:
        o["rotation"] = r3(rot)
    if scale is not None:
        o["scale"] = r3(scale if isinstance(scale, (list, tuple)) else [scale] * 3)
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    return o


def mesh(shape, color, lit=True, **extra):
    c = {"type": "MeshRenderer", "mesh": shape, "color": r3(color) if len(color) == 4 else r3(list(color) + [1])}
    if not lit:
        c["lit"] = False
    c.update(extra)
    return c


def part(name, shape, color, pos, scale, rot=None, **extra):
    return obj(name, pos, rot, scale, [mesh(shape, color, **extra)])


def box_collider(size, center=(0, 0, 0)):
    return {"type": "BoxCollider", "size": r3(size), "center": r3(center)}


def ref(path, component=None):
    r = {"ref": path}
    if component:
        r["component"] = component
    return r


def look_euler(frm, to):
    """Euler angles (pitch, yaw, 0) of a camera at `frm` looking at `to`."""
    d = [to[i] - frm[i] for i in range(3)]
    yaw = math.degrees(math.atan2(d[0], d[2]))
    pitch = math.degrees(math.atan2(-d[1], math.hypot(d[0], d[2])))
    return [pitch, yaw, 0]


def dumps(data, indent=0, width=100):
    """JSON text with everything short on one line (vectors, keyframes, small components) and
    longer objects and lists spread one entry a line."""
    one = json.dumps(data)
    if len(one) + indent <= width or not isinstance(data, (dict, list)) or not data:
        return one
    pad = " " * (indent + 1)
    if isinstance(data, dict):
        items = [pad + json.dumps(k) + ": " + dumps(v, indent + 1, width) for k, v in data.items()]
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    items = [pad + dumps(v, indent + 1, width) for v in data]
    return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"


# What a run writes: path -> text (written, or compared with --check).
OUTPUT = {}


def write_json(path, data):
    OUTPUT[path] = dumps(data) + "\n"


# ---------------------------------------------------------------------------------------------
# the camp's named points (shared by the scene and the templates' outside references)

GROUND_Y = -0.05             # top of the ground slab, a little under the troops' feet
DEPOT_ROOF = 5.0             # the two-storey depot's roof, where post 3 stands
TOWER_DECK = 4.55            # the watchtower deck, top of the climbers' ladder
TOP_ENEMY_SPOT = (-3.352, -0.021, -2.119)   # where the spawner drops the top enemy

TENTS = {"Tent1": (-11.6, 7.8), "Tent2": (9.8, 11.0), "Tent3": (-10.8, -10.2)}
HQ_AT = (4.2, 2.2)
STAIRHEAD = (8.63, DEPOT_ROOF, -9.56)
ORIGINS = {                  # inside the tents, the HQ and the depot's stairhead: troops come out
    "Enemy_Origin_pt1": (TENTS["Tent1"][0], 0, TENTS["Tent1"][1]),
    "Enemy_Origin_pt2": (TENTS["Tent2"][0], 0, TENTS["Tent2"][1]),
    "Enemy_Origin_pt3": STAIRHEAD,
    "Enemy_Origin_pt4": (TENTS["Tent3"][0], 0, TENTS["Tent3"][1]),
    "Enemy_Origin_pt5": (HQ_AT[0], 0, HQ_AT[1]),
    "Enemy_Origin_pt6": (-1.0, 0, -10.6),
}
GOALS = {                    # where each slot's troop takes up its firing position
    "G1": (-6.5, 0, 4.2),    # slot 1, from pt1
    "G2": (6.2, 0, 6.6),     # slot 2, from pt2
    "G3": (-6.0, 0, -6.0),   # slot 3, from pt4
    "G4": (3.0, 0, 8.5),     # slot 4, from pt5, out of the HQ door
    "G5": (10.0, DEPOT_ROOF, -6.6),   # slot 5, from pt3, on the depot roof
    "RocketGoal": (11.2, DEPOT_ROOF, -6.8),
    "TopGoal": (TOP_ENEMY_SPOT[0] - 1.9, 0, TOP_ENEMY_SPOT[2]),   # level 1's top enemy, by the tower
    # the climber stops attackDist short of this: feet just above the deck, clear of its edge
    "LadderTop": (TOP_ENEMY_SPOT[0], TOWER_DECK + 0.3, TOP_ENEMY_SPOT[2]),
}
HOVER = (-1.6, 2.6, 5.2)     # the enemy helicopter's drop hover; "ins" lies under it
HOVER_VERTICAL = 8.0
EXIT = (80.0, 34.0, 72.0)
EXIT_VERTICAL = 10.0
HELI_START = (HOVER[0] - 46, HOVER[1] + 18, HOVER[2] - 36)
LANDING = {
    "Land1": (-3.6, 0, 7.9),
    "Land2": (0.6, 0, 7.7),
    "Land3": (-4.2, 0, 3.2),
    "Land4": (1.0, 0, 2.6),
}
CAMP_CENTRE = (0, 1.0, 0)

ORBIT_DISTANCE = 16.0
ORBIT_PITCH = 24.0

# ---------------------------------------------------------------------------------------------
# the soldiers: jointed low-poly figures and their keyframed clips

SKIN = (0.80, 0.62, 0.48)
BOOTS = (0.12, 0.10, 0.08)
GUNMETAL = (0.16, 0.16, 0.17)

# joint paths from the soldier's root
J = {
    "body": "Body",
    "chest": "Body/Hips/Chest",
    "head": "Body/Hips/Chest/Head",
    "armL": "Body/Hips/Chest/ArmL",
    "armR": "Body/Hips/Chest/ArmR",
    "foreL": "Body/Hips/Chest/ArmL/ForearmL",
    "foreR": "Body/Hips/Chest/ArmR/ForearmR",
    "weapon": "Body/Hips/Chest/Weapon",
    "legL": "Body/LegL",
    "legR": "Body/LegR",
    "shinL": "Body/LegL/ShinL",
    "shinR": "Body/LegR/ShinR",
}

# rest pose: the rifle held at the chest, ready
REST = {
    "body": (0, 0, 0), "chest": (0, 0, 0), "head": (0, 0, 0),
    "armL": (-78, 28, 0), "armR": (-62, -12, 0),
    "foreL": (-18, 0, 0), "foreR": (-40, 0, 0),
    "weapon": (0, 0, 0), "legL": (0, 0, 0), "legR": (0, 0, 0),
    "shinL": (0, 0, 0), "shinR": (0, 0, 0),
}
REST_ROCKET = dict(REST, armL=(-70, 30, 0), armR=(-150, -20, 0), foreR=(-30, 0, 0))
SIT = dict(REST, legL=(-88, 0, 0), legR=(-88, 0, 0), shinL=(86, 0, 0), shinR=(86, 0, 0))


def add(a, b):
    return tuple(a[i] + b[i] for i in range(3))


def track(joint, rot_keys=None, pos_keys=None):
    t = {"path": J[joint]}
    if rot_keys:
        t["rotation"] = [{"time": round(k, 4), "value": r3(v)} for k, v in rot_keys]
    if pos_keys:
        t["position"] = [{"time": round(k, 4), "value": r3(v)} for k, v in pos_keys]
    return t


def clip(name, length, tracks, loop=False):
    return {"name": name, "length": length, "wrapMode": "Loop" if loop else "Once", "tracks": tracks}


def walk_clip(name, rest, length, swing, knee, bob):
    h = length / 2
    return clip(name, length, [
        track("legL", [(0, add(rest["legL"], (-swing, 0, 0))), (h, add(rest["legL"], (swing, 0, 0))),
                       (length, add(rest["legL"], (-swing, 0, 0)))]),
        track("legR", [(0, add(rest["legR"], (swing, 0, 0))), (h, add(rest["legR"], (-swing, 0, 0))),
                       (length, add(rest["legR"], (swing, 0, 0)))]),
        track("shinL", [(0, (knee, 0, 0)), (h * 0.5, (knee * 0.2, 0, 0)), (h, (0, 0, 0)),
                        (h * 1.5, (knee, 0, 0)), (length, (knee, 0, 0))]),
        track("shinR", [(0, (0, 0, 0)), (h * 0.5, (knee, 0, 0)), (h, (knee, 0, 0)),
                        (h * 1.5, (knee * 0.2, 0, 0)), (length, (0, 0, 0))]),
        track("body", pos_keys=[(0, (0, 0, 0)), (h * 0.5, (0, bob, 0)), (h, (0, 0, 0)),
                                (h * 1.5, (0, bob, 0)), (length, (0, 0, 0))]),
        track("chest", [(0, (4, -4, 0)), (h, (4, 4, 0)), (length, (4, -4, 0))]),
    ], loop=True)


def idle_clip(rest):
    return clip("Idle", 2.4, [
        track("chest", [(0, (0, 0, 0)), (1.2, (2.5, 3, 0)), (2.4, (0, 0, 0))]),
        track("head", [(0, (0, 0, 0)), (0.8, (0, -12, 0)), (1.8, (0, 10, 0)), (2.4, (0, 0, 0))]),
    ], loop=True)


def fire_clip(rest, rocket=False):
    if rocket:
        return clip("Fire", 0.6, [
            track("chest", [(0, (0, 0, 0)), (0.06, (-9, 0, 0)), (0.6, (0, 0, 0))]),
            track("armR", [(0, rest["armR"]), (0.06, add(rest["armR"], (14, 0, 0))), (0.6, rest["armR"])]),
            track("body", pos_keys=[(0, (0, 0, 0)), (0.06, (0, 0, -0.08)), (0.6, (0, 0, 0))]),
        ])
    # a short burst: the rifle kicks up, the shoulders take it
    return clip("Fire", 0.25, [
        track("armL", [(0, rest["armL"]), (0.05, add(rest["armL"], (-6, 0, 0))), (0.25, rest["armL"])]),
        track("armR", [(0, rest["armR"]), (0.05, add(rest["armR"], (-8, 0, 0))), (0.25, rest["armR"])]),
        track("chest", [(0, (0, 0, 0)), (0.05, (-3, 0, 0)), (0.25, (0, 0, 0))]),
        track("weapon", pos_keys=[(0, (0, 0, 0)), (0.04, (0, 0.01, -0.05)), (0.25, (0, 0, 0))]),
    ])


def climb_clip(rest):
    return clip("Climb", 0.9, [
        track("armL", [(0, (-165, 10, 0)), (0.45, (-120, 10, 0)), (0.9, (-165, 10, 0))]),
        track("armR", [(0, (-120, -10, 0)), (0.45, (-165, -10, 0)), (0.9, (-120, -10, 0))]),
        track("foreL", [(0, (-10, 0, 0)), (0.45, (-50, 0, 0)), (0.9, (-10, 0, 0))]),
        track("foreR", [(0, (-50, 0, 0)), (0.45, (-10, 0, 0)), (0.9, (-50, 0, 0))]),
        track("legL", [(0, (-60, 0, 0)), (0.45, (-15, 0, 0)), (0.9, (-60, 0, 0))]),
        track("legR", [(0, (-15, 0, 0)), (0.45, (-60, 0, 0)), (0.9, (-15, 0, 0))]),
        track("shinL", [(0, (70, 0, 0)), (0.45, (20, 0, 0)), (0.9, (70, 0, 0))]),
        track("shinR", [(0, (20, 0, 0)), (0.45, (70, 0, 0)), (0.9, (20, 0, 0))]),
    ], loop=True)


def aim_clip(rest):
    """A trooper in the helicopter door keeping his rifle on the target."""
    return clip("Aim", 1.0, [
        track("chest", [(0, (2, -6, 0)), (0.5, (2, 6, 0)), (1.0, (2, -6, 0))]),
    ], loop=True)


DEATH_LENGTH = 2.6   # long enough to hold the last pose until the body is removed


def death_clip(name, rest, keys):
    """`keys` maps joint -> [(time, euler)] over the fall; every joint is held so no other
    clip shows through, and the last pose holds to the end of the clip."""
    tracks = []
    for joint in ("body", "chest", "head", "armL", "armR", "foreL", "foreR", "weapon",
                  "legL", "legR", "shinL", "shinR"):
        frames = keys.get(joint, [])
        rot = [(0, rest[joint])] + [(t, v) for t, v in frames if not isinstance(v, dict)]
        rot.append((DEATH_LENGTH, rot[-1][1]))
        t = track(joint, rot)
        if joint == "body" and "body_pos" in keys:
            pk = [(0, (0, 0, 0))] + keys["body_pos"]
            pk.append((DEATH_LENGTH, pk[-1][1]))
            t["position"] = [{"time": round(k, 4), "value": r3(v)} for k, v in pk]
        tracks.append(t)
    return clip(name, DEATH_LENGTH, tracks)


def death_clips(rest):
    return [
        # shot in the chest: jerks back, then pitches forward onto the belly
        death_clip("Daying_on_belt", rest, {
            "body": [(0.12, (-10, 0, 0)), (0.62, (88, 0, 0)), (0.74, (80, 0, 0)), (0.86, (90, 0, 0))],
            "body_pos": [(0.62, (0, 0.1, 0)), (0.86, (0, 0.13, 0))],
            "chest": [(0.12, (-18, 0, 0)), (0.6, (10, 0, 0))],
            "head": [(0.5, (-25, 0, 0))],
            "armL": [(0.3, (-150, 30, 0)), (0.8, (-170, 20, 0))],
            "armR": [(0.3, (-140, -30, 0)), (0.8, (-175, -20, 0))],
            "foreL": [(0.8, (-5, 0, 0))], "foreR": [(0.8, (-5, 0, 0))],
            "weapon": [(0.4, (40, 60, 0))],
            "legL": [(0.5, (10, 0, 0))], "legR": [(0.5, (-6, 0, 0))],
            "shinL": [(0.5, (20, 0, 0)), (0.86, (5, 0, 0))], "shinR": [(0.5, (35, 0, 0)), (0.86, (5, 0, 0))],
        }),
        # buckles at the knees, then slumps over to the side
        death_clip("Daying_squat", rest, {
            "body_pos": [(0.35, (0, -0.42, 0)), (0.9, (0.15, -0.62, 0))],
            "body": [(0.35, (8, 0, 0)), (0.9, (0, 0, 78))],
            "legL": [(0.35, (-78, 0, 0))], "legR": [(0.35, (-60, 0, 0))],
            "shinL": [(0.35, (105, 0, 0))], "shinR": [(0.35, (110, 0, 0))],
            "chest": [(0.35, (28, 0, 0)), (0.9, (15, 0, 10))],
            "head": [(0.5, (35, 0, 0))],
            "armL": [(0.35, (-20, 10, 0)), (0.9, (-5, 0, -20))],
            "armR": [(0.35, (-25, -10, 0)), (0.9, (-10, 0, 25))],
            "foreL": [(0.5, (-10, 0, 0))], "foreR": [(0.5, (-10, 0, 0))],
            "weapon": [(0.35, (70, 0, 20))],
        }),
        # drops onto his seat, turns half round and rolls back
        death_clip("MRG_Daying_squat", rest, {
            "body_pos": [(0.4, (0, -0.5, 0)), (1.0, (0, -0.55, -0.3))],
            "body": [(0.4, (0, 50, 0)), (1.0, (-82, 110, 0))],
            "legL": [(0.4, (-85, 0, 0))], "legR": [(0.4, (-70, 0, 0))],
            "shinL": [(0.4, (80, 0, 0)), (1.0, (40, 0, 0))], "shinR": [(0.4, (95, 0, 0)), (1.0, (50, 0, 0))],
            "chest": [(0.4, (-25, 0, 0))],
            "head": [(0.6, (-30, 0, 0))],
            "armL": [(0.6, (-10, 0, -70))], "armR": [(0.6, (-10, 0, 70))],
            "foreL": [(0.6, (-20, 0, 0))], "foreR": [(0.6, (-20, 0, 0))],
            "weapon": [(0.4, (-30, 0, -60))],
        }),
        # thrown backwards, arms flung out
        death_clip("Daying_on_back", rest, {
            "body": [(0.1, (6, 0, 0)), (0.7, (-88, 0, 0)), (0.82, (-80, 0, 0)), (0.95, (-90, 0, 0))],
            "body_pos": [(0.7, (0, 0.1, -0.1)), (0.95, (0, 0.14, -0.12))],
            "chest": [(0.2, (12, 0, 0)), (0.7, (-6, 0, 0))],
            "head": [(0.6, (-30, 0, 0))],
            "armL": [(0.3, (-10, 0, -95))], "armR": [(0.3, (-10, 0, 95))],
            "foreL": [(0.5, (-30, 0, 0))], "foreR": [(0.5, (-30, 0, 0))],
            "weapon": [(0.3, (-80, 0, 0))],
            "legL": [(0.4, (-30, 0, 0)), (0.95, (-8, 0, 0))], "legR": [(0.4, (-10, 0, 0)), (0.95, (-4, 0, 0))],
            "shinL": [(0.4, (40, 0, 0)), (0.95, (10, 0, 0))], "shinR": [(0.4, (20, 0, 0)), (0.95, (5, 0, 0))],
        }),
    ]


def soldier_clips(kind, rest):
    clips = [idle_clip(rest), walk_clip("Walk", rest, 0.8, 24, 28, 0.03),
             walk_clip("Run", rest, 0.5, 34, 45, 0.05), fire_clip(rest, rocket=(kind == "rocket"))]
    if kind == "climber":
        clips.append(climb_clip(rest))
    if kind == "rider":
        clips.append(aim_clip(rest))
    return clips + death_clips(rest)


TEAM_RED = (0.78, 0.1, 0.08)     # the enemy's armbands: a colour the sand has nowhere
PACK = (0.22, 0.2, 0.14)
HARNESS = (0.85, 0.66, 0.12)
LENS = (0.95, 0.55, 0.15)


def silhouette(look, helmet):
    """Visual-only parts that tell the troop kinds apart at a distance, by joint: "chest",
    "head" and "armL"/"armR" lists. Every soldier wears red armbands and carries a pack; the
    officer (look "officer") a peaked cap and a radio with a whip antenna, the rocket troops
    ("rocket") a quiver of spare rockets, the helicopter troopers ("trooper") a flight helmet
    with big lensed goggles and a bright harness over the vest."""
    band = lambda side: [part("Armband" + side, "Box", TEAM_RED, (0, -0.08, 0), (0.125, 0.07, 0.125))]
    extra = {"armL": band("L"), "armR": band("R"), "head": [], "chest": []}
    if look == "rocket":
        extra["chest"] += [
            part("Quiver", "Box", PACK, (0.05, 0.38, -0.2), (0.22, 0.44, 0.14)),
            part("SpareRocketA", "Box", (0.35, 0.38, 0.3), (0.0, 0.64, -0.2), (0.08, 0.16, 0.08)),
            part("SpareRocketB", "Box", (0.35, 0.38, 0.3), (0.11, 0.64, -0.2), (0.08, 0.16, 0.08)),
        ]
    else:
        extra["chest"].append(part("Pack", "Box", PACK, (0, 0.34, -0.19), (0.3, 0.32, 0.14)))
    if look == "officer":
        extra["chest"] += [
            part("Radio", "Box", (0.18, 0.2, 0.16), (-0.08, 0.52, -0.2), (0.14, 0.12, 0.12)),
            part("Antenna", "Box", (0.1, 0.1, 0.1), (-0.12, 0.95, -0.22), (0.015, 0.8, 0.015), (0, 0, 8)),
        ]
        extra["head"] += [
            part("CapCrown", "Box", helmet, (0, 0.3, -0.01), (0.27, 0.08, 0.29)),
            part("CapBand", "Box", TEAM_RED, (0, 0.25, -0.01), (0.275, 0.035, 0.295)),
            part("CapPeak", "Box", (0.08, 0.08, 0.08), (0, 0.24, 0.15), (0.22, 0.02, 0.09), (-10, 0, 0)),
        ]
    if look == "trooper":
        extra["chest"] += [
            part("HarnessL", "Box", HARNESS, (-0.07, 0.32, 0.135), (0.05, 0.4, 0.02), (0, 0, 24)),
            part("HarnessR", "Box", HARNESS, (0.07, 0.32, 0.135), (0.05, 0.4, 0.02), (0, 0, -24)),
            part("HarnessBelt", "Box", HARNESS, (0, 0.12, 0.0), (0.4, 0.05, 0.27)),
        ]
        extra["head"] += [
            part("Visor", "Box", (0.08, 0.08, 0.09), (0, 0.31, 0.02), (0.2, 0.05, 0.24)),
            part("LensL", "Box", LENS, (-0.05, 0.2, 0.135), (0.07, 0.06, 0.02)),
            part("LensR", "Box", LENS, (0.05, 0.2, 0.135), (0.07, 0.06, 0.02)),
        ]
    return extra


def with_rim(o):
    """Turns on the edge light (drawn at high quality) on every mesh of `o` and below."""
    for c in o.get("components", []):
        if c.get("type") == "MeshRenderer":
            c["rim"] = True
    for child in o.get("children", []):
        with_rim(child)
    return o


def figure(uniform, vest, helmet, rest, weapon="rifle", extra_chest=None, look="rifleman"):
    """The body parts under a soldier's root, feet at the origin, facing +z."""
    extra = silhouette(look, helmet)
    def joint(name, pos, key, children):
        return obj(name, pos, rest[key], None, None, children)

    if weapon == "rifle":
        weapon_obj = obj("Weapon", (0.1, 0.3, 0.3), None, None, None, [
            part("Stock", "Box", GUNMETAL, (0, -0.02, -0.22), (0.05, 0.09, 0.2)),
            part("Receiver", "Box", GUNMETAL, (0, 0, 0.02), (0.06, 0.09, 0.34)),
            part("Barrel", "Cylinder", GUNMETAL, (0, 0.01, 0.3), (0.03, 0.14, 0.03), (90, 0, 0)),
            part("Magazine", "Box", (0.22, 0.2, 0.15), (0, -0.09, 0.06), (0.04, 0.12, 0.06), (15, 0, 0)),
            obj("Muzzle", (0, 0.01, 0.46)),
        ])
    else:
        weapon_obj = obj("Weapon", (0.16, 0.52, 0.05), None, None, None, [
            part("Tube", "Cylinder", (0.28, 0.33, 0.22), (0, 0, 0.1), (0.14, 0.5, 0.14), (90, 0, 0)),
            part("Grip", "Box", GUNMETAL, (0, -0.12, 0.2), (0.04, 0.14, 0.05)),
            part("Sight", "Box", GUNMETAL, (-0.08, 0.06, 0.25), (0.03, 0.06, 0.08)),
            obj("Muzzle", (0, 0, 0.62)),
        ])
    chest_children = [
        part("Torso", "Capsule", uniform, (0, 0.3, 0), (0.36, 0.26, 0.22)),
        part("Vest", "Box", vest, (0, 0.32, 0.01), (0.39, 0.34, 0.26)),
        part("Belt", "Box", (0.2, 0.17, 0.1), (0, 0.06, 0), (0.37, 0.06, 0.24)),
        joint("Head", (0, 0.58, 0), "head", [
            part("Neck", "Cylinder", SKIN, (0, 0.03, 0), (0.1, 0.05, 0.1)),
            part("Face", "Sphere", SKIN, (0, 0.15, 0.01), (0.22, 0.25, 0.23)),
            part("Helmet", "Sphere", helmet, (0, 0.22, -0.01), (0.27, 0.17, 0.29)),
            part("Goggles", "Box", (0.1, 0.1, 0.1), (0, 0.2, 0.12), (0.16, 0.04, 0.03)),
        ] + extra["head"]),
        joint("ArmL", (-0.23, 0.5, 0), "armL", [
            part("UpperArmL", "Box", uniform, (0, -0.15, 0), (0.11, 0.3, 0.11)),
        ] + extra["armL"] + [
            joint("ForearmL", (0, -0.3, 0), "foreL", [
                part("ForearmLMesh", "Box", uniform, (0, -0.13, 0), (0.095, 0.26, 0.095)),
                part("HandL", "Sphere", SKIN, (0, -0.28, 0), (0.09, 0.09, 0.09)),
            ]),
        ]),
        joint("ArmR", (0.23, 0.5, 0), "armR", [
            part("UpperArmR", "Box", uniform, (0, -0.15, 0), (0.11, 0.3, 0.11)),
        ] + extra["armR"] + [
            joint("ForearmR", (0, -0.3, 0), "foreR", [
                part("ForearmRMesh", "Box", uniform, (0, -0.13, 0), (0.095, 0.26, 0.095)),
                part("HandR", "Sphere", SKIN, (0, -0.28, 0), (0.09, 0.09, 0.09)),
            ]),
        ]),
        weapon_obj,
    ] + extra["chest"]
    if extra_chest:
        chest_children += extra_chest
    return obj("Body", (0, 0, 0), rest["body"], None, None, [
        obj("Hips", (0, 0.95, 0), None, None, None, [
            part("Pelvis", "Box", uniform, (0, -0.02, 0), (0.34, 0.18, 0.21)),
            joint("Chest", (0, 0.06, 0), "chest", chest_children),
        ]),
        joint("LegL", (-0.1, 0.95, 0), "legL", [
            part("ThighL", "Box", uniform, (0, -0.22, 0), (0.145, 0.46, 0.16)),
            joint("ShinL", (0, -0.45, 0), "shinL", [
                part("ShinLMesh", "Box", uniform, (0, -0.22, 0), (0.125, 0.44, 0.135)),
                part("BootL", "Box", BOOTS, (0, -0.45, 0.04), (0.13, 0.09, 0.25)),
            ]),
        ]),
        joint("LegR", (0.1, 0.95, 0), "legR", [
            part("ThighR", "Box", uniform, (0, -0.22, 0), (0.145, 0.46, 0.16)),
            joint("ShinR", (0, -0.45, 0), "shinR", [
                part("ShinRMesh", "Box", uniform, (0, -0.22, 0), (0.125, 0.44, 0.135)),
                part("BootR", "Box", BOOTS, (0, -0.45, 0.04), (0.13, 0.09, 0.25)),
            ]),
        ]),
    ])


# The named clips (content/clips/<name>.json) that templates share: name -> clip.
CLIPS = {}


def named_clip(family, c):
    """The entry that names clip `c` (stored once as "<family>_<clip name>", or under the name
    of an identical clip stored before)."""
    for name, known in CLIPS.items():
        if known == c:
            return {"clip": name}
    name = family + "_" + c["name"]
    assert name not in CLIPS, "two different clips named " + name
    CLIPS[name] = c
    return {"clip": name}


def rest_family(rest):
    return {id(REST): "soldier", id(REST_ROCKET): "rocket", id(SIT): "seated"}[id(rest)]


def soldier_root(name, tag, kind, colours, behaviours, rest=REST, weapon="rifle",
                 body=None, collider=None, extra_children=None, extra_chest=None, look="rifleman"):
    """A soldier template: the root carries tag, collider, body, clips and behaviours."""
    uniform, vest, helmet = colours
    clips = [named_clip(rest_family(rest), c) for c in soldier_clips(kind, rest)]
    comps = [
        collider or {"type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.3, "height": 1.9},
        body or {"type": "Rigidbody", "useGravity": False, "freezePosition": True, "freezeRotation": True},
        {"type": "Animation", "clip": {"clip": "Idle"}, "clips": clips},
    ] + behaviours
    children = [with_rim(figure(uniform, vest, helmet, rest, weapon, extra_chest, look))] + (extra_children or [])
    return obj(name, None, None, None, comps, children, tag=tag)


MUZZLE = "Body/Hips/Chest/Weapon/Muzzle"


def soldier_fields(root, goal, speed, attack_dist=0.25):
    return {
        "attackDist": attack_dist,
        "player": ref(goal),
        "moveAnim": {"clip": "Walk"},
        "attackAnim": {"clip": "Fire"},
        "idleAnim": {"clip": "Idle"},
        "zombieFootStep": {"sound": "footsteps"},
        "model": ref(root),
        "localSpeed": speed,
        "flame": {"template": "MuzzleFlash"},
        "posGo": ref(root + "/" + MUZZLE),
    }


# Uniform, vest and helmet: darker and greener or bluer than the sand, so that a figure stands
# out against the ground at the orbit's distance.
COLOURS = {
    "green": ((0.27, 0.33, 0.19), (0.2, 0.24, 0.14), (0.23, 0.28, 0.16)),
    "officer": ((0.25, 0.23, 0.21), (0.33, 0.27, 0.18), (0.2, 0.2, 0.18)),
    "grey": ((0.32, 0.33, 0.35), (0.2, 0.21, 0.23), (0.24, 0.25, 0.27)),
    "black": ((0.16, 0.17, 0.18), (0.1, 0.1, 0.11), (0.13, 0.13, 0.14)),
    "marine": ((0.3, 0.34, 0.4), (0.36, 0.3, 0.22), (0.26, 0.3, 0.36)),
    "flight": ((0.2, 0.23, 0.29), (0.14, 0.15, 0.17), (0.15, 0.16, 0.18)),
}

# The five ground slots: slot k's template walks from its origin point to goal G<k>.
SLOT_TAGS = ["Enemy1", "Enemy2", "Enemy1", "Enemy2", "Enemy1"]


def rifleman(name, slot, ai="SoldierAI", speed=0.8, colours="green"):
    goal = "Camp/Goals/G%d" % slot
    fields = soldier_fields(name, goal, speed)
    return soldier_root(name, SLOT_TAGS[slot - 1], "rifle", COLOURS[colours],
                        [dict({"type": ai}, **fields)])


def top_soldier():
    name = "TopSoldier"
    fields = soldier_fields(name, "Camp/Goals/TopGoal", 0.8)
    return soldier_root(name, "TopEnemy", "rifle", COLOURS["officer"], [dict({"type": "SoldierAI"}, **fields)],
                        look="officer")


def climber():
    """Climbs the watchtower ladder, then its SoldierAI takes over at the deck."""
    name = "Climber"
    f = soldier_fields(name, "Camp/Goals/LadderTop", 0.8)
    stair = dict({"type": "StairSoldierAI", "moveAnim": {"clip": "Climb"},
                  "SoldAIscriptInvoke": ref(name, "SoldierAI"), "climbUp": True, "runAnim": {"clip": "Run"}},
                 **{k: v for k, v in f.items() if k != "moveAnim"})
    takeover = dict({"type": "SoldierAI", "enabled": False}, **f)
    # not frozen: a shot climber falls off the ladder under gravity
    body = {"type": "Rigidbody", "useGravity": False, "freezeRotation": True}
    return soldier_root(name, "TopEnemy", "climber", COLOURS["officer"], [stair, takeover], body=body,
                        look="officer")


def rocket_trooper():
    name = "Marine_Troop_RocketGun"
    launcher = "Body/Hips/Chest/Weapon"
    rocket = obj("Rocket", (0, 0, 0.42), None, (0.5, 0.4, 0.3), [
        {"type": "TrailRenderer", "time": 0, "startWidth": 0.16, "endWidth": 0.02,
         "startColor": [0.95, 0.9, 0.8, 0.9], "endColor": [0.6, 0.6, 0.6, 0]},
        {"type": "RocketCollision"},
    ], [
        part("Warhead", "Sphere", (0.35, 0.38, 0.3), (0, 0, 0), (0.4, 0.5, 1.7)),
        part("Flame", "Cone", (1.0, 0.6, 0.2), (0, 0, -0.9), (0.3, 0.5, 0.3), (-90, 0, 0), lit=False),
    ])
    ai = {
        "type": "RocketSoldierAI",
        "attackDist": 0.3,
        "localSpeed": 1.0,
        "moveAnim": {"clip": "Walk"},
        "attackAnim": {"clip": "Fire"},
        "dieAnim": {"clip": "MRG_Daying_squat"},
        "IdleAnim": {"clip": "Idle"},
        "rocketPostion": ref(name + "/" + launcher + "/Muzzle"),
        "zombieFootStep": {"sound": "footsteps"},
        "zombieAttack1": {"sound": "rocket"},
        "zombieAttack2": {"sound": "rocket"},
        "model": ref(name),
        "player": ref("Camp/Goals/RocketGoal"),
    }
    t = soldier_root(name, "Enemy3", "rocket", COLOURS["marine"], [ai, {"type": "AudioSource", "play_on_awake": False}],
                     rest=REST_ROCKET, weapon="rocket", look="rocket")
    # the rocket sits in the launcher's mouth
    chest = t["children"][0]["children"][0]["children"][1]
    weapon = [c for c in chest["children"] if c["name"] == "Weapon"][0]
    weapon["children"].append(rocket)
    return t


def heli_trooper(name, tag, landing):
    """Dropped at "ins" by the enemy helicopter; runs to its landing point and fires."""
    f = soldier_fields(name, "Camp/HeliPoints/" + landing, 0.9, attack_dist=0.3)
    ai = dict({"type": "HeliSoldierAI", "player2": ref("Camp/HeliPoints/" + landing), "runDistance": 0.6,
               "jump": True, "runAnim": {"clip": "Run"}}, **f)
    return soldier_root(name, tag, "rifle", COLOURS["flight"], [ai], look="trooper")


def rider(name, tag, seat, pos, rot, sitting):
    """One of the four troopers riding in the enemy helicopter (switched on at the jump-out):
    they are in place at once and fire from the door while the helicopter is still near."""
    heli = "EnemyHelicopter"
    path = heli + "/Cabin/" + name
    f = soldier_fields(path, heli + "/Cabin/" + seat, 0.8, attack_dist=0.6)
    ai = dict({"type": "HeliSoldierAI", "enabled": False, "player2": ref("Camp/HeliPoints/HoverPoint"),
               "runDistance": 26.0, "jump": True, "runAnim": {"clip": "Aim"}}, **f)
    ai["moveAnim"] = {"clip": "Aim"}
    rest = SIT if sitting else REST
    collider = ({"type": "CapsuleCollider", "center": [0, 1.05, 0.1], "radius": 0.32, "height": 1.2}
                if sitting else None)
    t = soldier_root(name, tag, "rider", COLOURS["flight"], [ai], rest=rest, collider=collider, look="trooper")
    t["position"] = r3(pos)
    t["rotation"] = r3(rot)
    return t


# ---------------------------------------------------------------------------------------------
# effects


def muzzle_flash():
    return obj("MuzzleFlash", None, None, None, [
        mesh("Sphere", (1.0, 0.85, 0.4), lit=False, transparent=True),
        {"type": "AutoDestroy", "time": 0.2},
    ], [part("Spike", "Cone", (1.0, 0.7, 0.25, 0.9), (0, 0, 0.12), (0.6, 1.2, 0.6), (90, 0, 0), lit=False)]
    ) | {"scale": [0.14, 0.14, 0.14]}


def hit_effect():
    return obj("HitEffect", None, None, None, [
        {"type": "ParticleSystem", "duration": 0.1, "playOnAwake": True, "emissionRate": 0, "burstCount": 14,
         "lifetime": 0.45, "speed": 3.5, "spreadAngle": 75, "startSize": 0.14, "endSize": 0.03,
         "startColor": [1.0, 0.75, 0.35, 1], "endColor": [0.5, 0.45, 0.4, 0], "gravity": 0.6,
         "maxParticles": 40, "additive": True},
        {"type": "AutoDestroy", "time": 0.6},
    ], [obj("Dust", None, None, None, [
        {"type": "ParticleSystem", "duration": 0.1, "playOnAwake": True, "emissionRate": 0, "burstCount": 6,
         "lifetime": 0.9, "speed": 0.9, "spreadAngle": 120, "startSize": 0.25, "endSize": 0.7,
         "startColor": [0.55, 0.5, 0.42, 0.7], "endColor": [0.6, 0.56, 0.5, 0], "gravity": -0.05,
         "maxParticles": 12}])])


# ---------------------------------------------------------------------------------------------
# the enemy helicopter with its whole sortie


OLIVE = (0.3, 0.33, 0.24)
DARK_OLIVE = (0.2, 0.22, 0.16)
GLASS = (0.25, 0.35, 0.42)


def enemy_helicopter():
    name = "EnemyHelicopter"
    # the sitting trooper's feet hang below the bench, so his root sits under the floor
    seats = [("SeatSit", (0.55, 0.13, 0.3)), ("Seat1", (0.6, 0.56, -0.5)), ("Seat2", (-0.1, 0.56, 0.55)),
             ("Seat3", (-0.1, 0.56, -0.55))]
    riders = [
        rider("RiderSit", "HeliSittingEnemy", "SeatSit", seats[0][1], (0, 90, 0), True),
        rider("RiderStand1", "HeliStandingEnemy", "Seat1", seats[1][1], (0, 90, 0), False),
        rider("RiderStand2", "HeliStandingEnemy", "Seat2", seats[2][1], (0, 70, 0), False),
        rider("RiderStand3", "HeliStandingEnemy", "Seat3", seats[3][1], (0, 110, 0), False),
    ]
    cabin = obj("Cabin", (0, 0, 0), None, None, None,
                [obj(s, p) for s, p in seats] + riders + [
                    part("Floor", "Box", DARK_OLIVE, (0, 0.5, 0), (1.9, 0.1, 2.4)),
                    part("Bench", "Box", (0.25, 0.22, 0.18), (-0.6, 0.75, 0), (0.5, 0.2, 1.8)),
                ])
    main_rotor = obj("MainRotor", (0, 3.05, 0.1), (-90, 0, 0), None, None, [
        part("Hub", "Cylinder", GUNMETAL, (0, 0, 0), (0.35, 0.1, 0.35), (90, 0, 0)),
        part("BladeA", "Box", (0.12, 0.12, 0.12), (0, 0, 0), (10.0, 0.35, 0.05)),
        part("BladeB", "Box", (0.12, 0.12, 0.12), (0, 0, 0), (0.35, 10.0, 0.05)),
    ])
    # beside the fin at the end of the boom
    tail_rotor = obj("TailRotor", (0.14, 0.45, -2.15), (0, 0, 0), None, None, [
        part("TailBladeA", "Box", (0.12, 0.12, 0.12), (0, 0, 0), (0.05, 1.8, 0.18)),
        part("TailBladeB", "Box", (0.12, 0.12, 0.12), (0, 0, 0), (0.05, 0.18, 1.8)),
    ])
    def shell(name, shape, color, pos, scale, **extra):
        # the hull stops bullets: the troopers inside can be hit only through the open door
        p = part(name, shape, color, pos, scale, **extra)
        p["components"].append(box_collider((1, 1, 1)))
        return p

    camo = tex("camo")  # the hull and nose in the camp's camouflage, as the trucks
    hull = obj("Hull", None, None, None, None, [
        shell("Roof", "Box", OLIVE, (0, 2.45, 0), (2.0, 0.25, 2.8), **camo),
        shell("Nose", "Sphere", OLIVE, (0, 1.45, 1.9), (2.0, 1.9, 2.4), **camo),
        part("Glass", "Sphere", GLASS, (0, 1.75, 2.35), (1.7, 1.2, 1.6)),
        shell("Belly", "Box", OLIVE, (0, 0.3, 0), (2.0, 0.5, 3.0), **camo),
        shell("WallLeft", "Box", OLIVE, (-1.0, 1.45, 0), (0.08, 2.0, 2.8), **camo),
        shell("BackWall", "Box", OLIVE, (0, 1.45, -1.45), (2.0, 2.0, 0.1), **camo),
        part("Engine", "Box", DARK_OLIVE, (0, 2.75, -0.5), (1.2, 0.5, 1.9)),
        part("Mast", "Cylinder", GUNMETAL, (0, 2.95, 0.1), (0.2, 0.15, 0.2)),
        obj("TailBoom", (0, 1.7, -3.4), None, None, None, [
            part("Boom", "Cylinder", OLIVE, (0, 0, 0), (0.45, 2.1, 0.45), (90, 0, 0)),
            part("Fin", "Box", OLIVE, (0, 0.55, -2.1), (0.1, 1.2, 0.7), (-20, 0, 0), **camo),
            part("Stabiliser", "Box", OLIVE, (0, 0, -1.6), (1.6, 0.07, 0.4), **camo),
            tail_rotor,
        ]),
        part("SkidL", "Box", GUNMETAL, (-0.9, -0.05, 0.2), (0.1, 0.1, 3.4)),
        part("SkidR", "Box", GUNMETAL, (0.9, -0.05, 0.2), (0.1, 0.1, 3.4)),
        part("StrutL", "Box", GUNMETAL, (-0.85, 0.12, 0.2), (0.07, 0.35, 0.07)),
        part("StrutR", "Box", GUNMETAL, (0.85, 0.12, 0.2), (0.07, 0.35, 0.07)),
        part("Star", "Cylinder", (0.55, 0.12, 0.1), (-1.05, 1.6, 0.6), (0.5, 0.01, 0.5), (0, 0, 90)),
    ])
    rider_paths = {r["name"]: name + "/Cabin/" + r["name"] for r in riders}
    comps = [
        {"type": "AudioSource", "play_on_awake": False, "volume": 0.8},
        {"type": "HeliScriptInvoke",
         "ArrivingScript": ref(name, "HeliAI"),
         "DepartingScript": ref(name, "HeliAIReturn"),
         "heliSittingEnemyScriptOn": ref(rider_paths["RiderSit"], "HeliSoldierAI"),
         "heliStandingEnemy2ScriptOn": ref(rider_paths["RiderStand2"], "HeliSoldierAI"),
         "heliStandingEnemy1ScriptOn": ref(rider_paths["RiderStand1"], "HeliSoldierAI"),
         "heliStandingEnemy3ScriptOn": ref(rider_paths["RiderStand3"], "HeliSoldierAI"),
         "heliEnemyInstantiation": ref(name, "HeliEnemyInstantiate"),
         "enemyHeliAudio": {"sound": "heli_engine"}},
        {"type": "HeliAI", "enabled": False, "verticalDistance": HOVER_VERTICAL, "maxMovementSpeed": 12.0,
         "target": ref("Camp/HeliPoints/HoverTarget"), "helitarget": ref("Camp/HeliPoints/HoverPoint")},
        {"type": "HeliAIReturn", "enabled": False, "verticalDistance": EXIT_VERTICAL, "maxMovementSpeed": 7.0,
         "target": ref("Camp/HeliPoints/ExitTarget"), "heliChild": ref(name + "/Cabin")},
        {"type": "HeliEnemyInstantiate", "enabled": False,
         "sittingEnemy": {"template": "HeliTrooper_Sitting"},
         "enemy1": {"template": "HeliTrooper_Standing1"},
         "enemy2": {"template": "HeliTrooper_Standing2"},
         "enemy3": {"template": "HeliTrooper_Standing3"}},
        {"type": "HeliMainWing", "topfan": ref(name + "/MainRotor")},
        {"type": "HeliBackWingSpin", "backFan": ref(name + "/Hull/TailBoom/TailRotor")},
    ]
    return obj(name, None, None, None, comps, [hull, cabin, main_rotor])


# ---------------------------------------------------------------------------------------------
# the camp

CONCRETE = (0.62, 0.6, 0.55)
SAND = (0.67, 0.6, 0.45)
CANVAS = (0.45, 0.44, 0.3)
RUST = (0.45, 0.3, 0.2)
WOOD = (0.45, 0.33, 0.2)
CRATE = (0.5, 0.42, 0.24)
DRUM = (0.28, 0.34, 0.3)


def tex(name):
    """One of the camp's surface textures (src/game/camp_textures.h), repeated over the face."""
    return {"texture": {"texture": "camp_" + name}}


def metal_box(name, pos, size, color, rot=None, shape="Box", surface=None):
    """A solid, bullet-stopping piece of the camp, optionally with a surface texture."""
    extra = tex(surface) if surface else {}
    return obj(name, pos, rot, size, [mesh(shape, color, **extra), box_collider((1, 1, 1))], tag="Metal")


def building(name, x, z, w, d, h, color, yaw=0, door_side=1, surface="concrete"):
    return obj(name, (x, GROUND_Y, z), (0, yaw, 0), None, None, [
        metal_box("Walls", (0, h / 2, 0), (w, h, d), color, surface=surface),
        part("RoofSlab", "Box", (color[0] * 0.8, color[1] * 0.8, color[2] * 0.8), (0, h + 0.08, 0), (w + 0.3, 0.16, d + 0.3),
             **tex("concrete")),
        part("Door", "Box", (0.25, 0.2, 0.15), (0, 1.0, door_side * (d / 2 + 0.02)), (1.0, 2.0, 0.05)),
        part("WindowL", "Box", (0.15, 0.18, 0.2), (-w / 3, h * 0.6, door_side * (d / 2 + 0.02)), (0.8, 0.6, 0.05)),
        part("WindowR", "Box", (0.15, 0.18, 0.2), (w / 3, h * 0.6, door_side * (d / 2 + 0.02)), (0.8, 0.6, 0.05)),
    ])


def tent(name, x, z, yaw):
    return obj(name, (x, GROUND_Y, z), (0, yaw, 0), None, None, [
        metal_box("Canvas", (0, 0.9, 0), (3.2, 1.8, 2.6), CANVAS, surface="canvas"),
        part("Ridge", "Cone", CANVAS, (0, 2.2, 0), (3.3, 0.9, 2.7), **tex("canvas")),
        part("Flap", "Box", (0.2, 0.2, 0.14), (0, 0.8, 1.32), (1.0, 1.5, 0.05)),
    ])


def crate_stack(name, x, z, n=3, yaw=0):
    kids = []
    spots = [(0, 0.5, 0), (1.05, 0.5, 0.1), (0.5, 1.5, 0.05), (-0.9, 0.45, 0.9), (0.2, 0.45, 1.05)]
    for i in range(n):
        kids.append(metal_box("Crate%d" % (i + 1), spots[i], (1.0 if i != 3 else 0.9,) * 3, CRATE, (0, 7 * i, 0), surface="wood"))
    return obj(name, (x, GROUND_Y, z), (0, yaw, 0), None, None, kids)


def drums(name, x, z):
    kids = [metal_box("Drum%d" % (i + 1), (dx, 0.45, dz), (0.6, 0.45, 0.6), DRUM if i % 2 else RUST, shape="Cylinder", surface="metal")
            for i, (dx, dz) in enumerate([(0, 0), (0.65, 0.1), (0.3, 0.6)])]
    return obj(name, (x, GROUND_Y, z), None, None, None, kids)


def sandbags(name, x, z, length, yaw, height=0.9):
    return metal_box(name, (x, GROUND_Y + height / 2, z), (length, height, 0.7), (0.58, 0.52, 0.38), (0, yaw, 0),
                     surface="sandbag")


def facing(frm, to):
    return math.degrees(math.atan2(to[0] - frm[0], to[2] - frm[2]))


def foxhole(name, goal, towards, sides=True):
    """A three-sided sandbag post around a goal point, open on the side its trooper comes
    from: he is covered while the helicopter is across the camp or off to a side, and in
    the open while it passes behind him. `towards` is the unit (x, z) of the closed front."""
    fx, fz = towards
    tx, tz = -fz, fx            # along the front wall
    gx, _, gz = goal
    yaw = math.degrees(math.atan2(fx, fz))
    h = 1.45
    walls = [sandbags("Front", gx + 0.8 * fx, gz + 0.8 * fz, 2.2 if not sides else 1.9, yaw, height=h)]
    if sides:
        walls += [sandbags("Left", gx + 0.8 * tx, gz + 0.8 * tz, 1.6, yaw + 90, height=h),
                  sandbags("Right", gx - 0.8 * tx, gz - 0.8 * tz, 1.6, yaw + 90, height=h)]
    return obj(name, None, None, None, None, walls)


def goal_cover():
    out = []
    for k in range(1, 5):
        gx, _, gz = GOALS["G%d" % k]
        d = math.hypot(gx, gz)
        # posts 1 and 3 are dug in on three sides, 2 and 4 have a front wall only
        out.append(foxhole("Post%d" % k, GOALS["G%d" % k], (-gx / d, -gz / d), sides=k in (1, 3)))
    out.append(foxhole("TowerPost", GOALS["TopGoal"], (-1.0, 0.0), sides=False))
    return out


def watchtower():
    """Four legs, a deck at 4.55 m and a roof; the ladder is on its west face, where the
    spawner's top enemy enters, so a shot climber is pushed off to the open side."""
    cx, cz = TOP_ENEMY_SPOT[0] + 1.25, TOP_ENEMY_SPOT[2]
    legs = []
    for i, (dx, dz) in enumerate([(-0.8, -0.8), (0.8, -0.8), (-0.8, 0.8), (0.8, 0.8)]):
        legs.append(metal_box("Leg%d" % (i + 1), (dx, TOWER_DECK / 2, dz), (0.16, TOWER_DECK, 0.16), WOOD, surface="wood"))
        legs.append(part("Post%d" % (i + 1), "Box", WOOD, (dx, TOWER_DECK + 0.85, dz), (0.1, 1.7, 0.1)))
    rungs = [part("Rung%d" % i, "Box", WOOD, (-1.12, 0.35 + i * 0.42, 0), (0.06, 0.05, 0.6)) for i in range(11)]
    return obj("Watchtower", (cx, GROUND_Y, cz), None, None, None, legs + rungs + [
        metal_box("Deck", (0, TOWER_DECK - 0.07, 0), (1.8, 0.14, 1.8), WOOD, surface="wood"),
        metal_box("RailN", (0, TOWER_DECK + 0.45, 0.88), (1.8, 0.5, 0.06), WOOD, surface="wood"),
        metal_box("RailE", (0.88, TOWER_DECK + 0.45, 0), (0.06, 0.5, 1.8), WOOD, surface="wood"),
        part("Roof", "Cone", (0.35, 0.27, 0.18), (0, TOWER_DECK + 2.0, 0), (2.5, 0.7, 2.5)),
        part("RailS", "Box", WOOD, (0, TOWER_DECK + 0.45, -0.88), (1.8, 0.5, 0.06), **tex("wood")),
        part("StileA", "Box", WOOD, (-1.12, TOWER_DECK / 2, -0.3), (0.06, TOWER_DECK, 0.06)),
        part("StileB", "Box", WOOD, (-1.12, TOWER_DECK / 2, 0.3), (0.06, TOWER_DECK, 0.06)),
    ])


def depot():
    """The two-storey depot at the camp's east edge; its roof is post 3 (riflemen, and the
    rocket troops from level 3), with a stairhead hut."""
    x, z = 10.4, -7.8
    return obj("Depot", (x, GROUND_Y, z), (0, -8, 0), None, None, [
        metal_box("Walls", (0, DEPOT_ROOF / 2, 0), (5.0, DEPOT_ROOF, 4.2), (0.55, 0.5, 0.44), surface="concrete"),
        part("Band", "Box", (0.4, 0.36, 0.3), (0, DEPOT_ROOF * 0.5, 0), (5.05, 0.15, 4.25)),
        part("DoorDepot", "Box", (0.25, 0.2, 0.15), (-1, 1.1, -2.12), (1.4, 2.2, 0.05)),
        metal_box("Stairhead", (-2.0, DEPOT_ROOF + 0.9, -1.5), (1.2, 1.8, 1.2), (0.5, 0.45, 0.4), surface="metal"),
        metal_box("ParapetN", (0, DEPOT_ROOF + 0.6, 2.05), (5.0, 1.2, 0.12), (0.5, 0.46, 0.4), surface="concrete"),
        metal_box("ParapetW", (-2.45, DEPOT_ROOF + 0.6, 0), (0.12, 1.2, 4.2), (0.5, 0.46, 0.4), surface="concrete"),
        part("StairDoor", "Box", (0.25, 0.2, 0.15), (-1.39, DEPOT_ROOF + 0.85, -1.2), (0.03, 1.6, 0.7)),
        part("Antenna", "Cylinder", GUNMETAL, (1.8, DEPOT_ROOF + 1.5, -1.5), (0.05, 1.5, 0.05)),
        *[part("Win%d" % i, "Box", (0.15, 0.18, 0.2), (-1.6 + i * 1.6, 3.6, 2.12), (0.9, 0.7, 0.05)) for i in range(3)],
    ])


def fence():
    """A chain-link fence on posts around the camp, with gaps at the gates."""
    kids = []
    half = 15.5
    n = 0
    for side, (ax, az, horiz) in enumerate([(0, half, True), (0, -half, True), (half, 0, False), (-half, 0, False)]):
        for i in range(-3, 4):
            c = i * 4.4
            if (side == 0 and i == 0) or (side == 3 and i == 2) or (side == 2 and i == 2):
                continue   # gates
            n += 1
            pos = (c, GROUND_Y + 0.9, az) if horiz else (ax, GROUND_Y + 0.9, c)
            size = (4.3, 1.8, 0.05) if horiz else (0.05, 1.8, 4.3)
            kids.append(metal_box("Fence%d" % n, pos, size, (0.55, 0.57, 0.58)))
            postpos = (c - 2.2, GROUND_Y + 1.0, az) if horiz else (ax, GROUND_Y + 1.0, c - 2.2)
            kids.append(part("FencePost%d" % n, "Cylinder", GUNMETAL, postpos, (0.08, 1.0, 0.08)))
    return obj("Fence", None, None, None, None, kids)


def scenery_far():
    """Hills, trees and rocks beyond the fence (no colliders: nothing out there is in play)."""
    kids = []
    hills = [(-60, -70, 60, 14), (40, -85, 80, 18), (95, 10, 70, 16), (-95, 30, 80, 20), (10, 95, 90, 15),
             (-50, 90, 60, 12), (75, 80, 50, 11)]
    for i, (x, z, w, h) in enumerate(hills):
        kids.append(part("Hill%d" % (i + 1), "Sphere", (0.52, 0.5, 0.36), (x, -h * 0.35, z), (w, h * 2, w * 0.8)))
    trees = [(-22, 12), (-24, -6), (-20, -20), (21, 18), (24, -2), (19, -22), (-6, 24), (8, -24), (-14, 22),
             (15, 24), (-26, 2), (27, 9), (-10, -25), (26, -14), (-27, -14)]
    for i, (x, z) in enumerate(trees):
        s = 0.8 + (i * 37 % 10) / 20
        kids.append(obj("Tree%d" % (i + 1), (x, GROUND_Y, z), None, (s, s, s), None, [
            part("Trunk", "Cylinder", (0.35, 0.25, 0.15), (0, 1.0, 0), (0.3, 1.0, 0.3)),
            part("Crown", "Cone", (0.24, 0.35, 0.2), (0, 3.2, 0), (2.4, 3.5, 2.4)),
        ]))
    rocks = [(-18, -12), (18, 6), (4, 20), (-8, -19)]
    for i, (x, z) in enumerate(rocks):
        kids.append(part("Rock%d" % (i + 1), "Sphere", (0.5, 0.48, 0.44), (x, 0.2, z), (1.8, 1.0, 1.4), (0, i * 40, 10)))
    return obj("Surroundings", None, None, None, None, kids)


def camp():
    points = [obj(n, p) for n, p in ORIGINS.items()]
    goals = [obj(n, p) for n, p in GOALS.items()]
    heli_points = [
        obj("HoverPoint", HOVER),
        obj("HoverTarget", (HOVER[0], HOVER[1] + HOVER_VERTICAL, HOVER[2])),
        obj("ExitTarget", (EXIT[0], EXIT[1] - EXIT_VERTICAL, EXIT[2])),
    ] + [obj(n, p) for n, p in LANDING.items()]
    return obj("Camp", None, None, None, None, [
        obj("Ground", (0, GROUND_Y - 0.5, 0), None, None, [box_collider((300, 1, 300))], [
            obj("GroundMesh", (0, 0.5, 0), None, (30, 1, 30), [mesh("Plane", SAND, **tex("sand"))]),
        ], tag="Metal"),
        part("Yard", "Plane", (0.6, 0.55, 0.42), (0, GROUND_Y + 0.01, 0), (3.1, 1, 3.1), **tex("sand")),
        part("Road", "Plane", (0.5, 0.47, 0.38), (0, GROUND_Y + 0.015, 22), (0.6, 1, 1.5), **tex("tracks")),
        obj("CampCentre", CAMP_CENTRE),
        obj("SupplyStack", (0, GROUND_Y, 0), None, None, None, [
            metal_box("CrateBig", (0, 0.9, 0), (2.4, 1.8, 2.2), CRATE, surface="wood"),
            metal_box("CrateTop", (0.2, 2.25, -0.1), (1.4, 0.9, 1.2), (0.45, 0.38, 0.22), (0, 18, 0), surface="wood"),
            part("Tarp", "Box", (0.3, 0.34, 0.22), (0, 1.82, 0), (2.5, 0.06, 2.3), **tex("canvas")),
        ]),
        building("HQ", HQ_AT[0], HQ_AT[1], 5.0, 4.0, 3.4, CONCRETE, 0, 1),
        building("Barracks", -9.2, -1.0, 3.6, 7.0, 3.0, (0.52, 0.5, 0.4), 90, 1, surface="metal"),
        obj("Flag", (4.2, GROUND_Y, 4.9), None, None, None, [
            part("Pole", "Cylinder", GUNMETAL, (0, 3.0, 0), (0.08, 3.0, 0.08)),
            part("Cloth", "Box", (0.6, 0.1, 0.08), (0.55, 5.4, 0), (1.0, 0.6, 0.02)),
        ]),
        depot(),
        watchtower(),
        *[tent(n, x, z, facing((x, 0, z), GOALS[g])) for (n, (x, z)), g in zip(TENTS.items(), ("G1", "G2", "G3"))],
        crate_stack("Crates1", 1.6, -5.5, 4, 12),
        crate_stack("Crates2", -5.8, 9.5, 3, -30),
        crate_stack("Crates3", 7.5, -1.8, 2, 40),
        drums("Drums1", -4.4, 9.6),
        drums("Drums2", 3.8, 9.2),
        drums("Drums3", -12.4, -4.6),
        *goal_cover(),
        sandbags("Sandbags5", 11.8, 4.4, 3.0, 80),
        obj("Truck", (-1.0, GROUND_Y, -10.6), (0, 75, 0), None, None, [
            metal_box("Cargo", (0, 1.3, -0.8), (2.2, 1.6, 3.2), (0.3, 0.34, 0.26), surface="camo"),
            metal_box("Cab", (0, 1.1, 1.5), (2.1, 1.6, 1.4), (0.33, 0.37, 0.28), surface="camo"),
            part("Windscreen", "Box", GLASS, (0, 1.55, 2.21), (1.8, 0.6, 0.03)),
            *[part("Wheel%d" % i, "Cylinder", (0.1, 0.1, 0.1), (sx * 1.05, 0.42, sz), (0.84, 0.15, 0.84), (0, 0, 90))
              for i, (sx, sz) in enumerate([(-1, 1.4), (1, 1.4), (-1, -1.4), (1, -1.4)])],
        ]),
        obj("Helipad", (HOVER[0], GROUND_Y + 0.02, HOVER[2]), None, None, None, [
            part("Pad", "Cylinder", (0.42, 0.42, 0.4), (0, 0, 0), (5.0, 0.02, 5.0)),
            part("HBarA", "Box", (0.85, 0.82, 0.7), (-0.7, 0.03, 0), (0.3, 0.02, 2.0)),
            part("HBarB", "Box", (0.85, 0.82, 0.7), (0.7, 0.03, 0), (0.3, 0.02, 2.0)),
            part("HBarC", "Box", (0.85, 0.82, 0.7), (0, 0.03, 0), (1.4, 0.02, 0.3)),
        ]),
        fence(),
        scenery_far(),
        obj("OriginPoints", None, None, None, None, points),
        obj("ins", (HOVER[0], 0, HOVER[2])),
        obj("Goals", None, None, None, None, goals),
        obj("HeliPoints", None, None, None, None, heli_points),
    ])


def level4_scenery():
    """Level 4's extra cover: a burnt-out truck and barricades in the yard."""
    return obj("Level4Scenery", None, None, None, None, [
        sandbags("Barricade1", 2.5, 5.2, 2.6, 70),
        sandbags("Barricade2", -3.2, -4.6, 2.6, -30),
        metal_box("Wreck", (-7.8, GROUND_Y + 0.7, 1.2), (2.0, 1.4, 3.6), (0.18, 0.16, 0.15), (0, 20, 8)),
        drums("Drums4", 5.8, -6.2),
    ], active=False)


# ---------------------------------------------------------------------------------------------
# the player's helicopter: orbit rig, station, cabin, guns and effects

RIG = "Helicopter"
PLAYER = RIG + "/Player"
CAM = PLAYER + "/Main Camera"


def gun0():
    """The door gun: a heavy machine gun on its pintle."""
    return obj("Gun0", (0.27, -0.24, 0.8), None, None, [
        {"type": "Animation", "playAutomatically": False, "clips": [
            {"name": "Fire", "length": 0.1, "wrapMode": "Once", "tracks": [
                {"path": "Model", "position": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.03, "value": [0, 0.006, -0.05]},
                                               {"time": 0.1, "value": [0, 0, 0]}],
                 "rotation": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.03, "value": [-2.5, 0, 0]},
                              {"time": 0.1, "value": [0, 0, 0]}]}]},
            {"name": "Reload", "length": 1.6, "wrapMode": "Once", "tracks": [
                {"path": "Model", "position": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.35, "value": [0.04, -0.16, -0.06]},
                                               {"time": 1.2, "value": [0.04, -0.16, -0.06]}, {"time": 1.6, "value": [0, 0, 0]}],
                 "rotation": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.35, "value": [28, -12, 18]},
                              {"time": 1.2, "value": [28, -12, 18]}, {"time": 1.6, "value": [0, 0, 0]}]},
                {"path": "Model/AmmoBox", "position": [{"time": 0, "value": [0.09, -0.06, 0.02]}, {"time": 0.5, "value": [0.09, -0.06, 0.02]},
                                                       {"time": 0.7, "value": [0.25, -0.3, 0.02]}, {"time": 0.95, "value": [0.25, -0.3, 0.02]},
                                                       {"time": 1.15, "value": [0.09, -0.06, 0.02]}]}]},
        ]},
    ], [obj("Model", None, None, 0.8, None, [
        part("Receiver", "Box", GUNMETAL, (0, 0, 0), (0.11, 0.12, 0.34)),
        part("Barrel", "Cylinder", (0.1, 0.1, 0.11), (0, 0.01, 0.42), (0.035, 0.26, 0.035), (90, 0, 0)),
        part("Jacket", "Cylinder", (0.2, 0.2, 0.21), (0, 0.01, 0.28), (0.07, 0.12, 0.07), (90, 0, 0)),
        part("Grips", "Box", (0.12, 0.1, 0.08), (0, -0.03, -0.22), (0.16, 0.05, 0.05)),
        part("AmmoBox", "Box", (0.3, 0.33, 0.22), (0.09, -0.06, 0.02), (0.08, 0.12, 0.14)),
        part("SightPost", "Box", GUNMETAL, (0, 0.08, 0.1), (0.015, 0.05, 0.015)),
        # see-through, so that the glow of the shot effects shows through it
        obj("Flash", (0, 0.01, 0.72), None, (0.16, 0.16, 0.3), [mesh("Sphere", (1.0, 0.85, 0.45, 0.55), lit=False,
                                                                     transparent=True)]),
    ])])


def gun1():
    """The spare: a six-barrel minigun."""
    barrels = [part("Barrel%d" % i, "Cylinder", (0.1, 0.1, 0.11),
                    (0.03 * math.cos(i * math.pi / 3), 0.03 * math.sin(i * math.pi / 3), 0.36), (0.018, 0.24, 0.018), (90, 0, 0))
               for i in range(6)]
    return obj("Gun1", (0.27, -0.24, 0.8), None, None, [
        {"type": "Animation", "playAutomatically": False, "clips": [
            {"name": "Fire", "length": 0.067, "wrapMode": "Once", "tracks": [
                {"path": "Model/Barrels", "rotation": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.067, "value": [0, 0, 60]}]},
                {"path": "Model", "position": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.02, "value": [0, 0, -0.025]},
                                               {"time": 0.067, "value": [0, 0, 0]}]}]},
            {"name": "Reload", "length": 1.4, "wrapMode": "Once", "tracks": [
                {"path": "Model", "position": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.3, "value": [-0.02, -0.14, -0.05]},
                                               {"time": 1.0, "value": [-0.02, -0.14, -0.05]}, {"time": 1.4, "value": [0, 0, 0]}],
                 "rotation": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.3, "value": [24, 10, -20]},
                              {"time": 1.0, "value": [24, 10, -20]}, {"time": 1.4, "value": [0, 0, 0]}]}]},
        ]},
    ], [obj("Model", None, None, 0.8, None, [
        part("Housing", "Box", (0.22, 0.23, 0.2), (0, 0, 0), (0.13, 0.13, 0.3)),
        part("Motor", "Cylinder", GUNMETAL, (0, 0.0, -0.2), (0.09, 0.06, 0.09), (90, 0, 0)),
        part("Grips", "Box", (0.12, 0.1, 0.08), (0, -0.03, -0.26), (0.18, 0.05, 0.05)),
        part("Feed", "Box", (0.3, 0.33, 0.22), (-0.1, -0.04, 0.0), (0.07, 0.05, 0.2)),
        obj("Barrels", (0, 0.01, 0.0), None, None, None, barrels),
        obj("Flash", (0, 0.01, 0.66), None, (0.14, 0.14, 0.26), [mesh("Sphere", (1.0, 0.9, 0.6, 0.55), lit=False,
                                                                      transparent=True)]),
    ])], active=False)


def fx_particles(name, pos, rot, **ps):
    base = {"type": "ParticleSystem", "looping": True, "playOnAwake": True}
    base.update(ps)
    return obj(name, pos, rot, None, [base], active=False)


def player_rig():
    guns = obj("Guns", None, None, None, None, [gun0(), gun1()])
    fx = obj("FX", None, None, None, None, [
        # smoke and sparks at the muzzle while the gun works
        fx_particles("FE", (0.27, -0.23, 1.39), None, duration=0.5, emissionRate=28, lifetime=0.5, speed=1.6,
                     spreadAngle=30, startSize=0.05, endSize=0.28, startColor=[0.75, 0.72, 0.68, 0.55],
                     endColor=[0.7, 0.7, 0.7, 0], gravity=-0.05, maxParticles=40),
        # the flickering fire ball at the muzzle
        fx_particles("GolaFire", (0.27, -0.23, 1.37), None, duration=0.2, emissionRate=60, lifetime=0.06, speed=0.6,
                     spreadAngle=40, startSize=0.12, endSize=0.03, startColor=[1, 0.8, 0.35, 1],
                     endColor=[1, 0.4, 0.1, 0], maxParticles=20, additive=True),
        # spent cases thrown to the right and falling out of the door
        fx_particles("Shell1", (0.33, -0.26, 0.8), (0, 75, 0), duration=0.5, emissionRate=14, lifetime=0.7, speed=1.4,
                     spreadAngle=15, startSize=0.025, endSize=0.025, startColor=[0.85, 0.65, 0.25, 1],
                     endColor=[0.75, 0.55, 0.2, 1], gravity=0.9, maxParticles=20),
        fx_particles("Shell2", (0.31, -0.25, 0.76), (-20, 100, 0), duration=0.5, emissionRate=10, lifetime=0.7, speed=1.1,
                     spreadAngle=20, startSize=0.02, endSize=0.02, startColor=[0.9, 0.7, 0.3, 1],
                     endColor=[0.8, 0.6, 0.25, 1], gravity=0.9, maxParticles=20),
    ])
    sounds = obj("Sounds", None, None, None, None, [
        obj("Golfire", None, None, None, [{"type": "AudioSource", "clip": {"sound": "gun0_fire_loop"}, "loop": True,
                                           "volume": 0.8}], active=False),
        obj("Golasd", None, None, None, [{"type": "AudioSource", "clip": {"sound": "gun1_fire_loop"}, "loop": True,
                                          "volume": 0.8}], active=False),
    ])
    gm = {
        "type": "GameManager",
        "prefebFE": ref(CAM + "/FX/FE"),
        "GunMachine": ref(CAM + "/Guns/Gun0"),
        "explosion": ref(PLAYER + "/Explosion"),
        "shellgun1": ref(CAM + "/FX/Shell1"),
        "shellgun2": ref(CAM + "/FX/Shell2"),
        "guns": [ref(CAM + "/Guns/Gun0"), ref(CAM + "/Guns/Gun1")],
        "tick": ref("HUD/Controls/FireModes/Tick"),
        "golagun": ref(CAM + "/Guns/Gun1"),
        "golagunfire": ref(CAM + "/FX/GolaFire"),
        "golasd": ref(CAM + "/Sounds/Golasd", "AudioSource"),
        "golfire": ref(CAM + "/Sounds/Golfire", "AudioSource"),
        "ReloadSound": {"sound": "reload"},
        "playerBurstSound": {"sound": "empty_mag"},
        "shellSound": {"sound": "shell"},
        "playerGotHit": {"sound": "player_hit"},
        "muzzleFlash": ref(CAM + "/Guns/Gun0/Model/Flash", "MeshRenderer"),
        "rotationScript": ref(RIG, "CameraRotation"),
        "cameraPos": ref(CAM),
        "explosionSound": {"sound": "explosion"},
        "KillText": ref("HUD/KillText", "Text"),
        "prefebFireEffect": {"template": "HitEffect"},
        "targetPointer": {"texture": "crosshair"},
        "enemytargetpointer": {"texture": "crosshair_enemy"},
        "pointer_temp": {"texture": "crosshair_metal"},
        "hit1EnemyDownSound": {"sound": "radio_enemy_down"},
        "hit2GoodShotCommanderSound": {"sound": "radio_good_shot"},
        "hit3WellDoneSound": {"sound": "radio_well_done"},
        "hit4TheActionsHereSound": {"sound": "radio_action_here"},
        "hit5TheyWontGetAwaySound": {"sound": "radio_wont_get_away"},
        "guiSkin": {"skin": "gameplayHud"},
    }
    camera = obj("Main Camera", (0, 0.9070835, 0), None, None, [
        {"type": "Camera", "fieldOfView": 40, "nearClipPlane": 0.3, "farClipPlane": 400,
         "backgroundColor": [0.63, 0.72, 0.8, 1]},
        {"type": "AudioSource", "play_on_awake": False},
        gm,
        {"type": "MouseLock", "axes": 0, "sensitivityX": 0.5, "sensitivityY": 0.5,
         "minimumX": -62, "maximumX": 62, "minimumY": -24, "maximumY": 22},
        {"type": "CamreScript"},
        # R, Q, F and Space (and the game controller's X, Y, right shoulder and A) on a desktop
        {"type": "DesktopControls", "target": ref(CAM, "GameManager")},
    ], [guns, fx, sounds], tag="MainCamera")
    # The door wraps round both front corners of the cabin: the gunner sits 1 m behind the
    # door line and turns 62 degrees either way, so the pillars stand back beside him (about
    # 88 degrees off the door's normal) and sill and lintel run along the sides to them. At
    # the widest turn a pillar shows only at the edge of the view; the middle stays clear.
    cabin_parts = [
        part("Floor", "Box", (0.22, 0.23, 0.2), (0, -1.32, -0.3), (2.6, 0.08, 3.0)),
        part("Sill", "Box", (0.3, 0.31, 0.26), (0, -1.22, 1.12), (2.6, 0.14, 0.12)),
        part("SillL", "Box", (0.3, 0.31, 0.26), (-1.25, -1.22, 0.63), (0.12, 0.14, 1.0)),
        part("SillR", "Box", (0.3, 0.31, 0.26), (1.25, -1.22, 0.63), (0.12, 0.14, 1.0)),
        part("RoofPanel", "Box", (0.24, 0.26, 0.2), (0, 0.45, -0.2), (2.6, 0.08, 2.8)),
        part("Lintel", "Box", OLIVE, (0, 0.36, 1.12), (2.6, 0.1, 0.14)),
        part("LintelL", "Box", OLIVE, (-1.25, 0.36, 0.63), (0.14, 0.1, 1.0)),
        part("LintelR", "Box", OLIVE, (1.25, 0.36, 0.63), (0.14, 0.1, 1.0)),
        part("PillarL", "Box", OLIVE, (-1.25, -0.45, 0.08), (0.14, 1.7, 0.14)),
        part("PillarR", "Box", OLIVE, (1.25, -0.45, 0.08), (0.14, 1.7, 0.14)),
        part("BackWall", "Box", (0.26, 0.28, 0.22), (0, -0.45, -1.7), (2.6, 1.7, 0.08)),
        part("Seat", "Box", (0.15, 0.15, 0.13), (-0.1, -0.95, -0.55), (0.7, 0.12, 0.6)),
        # the gun's post stops well under the gun, below the view when it looks ahead
        part("Pintle", "Cylinder", GUNMETAL, (0.26, -1.06, 0.75), (0.06, 0.22, 0.06)),
        part("Strap", "Box", (0.5, 0.45, 0.1), (-1.12, 0.0, 0.12), (0.05, 0.5, 0.05)),
        # the outside, seen by the intro cameras
        # the nose stays behind the door line, out of the gunner's view when he turns to it
        part("Nose", "Sphere", OLIVE, (-2.3, -0.5, -0.6), (2.4, 2.1, 1.6)),
        part("NoseGlass", "Sphere", GLASS, (-2.9, -0.2, -0.6), (1.4, 1.2, 1.4)),
        part("Belly", "Box", OLIVE, (0, -1.55, -0.2), (3.2, 0.4, 3.0)),
        part("OuterRoof", "Box", OLIVE, (0, 0.62, -0.2), (3.4, 0.26, 3.0)),
        part("Engine", "Box", DARK_OLIVE, (0.4, 0.95, -0.2), (2.0, 0.5, 1.3)),
        obj("PlayerTail", (3.6, -0.1, -0.2), None, None, None, [
            part("Boom", "Cylinder", OLIVE, (0, 0, 0), (0.45, 2.2, 0.45), (0, 0, 90)),
            part("Fin", "Box", OLIVE, (2.1, 0.55, 0), (0.7, 1.2, 0.1), (0, 0, 20)),
            obj("TailRotorPivot", (2.15, 0.2, 0.3), (90, 0, 0), None, [{"type": "Rotate2"}], [
                part("TailBladeA", "Box", (0.12, 0.12, 0.12), (0, 0, 0), (1.7, 0.04, 0.16)),
                part("TailBladeB", "Box", (0.12, 0.12, 0.12), (0, 0, 0), (0.16, 0.04, 1.7)),
            ]),
        ]),
        # the rotor turns high enough above the door that its blades stay over the view
        part("Mast", "Cylinder", GUNMETAL, (0.4, 1.45, -0.2), (0.12, 0.28, 0.12)),
        obj("MainRotorPivot", (0.4, 1.75, -0.2), (-90, 0, 0), None, [{"type": "Rotate1"}], [
            part("BladeA", "Box", (0.1, 0.1, 0.1), (0, 0, 0), (7.0, 0.3, 0.04)),
            part("BladeB", "Box", (0.1, 0.1, 0.1), (0, 0, 0), (0.3, 7.0, 0.04)),
        ]),
        part("SkidL", "Box", GUNMETAL, (0, -1.95, -1.2), (3.6, 0.1, 0.1)),
        part("SkidR", "Box", GUNMETAL, (0, -1.95, 0.8), (3.6, 0.1, 0.1)),
    ]
    # The meshes hang from a visual-only Frame that sways with the flight (CabinSway); the
    # rules place heliInterier itself.
    cabin = obj("heliInterier", (-0.0170173, 1.294332, -0.1130926), None, None, [
        {"type": "CabinSway", "frame": ref(PLAYER + "/heliInterier/Frame"), "orbit": ref(RIG)},
    ], [obj("Frame", None, None, None, None, cabin_parts)])
    explosion = obj("Explosion", (0.6, 0.3, 2.2), None, None, [
        {"type": "ParticleSystem", "duration": 0.3, "emissionRate": 30, "burstCount": 40, "lifetime": 0.9,
         "speed": 3.0, "spreadAngle": 180, "startSize": 0.5, "endSize": 1.6, "startColor": [1, 0.65, 0.2, 1],
         "endColor": [0.25, 0.22, 0.2, 0], "gravity": -0.1, "maxParticles": 120, "additive": True},
    ], active=False)
    player = obj("Player", (0, 0.392745, 0), None, None, [box_collider((2.8, 2.8, 3.4), (0, 1.0, 0))], [
        cabin,
        camera,
        obj("Capsule", (0, 0.9, 0), None, None, [
            {"type": "CapsuleCollider", "radius": 0.6, "height": 2.2}], tag="Player"),
        explosion,
    ], tag="Player")
    start = (0, CAMP_CENTRE[1] + ORBIT_DISTANCE * math.sin(math.radians(ORBIT_PITCH)),
             -ORBIT_DISTANCE * math.cos(math.radians(ORBIT_PITCH)))
    return obj(RIG, start, (ORBIT_PITCH, 0, 0), None, [
        {"type": "CameraRotation", "target": ref("Camp/CampCentre"), "distanceMin": 16, "distanceMax": 21,
         "yMinLimit": 5, "yMaxLimit": 45},
    ], [player])


# ---------------------------------------------------------------------------------------------
# levels: enemy groups, intro cameras, objectives and briefings

# The per-level facts (intro seconds, troops, sortie, kill target) come from the level table
# the game reads too.
with open(os.path.join(CONTENT, "levels.json")) as _f:
    LEVEL_TABLE = json.load(_f)["levels"]
LEVELS = len(LEVEL_TABLE)
INTRO = [e["intro"] for e in LEVEL_TABLE]


def level_group(level):
    """What level `level` sends against the player (activated by the level controller)."""
    facts = LEVEL_TABLE[level - 1]
    slots = facts["troops"]["slots"]
    top, budget, heli = facts["troops"]["top"], facts["troops"]["budget"], facts.get("sortie", False)
    kids = [obj("GroundSpawner", None, None, None, [dict({
        "type": "Enemy Instantiate",
        "enemy1": {"template": slots[0]}, "enemy2": {"template": slots[1]}, "enemy3": {"template": slots[2]},
        "enemy4": {"template": slots[3]}, "enemy5": {"template": slots[4]}, "top_enemy": {"template": top},
        "enemytoinstaniate": budget})])]
    if heli:
        kids.append({"template": "EnemyHelicopter", "name": "EnemyHelicopter", "position": r3(HELI_START),
                     "rotation": [0, 52, 0]})
    return obj("Level%d" % level, None, None, None, None, kids, active=False)


def intro_camera(level):
    """A fly-over of the camp for the level's intro, ending near the player's helicopter."""
    length = INTRO[level - 1]
    start_angle = LEVEL_TABLE[level - 1]["introAngle"]
    sweep = 140 if length > 6 else 90
    n = 8
    pos_keys, rot_keys = [], []
    for i in range(n + 1):
        t = length * i / n
        u = i / n
        a = math.radians(start_angle + sweep * u)
        radius = 34 - 14 * u
        height = 22 - 12 * u
        p = (radius * math.sin(a), height, radius * math.cos(a))
        look = (0, 1.0 + 1.5 * (1 - u), 0)
        pos_keys.append({"time": round(t, 3), "value": r3(p)})
        rot_keys.append({"time": round(t, 3), "value": r3(look_euler(p, look))})
    return obj("IntroCam_L%d" % level, pos_keys[0]["value"], rot_keys[0]["value"], None, [
        {"type": "Camera", "fieldOfView": 48, "depth": 1, "farClipPlane": 400,
         "backgroundColor": [0.63, 0.72, 0.8, 1]},
        {"type": "Animation", "clip": {"clip": "FlyOver"}, "clips": [
            {"name": "FlyOver", "length": float(length), "wrapMode": "Once",
             "tracks": [{"path": "", "position": pos_keys, "rotation": rot_keys}]}]},
    ], active=False)


# ---- the retained UI

WHITE = [1, 1, 1, 1]


def ui(name, rect, comps=None, children=None, active=None):
    c = [{"type": "UIRect", "rect": r3(rect)}] + (comps or [])
    return obj(name, None, None, None, c, children, active=active)


def image(color, sprite=None):
    c = {"type": "Image", "color": r3(color)}
    if sprite:
        c["sprite"] = {"texture": sprite}
    return c


def text(s, size, color=WHITE, align=4, enabled=True):
    c = {"type": "Text", "text": s, "fontSize": size, "color": r3(color), "alignment": align}
    if not enabled:
        c["enabled"] = False
    return c


def button(name, rect, label, target, component, method, color=(0.12, 0.14, 0.12, 0.78), size=22, active=None):
    return ui(name, rect, [
        image(color),
        {"type": "Button", "onClick": [{"target": ref(target), "component": component, "method": method}]},
    ], [ui(name + "Label", rect, [text(label, size)])], active=active)


PANEL_BUTTON = (0.22, 0.36, 0.22, 0.95)


def panel(name, title, title_color, buttons, extra=None, comps=None):
    box = (390, 170, 500, 380)
    kids = [ui("Dim", (0, 0, 1280, 720), [image((0, 0, 0, 0.55))]),
            ui("Box", box, [image((0.1, 0.12, 0.1, 0.92))]),
            ui("Title", (box[0], box[1] + 18, box[2], 56), [text(title, 40, title_color)])]
    kids += extra or []
    kids += buttons
    return obj(name, None, None, None, (comps or []), kids, active=False)


def hud():
    gc = "GameController"
    bx = 490
    pause_panel = panel("PausePanel", "PAUSED", [1, 1, 1, 1], [
        button("Resume", (bx, 290, 300, 64), "RESUME", gc, "GameInner", "Resume", size=26, color=PANEL_BUTTON),
        button("Restart", (bx, 370, 300, 64), "RESTART", gc, "GameInner", "Restart", size=26, color=PANEL_BUTTON),
        button("MainMenu", (bx, 450, 300, 64), "MAIN MENU", gc, "GameInner", "MainMenub", size=26, color=PANEL_BUTTON),
    ], extra=[ui("ControlsLine", (390, 556, 500, 48), [
        text("", 17, [0.85, 0.9, 0.8, 1]),
        {"type": "ControlsText", "touchText": "",
         "mouseText": "{fire} fires \u00b7 {reload} reloads \u00b7 {gun} changes gun \u00b7 {mode} switches the fire mode \u00b7 "
                      "{scope} zooms",
         "capturedText": "Mouse aims \u00b7 left button or {fire} fires \u00b7 {scope} zooms \u00b7 {reload} reloads \u00b7 "
                         "{gun} changes gun \u00b7 {mode} switches the fire mode"}])],
        comps=[{"type": "FailPauseComp"}])
    fail_panel = panel("GameOverPanel", "MISSION FAILED", [1, 0.35, 0.3, 1], [
        button("Restart", (bx, 330, 300, 64), "TRY AGAIN", gc, "GameInner", "Restart", size=26, color=PANEL_BUTTON),
        button("MainMenu", (bx, 410, 300, 64), "MAIN MENU", gc, "GameInner", "MainMenub", size=26, color=PANEL_BUTTON),
    ], extra=[ui("Reason", (390, 250, 500, 50), [text("Your helicopter went down.", 22, [0.9, 0.9, 0.85, 1])])],
        comps=[{"type": "FailPauseComp"}])
    numbers = [ui("Level%dNumber" % i, (390, 248, 500, 38), [text("LEVEL %d" % i, 30, [1, 0.85, 0.35, 1])], active=False)
               for i in range(1, LEVELS + 1)]
    win_panel = panel("GameWinPanel", "MISSION COMPLETE", [0.5, 1, 0.5, 1], [
        button("NextLevel", (bx, 340, 300, 60), "NEXT LEVEL", gc, "GameInner", "NextLevel", size=26, color=PANEL_BUTTON),
        button("Restart", (bx, 408, 300, 56), "PLAY AGAIN", gc, "GameInner", "Restart", size=24, color=PANEL_BUTTON),
        button("MainMenu", (bx, 472, 300, 56), "MAIN MENU", gc, "GameInner", "MainMenub", size=24, color=PANEL_BUTTON),
    ], extra=[obj("LevelNumbers", None, None, None, None, numbers),
              ui("RewardLabel", (390, 288, 250, 40), [text("REWARD", 22, [0.9, 0.9, 0.85, 1], 5)]),
              ui("Reward", (650, 288, 200, 40), [text("0", 24, [1, 0.85, 0.35, 1], 3)])],
        comps=[{"type": "level_complete_analytics",
                "Levelnumber": [ref("HUD/Panels/GameWinPanel/LevelNumbers/Level%dNumber" % i) for i in range(1, LEVELS + 1)]},
               {"type": "money", "moneyReward": ref("HUD/Panels/GameWinPanel/Reward", "Text")}])
    # above the cross-hair in the middle of the view, under the health bar
    objectives = [ui("Objective_L%d" % i, (390, 136, 500, 128), [image((0.06, 0.08, 0.06, 0.85))], [
        ui("ObjTitle", (390, 144, 500, 40), [text("OBJECTIVE", 30, [1, 0.85, 0.35, 1])]),
        ui("ObjText", (400, 188, 480, 68), [text("Eliminate %d enemies at the base camp." % LEVEL_TABLE[i - 1]["killTarget"], 24)]),
    ], active=False) for i in range(1, LEVELS + 1)]
    briefings = [ui("Briefing_L%d" % i, (198, 622, 740, 56), [text("", 21, [0.85, 1, 0.8, 1], 3, enabled=False)])
                 for i in range(1, LEVELS + 1)]
    gm = CAM
    controls = obj("Controls", None, None, None, None, [
        button("FireButton", (1110, 520, 150, 150), "FIRE", gm, "GameManager", "BulletFire",
               color=(0.6, 0.12, 0.08, 0.8), size=30),
        button("ChangeGunButton", (960, 530, 130, 56), "GUN", gm, "GameManager", "change_gun"),
        obj("FireModes", None, None, None, None, [
            button("AutoButton", (20, 560, 150, 52), "AUTO", gm, "GameManager", "manual_Fire"),
            ui("Tick", (176, 566, 40, 40), [image((0.2, 0.8, 0.3, 0.95))], [
                ui("TickMark", (176, 566, 40, 40), [text("v", 28, [0.05, 0.15, 0.05, 1])])]),
            button("ManualButton", (20, 624, 150, 52), "MANUAL", gm, "GameManager", "autoFire"),
            button("ReloadButton", (960, 600, 130, 56), "RELOAD", gm, "GameManager", "ReloadWeapon"),
        ], active=False),
    ])
    return obj("HUD", None, None, None, [{"type": "Canvas", "referenceResolution": [1280, 720], "sortOrder": 0}], [
        ui("KillText", (440, 14, 400, 48), [text("KILL :0/8", 32, [1, 1, 1, 1])]),
        button("PauseButton", (1196, 100, 64, 56), "II", "GameController", "GameInner", "pause", size=28),
        ui("BriefingBar", (186, 616, 760, 68), [image((0, 0, 0, 0.55))], briefings),
        obj("Objectives", None, None, None, None, objectives),
        controls,
        obj("Panels", None, None, None, [{"type": "Canvas", "referenceResolution": [1280, 720], "sortOrder": 10}],
            [pause_panel, fail_panel, win_panel]),
    ])


def game_controller():
    return obj("GameController", None, None, None, [{
        "type": "GameInner",
        "pausepenel": ref("HUD/Panels/PausePanel"),
        "gameoverpanel": ref("HUD/Panels/GameOverPanel"),
        "gamewinpanel": ref("HUD/Panels/GameWinPanel"),
        "pausebutton": ref("HUD/PauseButton"),
        "EnemyToShow": [ref("Levels/Level%d" % i) for i in range(1, LEVELS + 1)],
        "killtext": ref("HUD/KillText"),
        "cut_scene_camera": [ref("IntroCameras/IntroCam_L%d" % i) for i in range(1, LEVELS + 1)],
        "rfbs_control": ref("HUD/Controls/FireModes"),
        "objectives": [ref("HUD/Objectives/Objective_L%d" % i) for i in range(1, LEVELS + 1)],
        "level4": ref("Scenery/Level4Scenery"),
        "level5": ref("Scenery/Level5Scenery"),
        "level6": ref("Scenery/Level6Scenery"),
        "obj_text": [ref("HUD/BriefingBar/Briefing_L%d" % i, "Text") for i in range(1, LEVELS + 1)],
        "ch": ref("HUD/BriefingBar"),
        "button": ref("HUD/Controls/FireButton", "Button"),
        "buttons": ref("HUD/Controls/ChangeGunButton", "Button"),
    }])


def lighting():
    return obj("Lighting", None, None, None, [{
        "type": "Lighting", "direction": r3((0.45, -0.72, 0.52)), "color": [1.0, 0.93, 0.8, 1], "intensity": 1.1,
        "ambient": [0.44, 0.46, 0.52, 1], "fog": True, "fogColor": [0.7, 0.74, 0.76, 1], "fogStart": 40,
        "fogEnd": 190, "sky": True, "skyZenith": [0.36, 0.55, 0.8, 1], "skyHorizon": [0.7, 0.74, 0.76, 1],
        "shadows": True, "shadowHeight": 0.0, "shadowStrength": 0.45, "contactShade": 0.35, "contactHeight": 0.8},
        {"type": "LevelLighting"}])


def scene():
    return {"comment": "Written by content/tools/make_level.py; edit the script, not this file.",
            "objects": [
                lighting(),
                camp(),
                player_rig(),
                obj("EnemyFireSound", (0, 1, 0), None, None, [
                    {"type": "AudioSource", "clip": {"sound": "enemy_fire"}, "loop": True, "volume": 0.45}]),
                game_controller(),
                hud(),
                obj("Levels", None, None, None, None, [level_group(i) for i in range(1, LEVELS + 1)]),
                obj("IntroCameras", None, None, None, None, [intro_camera(i) for i in range(1, LEVELS + 1)]),
                obj("Scenery", None, None, None, None, [
                    level4_scenery(), obj("Level5Scenery", active=False), obj("Level6Scenery", active=False)]),
            ]}


def templates():
    t = {}
    for k in range(1, 6):
        t["Soldier_%d" % k] = rifleman("Soldier_%d" % k, k)
        t["Veteran_%d" % k] = rifleman("Veteran_%d" % k, k, ai="HeliSoldierAttackAI", speed=1.05, colours="black")
    t["TopSoldier"] = top_soldier()
    t["Climber"] = climber()
    t["Marine_Troop_RocketGun"] = rocket_trooper()
    t["HeliTrooper_Sitting"] = heli_trooper("HeliTrooper_Sitting", "HeliSittingEnemy", "Land1")
    for k in range(1, 4):
        t["HeliTrooper_Standing%d" % k] = heli_trooper("HeliTrooper_Standing%d" % k, "HeliStandingEnemy", "Land%d" % (k + 1))
    t["EnemyHelicopter"] = enemy_helicopter()
    t["MuzzleFlash"] = muzzle_flash()
    t["HitEffect"] = hit_effect()
    return t


# ---------------------------------------------------------------------------------------------
# template inheritance: a template that differs little from one written before names it as
# its base and lists only what differs (the loader's rules, mirrored by `inherit` below)

PLACEMENT = ("tag", "active", "position", "rotation", "scale")


def renamed(j, frm, to):
    """`j` with references into the root `frm` pointing into `to`."""
    if isinstance(j, dict):
        out = {k: renamed(v, frm, to) for k, v in j.items()}
        r = out.get("ref")
        if isinstance(r, str) and (r == frm or r.startswith(frm + "/")):
            out["ref"] = to + r[len(frm):]
        return out
    if isinstance(j, list):
        return [renamed(v, frm, to) for v in j]
    return j


def inherit(base, derived):
    """The template the loader makes of `derived` on `base` (see platform/content/expand.h)."""
    out = json.loads(json.dumps(base))
    for k, v in derived.items():
        if k in ("base", "name"):
            continue
        if k in PLACEMENT:
            out[k] = v
        elif k == "components":
            comps = out.setdefault("components", [])
            used = [False] * len(comps)
            for c in v:
                i = next((i for i, b in enumerate(comps) if not used[i] and b.get("type") == c["type"]), None)
                if i is None:
                    comps.append(c)
                    used.append(True)
                else:
                    used[i] = True
                    comps[i].update(c)
        elif k == "children":
            kids = out.setdefault("children", [])
            for c in v:
                match = next((b for b in kids if b.get("name") == c.get("name")), None)
                if match is None:
                    kids.append(c)
                else:
                    match.update(inherit(match, c))
    out["name"] = derived["name"]
    return renamed(out, base["name"], derived["name"])


def difference(full, base):
    """What `full` adds to `base` in the form `inherit` reads; None when it cannot be said."""
    d = {}
    for k in PLACEMENT:
        if full.get(k) != base.get(k):
            if k not in full:
                return None
            d[k] = full[k]
    comps, base_comps = full.get("components", []), base.get("components", [])
    used = [False] * len(base_comps)
    entries = []
    for c in comps:
        i = next((i for i, b in enumerate(base_comps) if not used[i] and b.get("type") == c["type"]), None)
        if i is None:
            entries.append(c)
            continue
        used[i] = True
        b = base_comps[i]
        if any(k not in c for k in b):
            return None
        entries.append(dict({"type": c["type"]}, **{k: v for k, v in c.items() if b.get(k) != v}))
    # An entry that changes nothing stays only to hold the place of a later one of its type.
    out_comps, needed = [], set()
    for e in reversed(entries):
        if len(e) > 1 or e["type"] in needed:
            out_comps.insert(0, e)
            needed.add(e["type"])
    if out_comps:
        d["components"] = out_comps
    kids, base_kids = full.get("children", []), {c["name"]: c for c in base.get("children", [])}
    if any(n not in [c["name"] for c in kids] for n in base_kids):
        return None
    out_kids = []
    for c in kids:
        if c["name"] not in base_kids:
            out_kids.append(c)
            continue
        sub = difference(c, base_kids[c["name"]])
        if sub is None:
            return None
        if sub:
            out_kids.append(dict({"name": c["name"]}, **sub))
    if out_kids:
        d["children"] = out_kids
    return d


def with_bases(templates):
    """Each template as written: on the base (an earlier template written whole) that says it
    in the fewest words, when that is under half its own size; else whole."""
    out, whole = {}, {}
    for name, t in templates.items():
        best = None
        for bname, b in whole.items():
            d = difference(t, renamed(b, bname, name))
            if d is None:
                continue
            d = dict({"base": bname, "name": name}, **d)
            if inherit(b, d) != t:
                continue
            if best is None or len(dumps(d)) < len(dumps(best)):
                best = d
        if best is not None and len(dumps(best)) * 2 < len(dumps(t)):
            out[name] = best
        else:
            out[name] = whole[name] = t
    return out


def main():
    import sys
    check = "--check" in sys.argv[1:]
    for name, t in with_bases(templates()).items():
        write_json(os.path.join(CONTENT, "templates", name + ".json"), t)
    write_json(os.path.join(CONTENT, "scenes", "level.json"), scene())
    for name, c in CLIPS.items():
        write_json(os.path.join(CONTENT, "clips", name + ".json"), c)
    clip_dir = os.path.join(CONTENT, "clips")
    stale = [os.path.join(clip_dir, f) for f in sorted(os.listdir(clip_dir)) if f.endswith(".json")
             and os.path.join(clip_dir, f) not in OUTPUT] if os.path.isdir(clip_dir) else []
    if check:
        differ = []
        for path, text in OUTPUT.items():
            try:
                with open(path) as f:
                    same = f.read() == text
            except OSError:
                same = False
            if not same:
                differ.append(path)
        for path in differ + stale:
            print("make_level.py: %s is not what the generator writes; run content/tools/make_level.py"
                  % os.path.relpath(path, CONTENT), file=sys.stderr)
        sys.exit(1 if differ or stale else 0)
    for path, text in OUTPUT.items():
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
    for path in stale:
        os.remove(path)


if __name__ == "__main__":
    main()
