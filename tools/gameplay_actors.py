"""The playable part of the Gameplay scene, written by make_gameplay_level.py next to the environment.

    scene_objects(ground, player_start, spawn_count)  the player, managers, boss and HUD (root objects)
                                                       (the player's arsenal: gameplay_weapons)
    asset_files()                                      creature templates, animation controllers, schedules

Everything a fight is tuned by sits in the tables below (ANIMALS, GORILLAS), so balancing is one edit
and one re-run. Reference points the numbers are set against: the player has 100 life points, walks at
2.2, runs at 4.5 and sprints at 7.5 units/s; the rifle deals 25 a shot (10 shots/s, 30 + 90 rounds),
the pistol 18.

Creatures stand on layer 13 (the weapons' creature layer: the hit object or an ancestor takes the
damage), with a kinematic body so their colliders follow the navigation agent. The player is on 11, the
kit's NPCs on 12: an animal's bite collects both.
"""

import json
import os

import gameplay_feedback
import gameplay_hud
import gameplay_weapons
import promo_panel
import settings_panel

CREATURE_LAYER = 13
BITE_TARGETS = [11, 12]  # the player, the kit's NPCs
CREATURES = "templates/creatures/"
CONTROLLERS = "controllers/"
SCHEDULES = "schedules/"

# --- Balance ------------------------------------------------------------------------------------------
# Attackers: a wolf dies to 4 rifle hits and bites for 8 about once a second, so a pack of three at the
# player's throat takes him down in about 4 s but can be shot down in the time it takes to close in from
# its detection range. Boars are tougher and charge faster than the player runs but see poorly; bears
# are slow, take 12 rifle hits and bite hard. Every attacker outruns a running player and loses to a
# sprinting one, so fleeing is possible but costs the sprint. Prey (deer, rabbit) flees at walk + run:
# a deer just outruns a sprint, a rabbit is a quick shot for a few coins.
ANIMALS = {
    "wolf": dict(attacker=True, health=100, reward=20, walk=2.2, run=6.0, detect=28, attack_at=1.9,
                 bite=8, bite_radius=1.0, attack_length=0.9, bite_time=0.4, agent_radius=0.5),
    "boar": dict(attacker=True, health=150, reward=25, walk=1.8, run=6.5, detect=18, attack_at=1.8,
                 bite=12, bite_radius=1.0, attack_length=1.2, bite_time=0.5, agent_radius=0.5),
    "bear": dict(attacker=True, health=300, reward=50, walk=1.6, run=5.2, detect=22, attack_at=2.6,
                 bite=22, bite_radius=1.4, attack_length=1.6, bite_time=0.7, agent_radius=0.8),
    "deer": dict(attacker=False, health=60, reward=10, walk=1.8, run=5.2, detect=20, agent_radius=0.5),
    "rabbit": dict(attacker=False, health=25, reward=5, walk=1.0, run=5.0, detect=12, agent_radius=0.3),
}
# Mini gorillas come two or more at a time with a wave; the boss takes about 240 rifle hits, so its
# fight lasts long enough for its leaps and grabs and needs more than the starting ammunition.
# leap: apex of an air attack; leap_from: how close the air attack leap starts, which is also half the
# length of a flight bound (minis bound 16 ahead at about 16 units/s).
GORILLAS = {
    "mini": dict(health=250, reward=40, scale=0.75, run=6.5, leap=5.0, leap_from=8),
    "boss": dict(health=6000, reward=500, scale=1.35, run=7.0, leap=7.0, leap_from=14),
}
PATROL_AREA = [60, 60]  # half-sizes: the open ground between the clearing and the ridge forest

# --- Sounds -------------------------------------------------------------------------------------------
# Each creature's AIAudioManager clips, by the index its bindings pass. Clip 0 is the death cry: an
# index out of range picks a random clip but never clip 0, so a living creature never dies aloud.
DEATH, ATTACK, HURT, LEAP = 0, 1, 2, 3
ANIMAL_CLIPS = ["synth:death_cry", "synth:bite", "synth:hurt"]
GORILLA_CLIPS = ["synth:death_cry", "synth:growl", "synth:hurt", "synth:roar"]
# The one clip set sounds like each kind through its source's pitch; volume is the sound's cap (0..1)
# under the game manager's sound setting. Heard in 3D: full inside 3 m, fading out towards 60 m.
VOICES = {
    "wolf": dict(pitch=1.15, volume=0.8), "boar": dict(pitch=0.85, volume=0.8),
    "bear": dict(pitch=0.65, volume=1.0), "deer": dict(pitch=1.3, volume=0.6),
    "rabbit": dict(pitch=1.8, volume=0.5), "mini": dict(pitch=0.9, volume=0.9),
    "boss": dict(pitch=0.6, volume=1.0),
}


def voice(kind, clips):
    """The creature's audio source and its AIAudioManager."""
    v = VOICES[kind]
    return [{"type": "AudioSource", "playOnAwake": False, "pitch": v["pitch"], "spatialBlend": 1,
             "minDistance": 3, "maxDistance": 60},
            {"type": "AIAudioManager", "audioClips": clips, "volume": v["volume"]}]


def play_audio(target, index):
    return {"target": target, "component": "AIAudioManager", "operation": "PlayAudio", "arg": index}

# --- Bodies -------------------------------------------------------------------------------------------
# Primitive-built quadrupeds: legs at the corners of the torso, a head forward, the kind's features.
BODIES = {
    "wolf": dict(leg=0.45, torso=[0.38, 0.42, 1.1], head=[0.26, 0.26, 0.4], coat="#7b7e82",
                 legs="#595b5f", feature="ears", tail=[0.1, 0.1, 0.45]),
    "boar": dict(leg=0.32, torso=[0.56, 0.56, 1.15], head=[0.36, 0.36, 0.46], coat="#43301f",
                 legs="#2f2116", feature="tusks", tail=[0.05, 0.05, 0.2]),
    "bear": dict(leg=0.6, torso=[0.95, 0.95, 1.8], head=[0.5, 0.5, 0.56], coat="#6b4a2b",
                 legs="#563b22", feature="round_ears", tail=[0.14, 0.14, 0.14]),
    "deer": dict(leg=0.8, torso=[0.4, 0.5, 1.2], head=[0.2, 0.24, 0.38], coat="#b08a5a",
                 legs="#8c6c45", feature="antlers", tail=[0.1, 0.14, 0.1], neck=0.45),
    "rabbit": dict(leg=0.08, torso=[0.22, 0.24, 0.34], head=[0.15, 0.15, 0.17], coat="#f2f0ea",
                   legs="#dcd8cf", feature="long_ears", tail=[0.1, 0.1, 0.1]),
}


def mesh(shape, size, color, offset=None, material=None):
    c = {"type": "MeshRenderer", "shape": shape, "size": [round(v, 3) for v in size], "color": color}
    if offset:
        c["offset"] = [round(v, 3) for v in offset]
    if material:
        c["material"] = material
    return c


def part(name, position, components=None, children=None, rotation=None, layer=CREATURE_LAYER):
    o = {"name": name, "layer": layer, "position": [round(v, 3) for v in position]}
    if rotation:
        o["rotation"] = rotation
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def head_features(kind, b):
    hw, hh, hl = b["head"]
    if b["feature"] == "ears":
        return [part("Left Ear", [-hw * 0.3, hh * 0.45, -hl * 0.1], [mesh("Cone", [0.08, 0.14, 0.06], b["coat"])]),
                part("Right Ear", [hw * 0.3, hh * 0.45, -hl * 0.1], [mesh("Cone", [0.08, 0.14, 0.06], b["coat"])]),
                part("Snout", [0, -hh * 0.1, hl * 0.5], [mesh("Box", [0.12, 0.1, 0.16], b["legs"])])]
    if b["feature"] == "tusks":
        tusk = "#e8e0c8"
        return [part("Snout", [0, -hh * 0.1, hl * 0.5], [mesh("Cylinder", [0.2, 0.12, 0.2], "#5a4030")],
                     rotation=[90, 0, 0]),
                part("Left Tusk", [-0.09, -hh * 0.2, hl * 0.45], [mesh("Cone", [0.04, 0.16, 0.04], tusk)],
                     rotation=[-30, 0, 0]),
                part("Right Tusk", [0.09, -hh * 0.2, hl * 0.45], [mesh("Cone", [0.04, 0.16, 0.04], tusk)],
                     rotation=[-30, 0, 0]),
                part("Mane", [0, hh * 0.4, -hl * 0.5], [mesh("Box", [0.08, 0.14, 0.5], "#22170f", material="fur")])]
    if b["feature"] == "round_ears":
        return [part("Left Ear", [-hw * 0.35, hh * 0.45, -hl * 0.1], [mesh("Sphere", [0.14, 0.14, 0.06], b["coat"])]),
                part("Right Ear", [hw * 0.35, hh * 0.45, -hl * 0.1], [mesh("Sphere", [0.14, 0.14, 0.06], b["coat"])]),
                part("Snout", [0, -hh * 0.12, hl * 0.5], [mesh("Sphere", [0.22, 0.18, 0.22], "#8a6a48")])]
    if b["feature"] == "antlers":
        antler = "#d9c9a8"

        def rack(side):
            x = side * hw * 0.3
            return part(("Left" if side < 0 else "Right") + " Antler", [x, hh * 0.45, -hl * 0.1],
                        [mesh("Cylinder", [0.03, 0.36, 0.03], antler, offset=[0, 0.18, 0])],
                        rotation=[-10, 0, side * 25],
                        children=[part("Tine", [0, 0.22, 0], [mesh("Cylinder", [0.025, 0.18, 0.025], antler,
                                                                      offset=[0, 0.09, 0])],
                                       rotation=[-40, 0, 0])])
        return [rack(-1), rack(1),
                part("Muzzle", [0, -hh * 0.15, hl * 0.45], [mesh("Sphere", [0.12, 0.12, 0.14], "#6e5538")])]
    if b["feature"] == "long_ears":
        return [part("Left Ear", [-0.04, hh * 0.5, -0.02], [mesh("Capsule", [0.05, 0.18, 0.03], b["coat"],
                                                                 offset=[0, 0.09, 0])], rotation=[-15, 0, -8]),
                part("Right Ear", [0.04, hh * 0.5, -0.02], [mesh("Capsule", [0.05, 0.18, 0.03], b["coat"],
                                                                offset=[0, 0.09, 0])], rotation=[-15, 0, 8]),
                part("Nose", [0, 0, hl * 0.5], [mesh("Sphere", [0.03, 0.03, 0.03], "#d99aa0")])]
    raise ValueError(kind)


def animal_body(kind):
    """The MeshRenderer tree of an animal and the extents its collider needs."""
    b = BODIES[kind]
    leg = b["leg"]
    tw, th, tl = b["torso"]
    hw, hh, hl = b["head"]
    torso_y = leg + th * 0.45
    neck = b.get("neck", 0.0)
    head_pos = [0, th * 0.3 + neck, tl * 0.5 + hl * 0.2]
    mouth = [0, -hh * 0.15, hl * 0.6]
    head = part("Head", head_pos, [mesh("Sphere", [hw, hh, hl], b["coat"], material="fur")],
                children=head_features(kind, b) + [part("Mouth", mouth)])
    torso_children = [head, part("Tail", [0, th * 0.15, -tl * 0.5],
                                 [mesh("Sphere", b["tail"], b["coat"], material="fur")])]
    if neck:
        torso_children.append(part("Neck", [0, th * 0.15, tl * 0.42],
                                   [mesh("Capsule", [hw * 0.8, neck + th * 0.3, hw * 0.8], b["coat"],
                                         offset=[0, (neck + th * 0.3) * 0.4, 0])], rotation=[25, 0, 0]))
    torso = part("Torso", [0, torso_y, 0], [mesh("Sphere", [tw, th, tl], b["coat"], material="fur")],
                 children=torso_children)
    legs = []
    thick = max(0.05, tw * 0.22)
    for (name, sx, sz) in [("Front Left Leg", -1, 1), ("Front Right Leg", 1, 1), ("Hind Left Leg", -1, -1),
                           ("Hind Right Leg", 1, -1)]:
        legs.append(part(name, [sx * tw * 0.3, leg + 0.02, sz * tl * 0.32],
                         [mesh("Capsule", [thick, leg + 0.06, thick], b["legs"], offset=[0, -(leg + 0.06) / 2, 0])]))
    top = torso_y + max(th * 0.5, head_pos[1] + hh * 0.5)
    front = tl * 0.5 + hl * 0.7
    mouth_world = [0, torso_y + head_pos[1] + mouth[1], head_pos[2] + mouth[2]]
    return [torso] + legs, dict(top=top, front=front, back=tl * 0.5 + 0.05, width=tw, mouth=mouth_world)


def animal_template(kind):
    a = ANIMALS[kind]
    children, ext = animal_body(kind)
    length = ext["front"] + ext["back"]
    ai = {"type": "AnimalAI", "escapeFromPlayer": not a["attacker"], "findPlayer": a["attacker"],
          "walkSpeed": a["walk"], "runSpeed": a["run"], "targetDetectionRadius": a["detect"],
          "patrolArea": PATROL_AREA, "patrolAreaOffset": [0, 0], "whoIsTarget": BITE_TARGETS}
    if a["attacker"]:
        ai.update({"minDistanceToAttack": a["attack_at"], "attackRadius": a["bite_radius"],
                   "detectionTransform": "Torso/Head/Mouth"})
    root = {
        "name": kind.capitalize(), "tag": "Animal", "layer": CREATURE_LAYER,
        "components": [
            {"type": "BoxCollider", "size": [round(ext["width"] + 0.04, 3), round(ext["top"], 3), round(length, 3)],
             "center": [0, round(ext["top"] / 2, 3), round((ext["front"] - ext["back"]) / 2, 3)]},
            {"type": "Rigidbody", "mass": 40, "isKinematic": True, "useGravity": False},
            {"type": "NavAgent", "speed": a["walk"], "acceleration": 14, "angularSpeed": 360,
             "stoppingDistance": 0.2, "radius": a["agent_radius"], "height": round(max(ext["top"], 0.4), 2)},
            {"type": "Animator", "controller": CONTROLLERS + kind + ".json"},
            {"type": "AIHealthManager", "maxHealth": a["health"], "removeBodyOnDie": True,
             "deathAnimName": "Die", "killReward": a["reward"],
             "OnGetDamage": [{"target": ".", "component": "AnimalAI", "operation": "OnGetDamageReaction"},
                             play_audio(".", HURT)],
             "OnDie": [play_audio(".", DEATH)]},
            ai,
        ] + voice(kind, ANIMAL_CLIPS),
        "children": children,
    }
    return {"kind": "template", "name": kind.capitalize(), "root": root}


def state_transitions(states):
    """Each movement state goes to whichever state the animal's bools name; Die is left only by a new life."""
    wants = {"Walk": "isWalking", "Run": "isRunning", "Attack": "isAttacking"}
    out = []
    for src in states:
        for dst in states:
            if dst == src:
                continue
            if dst == "Idle":
                conds = [{"parameter": p, "mode": "false"} for p in wants.values()]
            else:
                conds = [{"parameter": wants[dst], "mode": "true"}]
            out.append({"from": src, "to": dst, "conditions": conds, "duration": 0.15})
    return out


def animal_controller(kind):
    a = ANIMALS[kind]
    states = [{"name": "Idle", "length": 2.0, "loop": True},
              {"name": "Walk", "length": 1.0, "loop": True},
              {"name": "Run", "length": 0.6, "loop": True}]
    moving = ["Idle", "Walk", "Run"]
    if a["attacker"]:
        # The bite lands part-way through the lunge; the looped state bites again each cycle, and is heard
        # as it lands.
        states.append({"name": "Attack", "length": a["attack_length"], "loop": True,
                       "events": [{"time": a["bite_time"], "operation": "ApplyDamage", "arg": float(a["bite"])},
                                  {"time": a["bite_time"], "operation": "PlayAudio", "arg": ATTACK}]})
        moving.append("Attack")
    states.append({"name": "Die", "length": 1.2, "loop": False})
    return {"kind": "asset", "type": "AnimatorController",
            "parameters": [{"name": p, "type": "bool", "default": False}
                           for p in ("isWalking", "isRunning", "isAttacking")],
            "layers": [{"name": "Base", "defaultState": "Idle"}],
            "states": states, "transitions": state_transitions(moving)}


def gorilla_controller():
    # Driven by GorillaAI's parameters; the key frames call its operations (take-off, blow, landing,
    # seize, release). A leap is three states: the take-off clip calls Jump, "Airborne" loops while the
    # ground ray finds nothing, and "Land" calls the landing shock once the ground is under the feet
    # again; a leap that never leaves the ground ray (nothing launched it) ends with its clip. Every
    # one of them comes back through Idle, so a gorilla whose leap parameter stays set leaps again.
    # Once Grab has seized, only the throw leads out of the grab clip, so the NPC is never left held.
    bools = ["isGrounded", "isRunning", "isAttacking", "jump", "grab", "throw"]

    def go(src, dst, conds, **extra):
        t = {"from": src, "to": dst, "conditions": [{"parameter": p, "mode": m} for (p, m) in conds],
             "duration": 0.12}
        t.update(extra)
        return t

    calm = [("isRunning", "false"), ("isAttacking", "false"), ("jump", "false"), ("grab", "false")]
    # A strike and a grab start only once the gorilla has stopped running: a fleeing or chasing one
    # still carries the last strike's "isAttacking" and would swap between running and striking.
    moves = [("Leap", [("jump", "true")]), ("Grab", [("grab", "true"), ("isRunning", "false")]),
             ("Attack", [("isAttacking", "true"), ("isRunning", "false")]),
             ("Run", [("isRunning", "true"), ("jump", "false")]), ("Idle", calm)]
    transitions = []
    for src in ["Idle", "Run", "Attack"]:
        transitions += [go(src, dst, cond) for (dst, cond) in moves if dst != src]
    transitions.append(go("Grab", "Throw", [("throw", "true")], exitTime=1.0))
    transitions += [go("Grab", dst, cond + [("throw", "false")]) for (dst, cond) in moves if dst != "Grab"]
    transitions.append(go("Throw", "Idle", [], exitTime=1.0))
    transitions.append(go("Leap", "Airborne", [("isGrounded", "false")], duration=0.05))
    transitions.append(go("Leap", "Idle", [("isGrounded", "true")], exitTime=1.0))
    transitions.append(go("Airborne", "Land", [("isGrounded", "true")], duration=0.05))
    transitions.append(go("Land", "Idle", [], exitTime=1.0))
    return {"kind": "asset", "type": "AnimatorController",
            "parameters": [{"name": p, "type": "bool", "default": p == "isGrounded"} for p in bools]
            + [{"name": "attack", "type": "int", "default": 0}],
            "layers": [{"name": "Base", "defaultState": "Idle"}],
            "states": [{"name": "Idle", "length": 2.0, "loop": True},
                       {"name": "Run", "length": 0.7, "loop": True},
                       {"name": "Attack", "length": 1.1, "loop": True,
                        "events": [{"time": 0.55, "operation": "ApplyDamageOnTargets", "arg": 20.0},
                                   {"time": 0.55, "operation": "PlayAudio", "arg": ATTACK}]},
                       {"name": "Leap", "length": 0.7, "loop": False,
                        "events": [{"time": 0.3, "operation": "Jump"},
                                   {"time": 0.3, "operation": "PlayAudio", "arg": LEAP}]},
                       {"name": "Airborne", "length": 0.6, "loop": True},
                       {"name": "Land", "length": 0.6, "loop": False,
                        "events": [{"time": 0.05, "operation": "AddExplosiveForceOnLand"}]},
                       {"name": "Grab", "length": 1.6, "loop": False,
                        "events": [{"time": 0.4, "operation": "Grab"}]},
                       {"name": "Throw", "length": 0.8, "loop": False,
                        "events": [{"time": 0.35, "operation": "Throw"}]},
                       {"name": "Die", "length": 2.0, "loop": False}],
            "transitions": transitions}


def gorilla_object(name, g, schedule, attack_player, extra_health=None, main_boss=False, active=None, in_scene=False):
    s = g["scale"]
    at = name + "/" if in_scene else ""  # references start at the scene's roots there
    fur, skin = ("#2b2b2e", "#4a4038") if main_boss else ("#3d3a38", "#5a4e44")
    # Health given in full, so the boss bar reads full at its start whichever component starts first.
    health = {"type": "AIHealthManager", "maxHealth": g["health"], "health": g["health"],
              "removeBodyOnDie": not main_boss,
              "deathAnimName": "Die", "killReward": g["reward"]}
    health.update(extra_health or {})
    me = name if in_scene else "."
    health["OnGetDamage"] = health.get("OnGetDamage", []) + [play_audio(me, HURT)]
    health["OnDie"] = health.get("OnDie", []) + [play_audio(me, DEATH)]
    # The boss's health bar follows every hit and its death (the gorilla writes the bar's fill itself).
    if main_boss:
        ui = {"target": me, "component": "GorillaAI", "operation": "UpdateGorillaHealthUI"}
        health["OnGetDamage"] = health.get("OnGetDamage", []) + [ui]
        health["OnDie"] = health.get("OnDie", []) + [ui]

    def p(v):
        return [round(x * s, 3) for x in v]

    def arm(side):
        x = side * 0.55
        return part(("Left" if side < 0 else "Right") + " Arm", p([x, 1.55, 0.05]),
                    [mesh("Capsule", p([0.3, 1.0, 0.3]), fur, offset=p([0, -0.45, 0.05]), material="fur")],
                    rotation=[-12, 0, side * 10],
                    children=[part("Fist", p([0, -0.95, 0.1]), [mesh("Sphere", p([0.3, 0.28, 0.3]), skin)],
                                   children=[grabber()] if side > 0 else None)])

    def grabber():
        # A body for the seized NPC's leg joint to hold on to; the gorilla moves it with its hand.
        return part("Grabber", [0, 0, 0], [{"type": "Rigidbody", "isKinematic": True, "useGravity": False}])

    def leg(side):
        return part(("Left" if side < 0 else "Right") + " Leg", p([side * 0.25, 0.6, -0.1]),
                    [mesh("Capsule", p([0.3, 0.65, 0.3]), fur, offset=p([0, -0.3, 0]), material="fur")])

    o = {"name": name, "tag": "Gorilla", "layer": CREATURE_LAYER,
         "components": [
             {"type": "CapsuleCollider", "radius": round(0.5 * s, 3), "height": round(1.9 * s, 3),
              "center": [0, round(0.95 * s, 3), 0]},
             {"type": "Rigidbody", "mass": round(160 * s, 1), "freezeRotation": True},
             {"type": "Animator", "controller": CONTROLLERS + "gorilla.json",
              "bones": [{"bone": "Hips", "path": "Torso"}, {"bone": "Head", "path": "Torso/Head"},
                        {"bone": "LeftUpperArm", "path": "Left Arm"}, {"bone": "LeftHand", "path": "Left Arm/Fist"},
                        {"bone": "RightUpperArm", "path": "Right Arm"},
                        {"bone": "RightHand", "path": "Right Arm/Fist"},
                        {"bone": "LeftUpperLeg", "path": "Left Leg"}, {"bone": "RightUpperLeg", "path": "Right Leg"}]},
             # Blows start within the reach of the attack box (Strike 1.0 ahead, 0.9 deep), so a soldier
             # at the threshold is still hit. The ground ray reaches a little below the feet, so any real leap leaves it and its landing
             # is where the feet touch down; the obstacle ray (0.7 of it) still reaches past the body.
             {"type": "GorillaAI", "isMainBoss": main_boss, "runSpeed": g["run"], "jumpHeight": 2.5,
              "airAttackJumpHeight": g["leap"], "minDistanceFromTargetToJump": g["leap_from"],
              "minDistanceFromTargetToAttack": round(1.7 * s, 2), "lookAtSmoothness": 0.4,
              "detectableLayers": [0], "detectionRange": round(0.5 + 0.7 * s, 2), "radius": 8 * s,
              "force": 10 * s,
              "detectionArea": [round(0.8 * s, 2), round(1.0 * s, 2), round(0.9 * s, 2)],
              "detectionTransform": at + "Strike", "npcGrabber": at + "Right Arm/Fist/Grabber"},
             {"type": "GorillaStateManager", "attackPlayer": attack_player, "data": schedule},
             health] + voice("boss" if main_boss else "mini", GORILLA_CLIPS)
         + ([{"type": "CityActivator", "Enviorment": "HUD/Boss Health"}] if main_boss else []),
         "children": [
             part("Torso", p([0, 1.15, 0]), [mesh("Sphere", p([1.0, 0.95, 0.7]), fur, material="fur")],
                  children=[part("Chest", p([0, 0.05, 0.3]), [mesh("Sphere", p([0.6, 0.55, 0.2]), skin)]),
                            part("Head", p([0, 0.6, 0.15]), [mesh("Sphere", p([0.45, 0.42, 0.42]), fur, material="fur")],
                                 children=[part("Face", p([0, -0.03, 0.18]),
                                                [mesh("Sphere", p([0.32, 0.28, 0.14]), skin)])])]),
             arm(-1), arm(1), leg(-1), leg(1),
             part("Strike", p([0, 1.0, 1.0])),
             # What the armed NPCs hunt: the kit's brains look for this tag first.
             dict(part("GorillaTarget", p([0, 1.3, 0])), tag="GorillaTarget")]}
    if active is not None:
        o["active"] = active
    return o


def mini_gorilla_template():
    body = gorilla_object("MiniGorilla", GORILLAS["mini"], SCHEDULES + "gorilla_mini_fight.json", True)
    return {"kind": "template", "name": "MiniGorilla", "root": body}


def schedule(entries):
    return {"kind": "asset", "type": "StatesData",
            "states": [{"state": st, "duration": d} for (st, d) in entries]}


def asset_files():
    files = dict(gameplay_weapons.asset_files())
    for kind in ANIMALS:
        files["templates/creatures/%s.json" % kind] = animal_template(kind)
        files["controllers/%s.json" % kind] = animal_controller(kind)
    files["templates/creatures/mini_gorilla.json"] = mini_gorilla_template()
    files["controllers/gorilla.json"] = gorilla_controller()
    # Mini gorillas harry the player with a wave, then run off in bounds; the boss keeps at it until one
    # dies. No air attack for the minis: only the boss's landing moves a schedule on from one, so a mini
    # would leap at its quarry for good and never run off.
    files["schedules/gorilla_mini_fight.json"] = schedule(
        [("Idle", 2), ("Attacking", 6), ("Idle", 2), ("Attacking", 6), ("RunAway", 10)])
    files["schedules/gorilla_full_fight.json"] = schedule(
        [("Idle", 3), ("Attacking", 8), ("AirAttack", 5), ("Idle", 2), ("GrabThrowNpc", 6), ("Attacking", 8),
         ("AirAttack", 5)])
    return files


# --- HUD ----------------------------------------------------------------------------------------------
# Canvas pixels, 960 x 540, origin bottom-left. rect(anchor, pivot, position, size).
WHITE = [1, 1, 1, 1]
PANEL = [0.06, 0.07, 0.06, 0.88]


# Build indices (assets/build.json) the end and pause panels' buttons load.
MAIN_MENU_INDEX = 2
GAMEPLAY_INDEX = 3


def rect(anchor, pivot, pos, size, anchor_max=None):
    return {"type": "UiRect", "anchorMin": anchor, "anchorMax": anchor_max or anchor, "pivot": pivot,
            "anchoredPosition": pos, "sizeDelta": size}


def stretch(inset=0):
    return rect([0, 0], [0.5, 0.5], [0, 0], [-2 * inset, -2 * inset], anchor_max=[1, 1])


def text(name, value, size, anchor, pivot, pos, box, align="MiddleCenter", color=None):
    return {"name": name, "components": [
        rect(anchor, pivot, pos, box),
        {"type": "Text", "text": value, "fontSize": size, "color": color or WHITE, "alignment": align,
         "raycastTarget": False}]}


def bar(name, label, anchor, pivot, pos, size, fill_color):
    return {"name": name, "components": [rect(anchor, pivot, pos, size),
                                         {"type": "Image", "color": [0, 0, 0, 0.55], "raycastTarget": False}],
            "children": [
                {"name": "Fill", "components": [stretch(2), {"type": "Image", "color": fill_color,
                                                             "fillMethod": "Horizontal", "raycastTarget": False}]},
                text("Label", label, 13, [0, 0.5], [0, 0.5], [8, 0], [size[0] - 16, size[1]], "MiddleLeft")]}


def slider(name, label, pos, size, fill):
    return {"name": name, "components": [rect([1, 0], [1, 0], pos, size),
                                         {"type": "Slider", "fillColor": fill,
                                          "backgroundColor": [0.1, 0.1, 0.1, 0.7]}],
            "children": [text("Label", label, 13, [0, 0.5], [1, 0.5], [-8, 0], [90, 18], "MiddleRight")]}


def button(name, caption, pos, on_click=None, size=(200, 44)):
    b = {"type": "Button"}
    if on_click:
        b["onClick"] = on_click
    return {"name": name, "components": [rect([0.5, 0.5], [0.5, 0.5], pos, list(size)),
                                         {"type": "Image", "color": [0.78, 0.62, 0.24, 1]}, b],
            "children": [text("Caption", caption, 18, [0.5, 0.5], [0.5, 0.5], [0, 0], list(size),
                              color=[0.1, 0.08, 0.04, 1])]}


def panel(name, title, subtitle, children, size=(440, 300)):
    return {"name": name, "components": [rect([0.5, 0.5], [0.5, 0.5], [0, 0], list(size)),
                                         {"type": "Image", "color": PANEL}],
            "children": [text("Title", title, 36, [0.5, 1], [0.5, 1], [0, -22], [size[0] - 40, 46]),
                         text("Subtitle", subtitle, 15, [0.5, 1], [0.5, 1], [0, -72], [size[0] - 40, 22],
                              color=[0.8, 0.8, 0.75, 1])] + children}


# The pause panel lists the controls in two columns of key and action.
CONTROLS = [
    [("WASD", "Move"), ("Shift", "Sprint"), ("Space", "Jump"), ("C", "Crouch"), ("Z", "Prone"),
     ("Mouse", "Look"), ("Left button", "Fire"), ("Right button", "Aim"), ("R", "Reload"),
     ("B / Middle button", "Melee")],
    [("F", "Use / pick up"), ("Wheel, Q / E, 1-9", "Weapons"), ("Left / right arrow", "Previous / next"),
     ("G", "Grenade select"), ("T", "Off-hand throw"), ("H", "Holster"), ("X / down arrow", "Drop weapon"),
     ("V", "Switch view"), ("Esc", "Pause / back")],
]
KEY_COLOR = [0.95, 0.82, 0.35, 1]


def controls_list(top=-112, row=21, divider=190):
    rows = []
    for column, entries in enumerate(CONTROLS):
        x = -divider if column == 0 else divider
        for i, (key, action) in enumerate(entries):
            y = top - i * row
            name = action.replace(" / ", " ")  # '/' separates reference paths
            rows.append(text("Key " + name, key, 15, [0.5, 1], [1, 0.5], [x - 6, y], [160, row], "MiddleRight",
                             color=KEY_COLOR))
            rows.append(text("Action " + name, action, 15, [0.5, 1], [0, 0.5], [x + 6, y], [150, row],
                             "MiddleLeft"))
    return {"name": "Controls", "components": [stretch()], "children": rows}


def loading_screen():
    """The game manager's overlay while the next scene loads: a bar and its LOADING text."""
    return {"name": "Loading Screen", "active": False,
            "components": [stretch(), {"type": "Image", "color": [0.06, 0.07, 0.06, 1]}],
            "children": [
                {"name": "Bar", "components": [rect([0.5, 0.5], [0.5, 0.5], [0, -60], [520, 18]),
                                               {"type": "Slider", "fillColor": [0.78, 0.62, 0.24, 1],
                                                "backgroundColor": [0.2, 0.2, 0.18, 1]}]},
                text("Text", "LOADING 0", 22, [0.5, 0.5], [0.5, 0.5], [0, -20], [520, 40])]}


def to_scene(index, unpause=False):
    """A button's calls that leave for build index `index` through the game manager, with its click.
    From the pause panel the pause ends first: a load waits for game time to run."""
    calls = [{"target": "GameManager", "component": "GameManager", "operation": "PlayButtonClickAudio"}]
    if unpause:
        calls.append({"target": "Player", "component": "PlayerAvatar", "operation": "TogglePause"})
    calls.append({"target": "GameManager", "component": "GameManager", "operation": "LoadScene", "arg": index})
    return calls


def hud():
    resume = [{"target": "GameManager", "component": "GameManager", "operation": "PlayButtonClickAudio"},
              {"target": "Player", "component": "PlayerAvatar", "operation": "TogglePause"}]
    win_rows = []
    for i, (label, value_name) in enumerate([("Mode", "Mode Value"), ("Animals", "Animal Kills"),
                                             ("Gorillas", "Gorilla Kills"), ("Reward", "Reward Value")]):
        y = 24 - i * 30
        win_rows.append(text(label + " Label", label, 18, [0.5, 0.5], [1, 0.5], [-10, y], [160, 26], "MiddleRight",
                             color=[0.8, 0.8, 0.75, 1]))
        win_rows.append(text(value_name, "0", 18, [0.5, 0.5], [0, 0.5], [10, y], [160, 26], "MiddleLeft"))
    children = [
        {"name": "Claw Overlay", "components": [stretch(), {"type": "Image", "color": [0.62, 0.04, 0.04, 0.55],
                                                            "sprite": "claw", "raycastTarget": False}]},
        bar("Player Health", "HEALTH", [0, 1], [0, 1], [20, -20], [260, 22], [0.75, 0.12, 0.1, 0.95]),
        # Hidden until the boss comes out (its CityActivator shows it): no bar for an absent gorilla.
        dict(bar("Boss Health", "GORILLA", [0.5, 1], [0.5, 1], [0, -20], [360, 18], [0.45, 0.2, 0.55, 0.95]),
             active=False),
        text("Level Text", "0     0", 20, [1, 1], [1, 1], [-20, -18], [220, 28], "MiddleRight"),
        text("Level Caption", "LEVEL     LEFT", 11, [1, 1], [1, 1], [-20, -46], [220, 16], "MiddleRight",
             color=[0.85, 0.85, 0.8, 0.8]),
        slider("Clip Slider", "CLIP", [-20, 50], [220, 16], [0.95, 0.82, 0.35, 1]),
        slider("Reserve Slider", "RESERVE", [-20, 24], [220, 12], [0.7, 0.7, 0.65, 1]),
        # The held weapon's name above the sliders, the chosen grenade type above it; the rounds are the
        # numbers beside the bars.
        text("Weapon Name", "", 20, [1, 0], [1, 0], [-20, 78], [300, 26], "MiddleRight"),
        text("Grenade Count", "", 14, [1, 0], [1, 0], [-20, 106], [300, 20], "MiddleRight",
             color=[0.85, 0.85, 0.8, 0.9]),
        # A prompt for F, not a button to click: while an interactable button shows, the window frees the
        # cursor and the mouse stops looking.
        {"name": "Pickup Button", "components": [rect([1, 0.5], [1, 0.5], [-40, -20], [150, 44]),
                                                 {"type": "Image", "color": [0.2, 0.45, 0.25, 0.9]},
                                                 {"type": "Button", "interactable": False}],
         "children": [text("Caption", "PICK UP  [F]", 17, [0.5, 0.5], [0.5, 0.5], [0, 0], [150, 44])]},
        panel("Pause Panel", "PAUSED", "The wild waits for you.",
              [controls_list(), button("Resume Button", "RESUME", [-220, -172], resume),
               button("Restart Button", "RESTART", [0, -172], to_scene(GAMEPLAY_INDEX, unpause=True)),
               button("Menu Button", "MAIN MENU", [220, -172], to_scene(MAIN_MENU_INDEX, unpause=True)),
               button("Settings Button", "SETTINGS", [290, 184], resume[:1] + [
                   {"target": "Settings/Panel", "component": "SettingsPanel", "operation": "Open"}], size=(140, 40))],
              size=(760, 440)),
        panel("Game Over Panel", "YOU DIED", "The wild claimed another hunter.",
              [button("Retry Button", "TRY AGAIN", [-110, -60], to_scene(GAMEPLAY_INDEX)),
               button("Menu Button", "MAIN MENU", [110, -60], to_scene(MAIN_MENU_INDEX))], size=(460, 260)),
        panel("Win Panel", "VICTORY", "The great gorilla has fallen.",
              win_rows + [button("Again Button", "PLAY AGAIN", [-115, -118], to_scene(GAMEPLAY_INDEX)),
                          button("Continue Button", "MAIN MENU", [115, -118], to_scene(MAIN_MENU_INDEX))],
              size=(460, 360)),
        loading_screen(),
    ]
    ui = {"type": "GameplayUI", "pickupButtonObj": "HUD/Pickup Button",
          "clawDamageScreen": "HUD/Claw Overlay", "playerHealthBar": "HUD/Player Health/Fill",
          "gorillaHealthBar": "HUD/Boss Health/Fill", "pauseMenu": "HUD/Pause Panel",
          "gameoverMenu": "HUD/Game Over Panel", "currentClipSlider": "HUD/Clip Slider",
          "bulletsLeftSlider": "HUD/Reserve Slider", "levelupMenu": "HUD/Win Panel",
          "modeText": "HUD/Win Panel/Mode Value", "animalKillsText": "HUD/Win Panel/Animal Kills",
          "gorillaKillsText": "HUD/Win Panel/Gorilla Kills", "rewardText": "HUD/Win Panel/Reward Value"}
    weapon_hud = {"type": "WeaponHud", "weaponNameText": "HUD/Weapon Name", "grenadeText": "HUD/Grenade Count",
                  **gameplay_hud.WEAPON_HUD_FIELDS}
    return {"name": "HUD", "components": [{"type": "Canvas", "sortingOrder": 0}, ui, weapon_hud],
            "children": children}


# --- Scene objects ------------------------------------------------------------------------------------

def inline_template(root_dir, template, scene_path, fields=None):
    """A template's tree copied into the scene as plain objects, so fields can be set per use.

    Template instances take no field values and no extra children; the copy does. References inside
    a template start at its root, so they are rebased onto `scene_path` (the copy's path in the scene).
    `fields` maps a component type to values set on it. Re-run the generator after changing the
    template."""
    with open(os.path.join(root_dir, "assets", *template.split("/")), encoding="utf-8") as f:
        tree = json.load(f)["root"]
    tree["name"] = scene_path.split("/")[-1]

    def resolves(path, node):
        for step in path.split("/"):
            node = next((c for c in node.get("children", []) if c.get("name") == step), None)
            if node is None:
                return False
        return True

    def rebased(value):
        if value in ("", "."):
            return scene_path
        if resolves(value, tree):
            return scene_path + "/" + value
        return value

    def rebase(node):
        for c in node.get("components", []):
            for key, value in c.items():
                if key == "type":
                    continue
                if isinstance(value, str):
                    c[key] = rebased(value)
                elif isinstance(value, list) and all(isinstance(v, str) for v in value):
                    c[key] = [rebased(v) for v in value]  # lists of references
            c.update((fields or {}).get(c["type"], {}))
        for child in node.get("children", []):
            rebase(child)

    rebase(tree)
    return tree


def player(root_dir, position):
    """The kit's player rig with the arsenal under its weapon root, which is the PlayerWeapons holder.

    The holder switches weapons (and hands AimSights the held one) and takes pick-ups by proximity when
    the use button is pressed, so the avatar's own use check only shows the HUD's pick-up button."""
    rig = inline_template(root_dir, "templates/kit/player.json", "Player")
    rig["position"] = position
    rig["rotation"] = [0, 0, 0]
    weapon_root = next(c for c in rig["children"] if c["name"] == "WeaponRoot")
    components, slots = gameplay_weapons.holder("Player/WeaponRoot")
    weapon_root["components"] = weapon_root.get("components", []) + components
    weapon_root["children"] = weapon_root.get("children", []) + slots
    return rig


# Ammunition: the rifle's 180 starting rounds see a player who stays put and fires in bursts through the
# first two waves of Easy or Medium without a refill. A crate at the camp is never used up (it refills
# whatever is missing, so it stays once the reserve is full); single boxes
# out along the lanes save the walk back mid-wave, each for one weapon slot (a box for a weapon not
# carried hands that weapon over too).
AMMO_BOX = "templates/kit/ammo_box.json"
CAMP_CRATE = dict(position=(-3.0, -7.0), ammo=120)
LANE_BOX_WEAPONS = ["assault_rifle", "shotgun", "assault_rifle", "machine_gun"]


def ammunition(root_dir, ground, lane_spots):
    cx, cz = CAMP_CRATE["position"]
    rifle = gameplay_weapons.SLOT_OF["assault_rifle"]
    crate = inline_template(root_dir, AMMO_BOX, "Ammunition/Camp Crate",
                            {"AmmoBox": {"removeOnUse": False, "ammoToAdd": CAMP_CRATE["ammo"], "weaponNumber": rifle}})
    crate["position"] = [cx, ground(cx, cz), cz]
    children = [crate]
    for i, (x, z) in enumerate(lane_spots):
        key = LANE_BOX_WEAPONS[i % len(LANE_BOX_WEAPONS)]
        box = inline_template(root_dir, AMMO_BOX, "Ammunition/Ammo Box %d" % (i + 1),
                              {"AmmoBox": {"weaponNumber": gameplay_weapons.SLOT_OF[key]}})
        box["position"] = [round(x, 2), ground(x, z), round(z, 2)]
        children.append(box)
    return {"name": "Ammunition", "children": children}


NPC_SOLDIER = "templates/kit/npc_soldier.json"
RIFLE_IN_HAND = "Hips/Spine/RightUpperArm/RightLowerArm/RightHand/Rifle"


def allies(root_dir, ground, px, pz):
    """Armed soldiers on the player's side, behind it at the start: they follow the player and shoot
    gorillas and animals, out of the player's line of fire."""
    children = []
    for i, (dx, dz) in enumerate([(-4.0, -4.0), (4.0, -4.0), (0.0, -7.0)]):
        path = "Allies/Soldier %d" % (i + 1)
        # They keep 1.5 units either side of the player's aim, so the player's bursts pass them by.
        soldier = inline_template(root_dir, NPC_SOLDIER, path,
                                  {"NpcBrain": {"followPlayer": True, "aimLineClearance": 1.5}})
        soldier["components"].append({
            "type": "NPCAttack",
            "weapons": [{"weaponInHand": path + "/" + RIFLE_IN_HAND,
                         "weaponToDrop": "templates/kit/npc_dropped_rifle.json",
                         "fireSound": "synth:shot_rifle", "fireRate": 0.12, "burstShots": 3,
                         "damage": 12, "inAccuracy": 0.35}]})
        x, z = px + dx, pz + dz
        soldier["position"] = [x, ground(x, z), z]
        children.append(soldier)
    return {"name": "Allies", "children": children}


def scene_objects(root_dir, ground, player_start, spawn_count, ammo_spots=(), first_wave=()):
    px, pz = player_start
    spawn_points = ["SpawnPoints/SpawnPoint %02d" % (i + 1) for i in range(spawn_count)]
    first_wave_points = [spawn_points[i] for i in first_wave] or spawn_points
    boss_x, boss_z = 0.0, 60.0
    machine_gun_price = next(w["price"] for w in gameplay_weapons.SHOP if w["key"] == "machine_gun")
    boss = gorilla_object("Gorilla Boss", GORILLAS["boss"], SCHEDULES + "gorilla_full_fight.json", False,
                          extra_health={"OnDie": [{"target": "LevelManager", "component": "LevelManager",
                                                   "operation": "OnPlayerWon"}]},
                          main_boss=True, active=False, in_scene=True)
    boss["position"] = [boss_x, ground(boss_x, boss_z) + 0.05, boss_z]
    boss["rotation"] = [0, 180, 0]
    return [
        player(root_dir, [px, ground(px, pz), pz]),
        ammunition(root_dir, ground, ammo_spots),
        gameplay_weapons.pickups(ground),
        allies(root_dir, ground, px, pz),
        {"name": "PreferenceManager", "components": [{"type": "PreferenceManager"}]},
        {"name": "GameManager", "components": [
            {"type": "GameManager", "loadingScreen": "HUD/Loading Screen", "loadingBar": "HUD/Loading Screen/Bar",
             "LoadingText": "HUD/Loading Screen/Text", "buttonClickAudio": "synth:ui_click"}]},
        {"name": "LevelManager", "components": [
            {"type": "LevelManager", "miniFightAtEveryNthLevel": 5, "fullFightAfterNthMiniFights": 3,
             "gorillaMiniFightStateData": SCHEDULES + "gorilla_mini_fight.json",
             "gorillaFullFightStateData": SCHEDULES + "gorilla_full_fight.json", "text": "HUD/Level Text"}]},
        {"name": "AnimalSpawnManager", "components": [
            {"type": "AnimalSpawnManager", "miniGorillaPrefab": CREATURES + "mini_gorilla.json",
             "attackers": [CREATURES + k + ".json" for k in ANIMALS if ANIMALS[k]["attacker"]],
             "others": [CREATURES + k + ".json" for k in ANIMALS if not ANIMALS[k]["attacker"]],
             "spawnPoints": spawn_points, "maxOtherAnimalsInScene": 6}]},
        # Level 1's animals come from the points in view of the player's start; later waves from anywhere.
        {"name": "First Wave", "components": [{"type": "FirstWaveSpawnPoints", "spawnPoints": first_wave_points}]},
        boss,
        gameplay_feedback.canvas(),
        gameplay_hud.canvas(),  # the crosshair lives here
        hud(),
        # Leaving the level asks for an interstitial; without one ready this panel shows instead. The SDK
        # is the one the menu initialised (a level started on its own has none ready, so the panel).
        {"name": "Ad Network", "components": [{"type": "AdNetworkManager", "dontInitAdNetwork": True}]},
        promo_panel.panel("SPEND YOUR COINS", ["THE WEAPON SHOP SELLS A MACHINE GUN FOR %d." % machine_gun_price,
                                               "FIND IT IN THE MAIN MENU."], "GameManager"),
        # Over the HUD, so its keyboard navigation sees only its own buttons; opened from the pause panel.
        # The canvas's own keyboard navigation works the pause panel, drawing its frame over the HUD.
        {"name": "Settings", "components": [
            {"type": "Canvas", "sortingOrder": 1},
            {"type": "KeyboardNavigation", "scope": "HUD/Pause Panel", "focusFrame": "Settings/Pause Focus"}],
         "children": [settings_panel.panel("Settings/Panel", "HUD/Pause Panel", "GameManager", focus=True),
                      settings_panel.focus_frame("Pause Focus")]},
        # Music for the whole run, under the effects: BGMPlayer starts a random track of its list and loops it.
        {"name": "Music", "components": [
            {"type": "AudioSource", "playOnAwake": False},
            {"type": "BGMPlayer", "bgmList": ["synth:music_loop", "synth:music_hunt"], "volume": 0.4}]},
        # Starts level 1 shortly after the scene goes live, once every manager has started.
        {"name": "Level Start", "components": [
            {"type": "EventSystem", "OnInitWithDelayEvent": [
                {"target": "LevelManager", "component": "LevelManager", "operation": "UpdateLevel"}]}]},
    ]
