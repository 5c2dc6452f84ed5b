#!/usr/bin/env python3
"""Writes the outdoor level of the Gameplay scene and its environment templates.

    python3 tools/make_gameplay_level.py [--seed N] [--check]

Outputs (relative to the repository root):
    assets/scenes/Gameplay.json       terrain, sun, trees, rocks, structures, spawn points, player start,
                                      the stockade round the edge
    assets/templates/env/*.json       the trees, rocks and buildings the scene places as instances
    the playable part, from tools/gameplay_actors.py: the player, managers, boss gorilla and HUD in the
    scene, and assets/templates/creatures/, assets/controllers/, assets/schedules/

The placement is seeded and deterministic: the same seed writes the same bytes, so the committed JSON
can be regenerated and diffed. --check writes nothing and fails when the files on disk differ from what
this script would write. Every file written names this command in its "generated" note.

Sections: noise and terrain, templates, placement (structures, clusters, spawn points, the edge), JSON
layout.
"""

import argparse
import math
import os
import random
import sys

sys.dont_write_bytecode = True  # importing the module below must leave no __pycache__ in the tree
import gameplay_actors  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ENV = "templates/env/"
DEFAULT_SEED = 20240611

# --- Terrain ------------------------------------------------------------------------------------------
# A square height field centred on the origin. 2-unit cells keep the file small and the slopes smooth;
# the navigation mesh is built from the same triangles, so placement below uses the exact triangle
# heights the physics world will have.
HALF = 120.0  # the field spans -HALF..HALF on X and Z
CELL = 2.0
SAMPLES = int(2 * HALF / CELL) + 1  # per side
CLEARING = 22.0  # radius of the flat play area in the middle
RIM = 96.0  # where the ridge at the edge starts to rise
MAX_SLOPE_DEGREES = 32.0  # the generator refuses a field steeper than this (nav walks up to 40)
# The map's edge: a stockade of log panels on posts runs round the field just inside its end, and
# behind it the field's outermost row of samples rises into a steep earth bank. From anywhere a player
# can stand, a view over the stockade meets the bank or goes up into the sky: the bank's top is kept
# above the highest eye, so no view looks down past the end of the ground.
FENCE = HALF - 3.0  # the stockade's centre line on X and Z; the last cell behind it is the bank's
STOCKADE_HEIGHT = 3.6  # units above the ground: over a jump from anywhere in front of it
STOCKADE_THICKNESS = 0.5
# Units, from the panels' inner face outwards: at most twice the agents' radius, or the navigation mesh
# finds a strip to walk along its top.
STOCKADE_COLLIDER_DEPTH = 1.0
STOCKADE_PANELS = 18  # per side: few long pieces, each tilted along the ground it stands on
BANK_RISE = 5.0  # units: the least the bank's top rises above the ground there
EYE_REACH = 3.2  # units above where a player stands that an eye can reach (eye height and a jump)


def smoothstep(a, b, x):
    t = min(1.0, max(0.0, (x - a) / (b - a)))
    return t * t * (3 - 2 * t)


class ValueNoise:
    """Smooth value noise in [-1, 1] over a seeded lattice (no library: the tool uses the stdlib only)."""

    def __init__(self, seed):
        rng = random.Random(seed)
        self.size = 64
        self.table = [rng.uniform(-1, 1) for _ in range(self.size * self.size)]

    def _at(self, ix, iz):
        return self.table[(iz % self.size) * self.size + (ix % self.size)]

    def __call__(self, x, z):
        ix, iz = math.floor(x), math.floor(z)
        fx, fz = x - ix, z - iz
        sx, sz = fx * fx * (3 - 2 * fx), fz * fz * (3 - 2 * fz)
        a = self._at(ix, iz) + (self._at(ix + 1, iz) - self._at(ix, iz)) * sx
        b = self._at(ix, iz + 1) + (self._at(ix + 1, iz + 1) - self._at(ix, iz + 1)) * sx
        return a + (b - a) * sz


class Terrain:
    def __init__(self, seed, pads):
        broad, detail, rim = ValueNoise(seed), ValueNoise(seed + 1), ValueNoise(seed + 2)
        n = SAMPLES
        self.heights = [0.0] * (n * n)
        for iz in range(n):
            for ix in range(n):
                x, z = -HALF + ix * CELL, -HALF + iz * CELL
                self.heights[iz * n + ix] = self._natural(x, z, broad, detail, rim)
        # Structures stand on levelled pads: blend the field towards each pad's height near its centre.
        for (px, pz, inner, outer) in pads:
            target = self.height(px, pz)
            for iz in range(n):
                for ix in range(n):
                    x, z = -HALF + ix * CELL, -HALF + iz * CELL
                    d = math.hypot(x - px, z - pz)
                    if d >= outer:
                        continue
                    w = 1.0 - smoothstep(inner, outer, d)
                    i = iz * n + ix
                    self.heights[i] += (target - self.heights[i]) * w
        # Two decimals: the file stays small and what is placed here matches what the game loads.
        self.heights = [round(h, 2) for h in self.heights]

    @staticmethod
    def _natural(x, z, broad, detail, rim):
        r = math.hypot(x, z)
        hills = 3.4 * broad(x / 52 + 7.3, z / 52 + 1.9) + 0.9 * detail(x / 19, z / 19)
        h = hills * smoothstep(CLEARING - 4, CLEARING + 30, r)
        # A shallow bowl: the ground rises slowly from the clearing towards the rim.
        h += 1.6 * smoothstep(CLEARING, RIM, r)
        # The ridge follows a rounded square so the corners rise too.
        edge = (abs(x) ** 4 + abs(z) ** 4) ** 0.25
        h += (5.5 + 1.2 * rim(x / 23, z / 23)) * smoothstep(RIM - 2, HALF - 2, edge)
        return h

    def sample(self, ix, iz):
        return self.heights[iz * SAMPLES + ix]

    def height(self, x, z):
        """The height of the field's triangle under (x, z), triangulated as TerrainCollider does."""
        gx = min(max((x + HALF) / CELL, 0.0), SAMPLES - 1.000001)
        gz = min(max((z + HALF) / CELL, 0.0), SAMPLES - 1.000001)
        ix, iz = int(gx), int(gz)
        fx, fz = gx - ix, gz - iz
        h00, h10 = self.sample(ix, iz), self.sample(ix + 1, iz)
        h01, h11 = self.sample(ix, iz + 1), self.sample(ix + 1, iz + 1)
        if fx + fz <= 1:
            return h00 + fx * (h10 - h00) + fz * (h01 - h00)
        return h11 + (1 - fx) * (h01 - h11) + (1 - fz) * (h10 - h11)

    def raise_bank(self, highest_eye):
        """Lifts the outermost samples into the bank behind the stockade: at least BANK_RISE above the
        ground there and above `highest_eye`, so a view over the stockade never looks down past it."""
        n = SAMPLES
        top = highest_eye + 0.5
        for iz in range(n):
            for ix in range(n):
                if ix in (0, n - 1) or iz in (0, n - 1):
                    i = iz * n + ix
                    self.heights[i] = round(max(self.heights[i] + BANK_RISE, top), 2)

    def highest_inside(self):
        """The highest sample in front of the stockade."""
        n = SAMPLES
        return max(self.sample(ix, iz) for iz in range(n) for ix in range(n)
                   if abs(-HALF + ix * CELL) <= FENCE and abs(-HALF + iz * CELL) <= FENCE)

    def slope_degrees(self, x, z, reach=1.0):
        dx = (self.height(x + reach, z) - self.height(x - reach, z)) / (2 * reach)
        dz = (self.height(x, z + reach) - self.height(x, z - reach)) / (2 * reach)
        return math.degrees(math.atan(math.hypot(dx, dz)))

    def max_slope_degrees(self):
        # The bank's cells behind the stockade are left out: nothing walks there, and they are meant
        # to be steep.
        worst = 0.0
        n = SAMPLES
        for iz in range(1, n - 2):
            for ix in range(1, n - 2):
                h00, h10, h01 = self.sample(ix, iz), self.sample(ix + 1, iz), self.sample(ix, iz + 1)
                h11 = self.sample(ix + 1, iz + 1)
                # The two triangles of the cell (see height()): their gradients along X and Z.
                for (gx, gz) in ((h10 - h00, h01 - h00), (h11 - h01, h11 - h10)):
                    worst = max(worst, math.degrees(math.atan(math.hypot(gx, gz) / CELL)))
        return worst


# --- Templates ----------------------------------------------------------------------------------------
# Every template's origin is its footing on the ground; the parts reach a little below it so that a
# slope or a sunk placement never shows a gap.

BARK, BARK_DARK = "#5b3f27", "#4a3320"
STONE, STONE_DARK, STONE_LIGHT = "#8b857a", "#6e6a61", "#9d978a"
WOOD, WOOD_DARK, WOOD_LIGHT = "#7a5534", "#5c3f25", "#94704a"


def renderer(shape, size, color, offset=None, material=None):
    c = {"type": "MeshRenderer", "shape": shape, "size": size, "color": color}
    if offset:
        c["offset"] = offset
    if material:
        c["material"] = material
    return c


def part(name, position, components, rotation=None, children=None):
    o = {"name": name, "position": position}
    if rotation:
        o["rotation"] = rotation
    o["components"] = components
    if children:
        o["children"] = children
    return o


def solid_box(name, position, size, color, rotation=None, material="stone"):
    """A box that is seen and collided with: the common building block of rocks and ruins."""
    return part(name, position,
                [renderer("Box", size, color, material=material), {"type": "BoxCollider", "size": size}],
                rotation)


def template(name, root):
    return {"kind": "template", "name": name, "root": root}


def pine(name, trunk_height, layers, greens):
    # Cone layers narrow and overlap upwards; the trunk carries the only collider (needles are soft).
    canopy = []
    base = trunk_height * 0.42
    for i, (w, h) in enumerate(layers):
        y = base + h * 0.5
        canopy.append(part("Canopy %d" % (i + 1), [0, round(y, 2), 0],
                           [renderer("Cone", [w, h, w], greens[i % len(greens)], material="leaves")]))
        base += h * 0.55
    trunk = part("Trunk", [0, 0, 0], [renderer("Cylinder", [0.42, trunk_height + 0.6, 0.42], BARK,
                                               offset=[0, round((trunk_height - 0.6) / 2, 2), 0],
                                               material="bark")])
    collider = {"type": "CapsuleCollider", "radius": 0.3, "height": trunk_height + 0.6,
                "center": [0, round((trunk_height - 0.6) / 2, 2), 0]}
    return template(name, {"name": name, "components": [collider], "children": [trunk] + canopy})


def oak(name, trunk_height, trunk_width, blobs):
    trunk = part("Trunk", [0, 0, 0], [renderer("Cylinder", [trunk_width, trunk_height + 0.6, trunk_width],
                                               BARK_DARK, offset=[0, round((trunk_height - 0.6) / 2, 2), 0],
                                               material="bark")])
    branch = part("Branch", [0.35, round(trunk_height * 0.75, 2), 0.1],
                  [renderer("Cylinder", [0.22, 1.8, 0.22], BARK_DARK, material="bark")], rotation=[0, 20, -38])
    crown = [part("Crown %d" % (i + 1), pos, [renderer("Sphere", size, color, material="leaves")])
             for i, (pos, size, color) in enumerate(blobs)]
    collider = {"type": "CapsuleCollider", "radius": round(trunk_width * 0.5 + 0.05, 2),
                "height": trunk_height + 0.6, "center": [0, round((trunk_height - 0.6) / 2, 2), 0]}
    return template(name, {"name": name, "components": [collider], "children": [trunk, branch] + crown})


def bush():
    # Undergrowth to break up the ground; no collider, so it neither blocks shots nor the nav mesh.
    blobs = [([0, 0.35, 0], [1.6, 1.0, 1.4], "#4f7a33"), ([0.6, 0.3, 0.3], [1.1, 0.8, 1.0], "#5d8a3a"),
             ([-0.5, 0.25, -0.3], [1.0, 0.7, 1.1], "#456d2d")]
    return template("Bush", {"name": "Bush", "children": [
        part("Leaves %d" % (i + 1), pos, [renderer("Sphere", size, color, material="leaves")])
        for i, (pos, size, color) in enumerate(blobs)]})


def rock_boulder():
    return template("Boulder", {"name": "Boulder", "components": [
        renderer("Sphere", [2.4, 1.7, 2.0], STONE, offset=[0, 0.45, 0], material="stone"),
        {"type": "SphereCollider", "radius": 0.85, "center": [0, 0.45, 0]}], "children": [
        part("Shoulder", [1.0, 0.15, 0.55], [
            renderer("Sphere", [1.2, 0.9, 1.05], STONE_DARK, material="stone"),
            {"type": "SphereCollider", "radius": 0.45}])]})


def rock_slab():
    return template("Slab Rock", {"name": "Slab Rock", "children": [
        solid_box("Slab", [0, 0.3, 0], [2.8, 0.9, 1.9], STONE_LIGHT, rotation=[6, 0, 12]),
        solid_box("Chip", [1.5, 0.1, 0.8], [1.0, 0.7, 0.9], STONE, rotation=[18, 35, 10]),
        solid_box("Flake", [-1.3, 0.0, -0.6], [0.9, 0.5, 1.1], STONE_DARK, rotation=[-12, 60, 8])]})


def rock_spire():
    # A tall leaning rock: cover a player can stand behind.
    return template("Spire Rock", {"name": "Spire Rock", "children": [
        solid_box("Spire", [0, 1.3, 0], [1.5, 3.4, 1.3], STONE, rotation=[6, 15, -7]),
        solid_box("Buttress", [0.9, 0.5, 0.4], [1.2, 1.6, 1.1], STONE_DARK, rotation=[-8, 40, 14]),
        solid_box("Foot", [-0.7, 0.2, -0.6], [1.1, 0.8, 1.0], STONE_LIGHT, rotation=[10, -20, 6])]})


def rock_pebbles():
    # Low scattered stones: under climb height, so they dress the ground without blocking the mesh.
    stones = [([0, 0.05, 0], [0.7, 0.35, 0.6]), ([0.8, 0.02, 0.4], [0.5, 0.3, 0.45]),
              ([-0.6, 0.03, 0.5], [0.55, 0.28, 0.5]), ([0.2, 0.02, -0.7], [0.45, 0.25, 0.4])]
    colors = [STONE, STONE_DARK, STONE_LIGHT, STONE]
    return template("Pebbles", {"name": "Pebbles", "children": [
        part("Stone %d" % (i + 1), pos, [renderer("Sphere", size, colors[i], material="stone")])
        for i, (pos, size) in enumerate(stones)]})


def log():
    # Lies along Z: the cylinders stand along their local Y, so they are turned 90 degrees about X.
    return template("Fallen Log", {"name": "Fallen Log", "components": [
        {"type": "CapsuleCollider", "radius": 0.35, "height": 5.0, "direction": 2, "center": [0, 0.3, 0]}],
        "children": [
            part("Trunk", [0, 0.3, 0], [renderer("Cylinder", [0.7, 5.0, 0.7], BARK, material="bark")],
                 rotation=[90, 0, 0]),
            part("Cut End", [0, 0.3, 2.5], [renderer("Cylinder", [0.62, 0.04, 0.62], WOOD_LIGHT, material="wood")],
                 rotation=[90, 0, 0]),
            part("Stub", [0.25, 0.45, -0.8], [renderer("Cylinder", [0.18, 0.7, 0.18], BARK, material="bark")],
                 rotation=[0, 0, -55])]})


def hut():
    # A ruined stone hut, 7 x 6 with no roof: a doorway at the front (-Z), a collapsed corner at the back
    # left and a gap in the right wall, so it can be fought through, not just around. The openings are
    # 3 wide: the navigation mesh keeps the agent radius, rounded up to whole cells (0.8 at 0.4-unit
    # cells), off each side, and a 2.4 opening came out closed.
    h = 2.8
    parts = [
        solid_box("Floor", [0, -0.12, 0], [7.6, 0.5, 6.6], STONE_DARK),
        solid_box("Back Wall", [0.6, h / 2, 2.95], [5.8, h, 0.6], STONE),
        solid_box("Back Rubble", [-2.9, 0.45, 2.95], [1.6, 0.9, 0.6], STONE_LIGHT, rotation=[0, 0, 6]),
        solid_box("Left Wall", [-3.5, h / 2, -0.4], [0.6, h, 4.6], STONE),
        solid_box("Right Wall Back", [3.5, 1.3, 2.175], [0.6, 2.6, 2.15], STONE),
        solid_box("Right Wall Front", [3.5, 0.85, -2.575], [0.6, 1.7, 1.35], STONE_LIGHT),
        solid_box("Front Wall Left", [-2.5, h / 2, -2.95], [2.0, h, 0.6], STONE),
        solid_box("Front Wall Right", [2.5, 1.05, -2.95], [2.0, 2.1, 0.6], STONE_LIGHT),
        solid_box("Lintel Stone", [-2.0, h + 0.2, -2.95], [1.0, 0.4, 0.62], STONE_DARK),
        solid_box("Wall Cap", [1.9, h + 0.15, 2.95], [1.6, 0.3, 0.62], STONE_DARK),
        solid_box("Fallen Block", [-3.0, 0.25, 4.1], [1.0, 0.6, 0.8], STONE, rotation=[12, 25, 8]),
        solid_box("Fallen Block 2", [4.4, 0.2, 2.5], [0.8, 0.5, 0.9], STONE_DARK, rotation=[-8, 50, 14]),
        # Propped in the collapsed corner, clear of the way from the doorway to the gap in the right wall.
        solid_box("Roof Beam", [-2.3, 0.75, 1.7], [0.25, 0.25, 3.0], WOOD_DARK, rotation=[-22, 45, 0],
                  material="wood"),
        solid_box("Crate", [2.2, 0.55, 1.8], [0.9, 0.9, 0.9], WOOD, rotation=[0, 12, 0], material="wood"),
    ]
    return template("Ruined Hut", {"name": "Ruined Hut", "children": parts})


TOWER_DECK = 5.15  # the top of the watchtower's platform above its footing: the highest place to stand


def tower():
    # A wooden watchtower: a 4 x 4 platform 5 units up on four legs, railings, a pointed roof and a
    # ladder on the front (-Z). The legs and the platform collide; braces and ladder are looks only.
    legs = [solid_box("Leg %d" % (i + 1), [sx * 1.7, 3.7, sz * 1.7], [0.35, 8.0, 0.35], WOOD_DARK,
                      material="wood")
            for i, (sx, sz) in enumerate([(-1, -1), (1, -1), (1, 1), (-1, 1)])]
    braces = []
    for i, (pos, rot) in enumerate([([0, 2.4, 1.7], [0, 0, 38]), ([0, 2.4, -1.7], [0, 0, -38]),
                                    ([1.7, 2.4, 0], [38, 0, 0]), ([-1.7, 2.4, 0], [-38, 0, 0])]):
        size = [4.3, 0.16, 0.16] if i < 2 else [0.16, 0.16, 4.3]
        braces.append(part("Brace %d" % (i + 1), pos, [renderer("Box", size, WOOD, material="wood")], rot))
    railing = [
        solid_box("Rail Back", [0, 5.6, 1.95], [4.0, 0.9, 0.1], WOOD_LIGHT, material="wood"),
        solid_box("Rail Left", [-1.95, 5.6, 0], [0.1, 0.9, 4.0], WOOD_LIGHT, material="wood"),
        solid_box("Rail Right", [1.95, 5.6, 0], [0.1, 0.9, 4.0], WOOD_LIGHT, material="wood"),
        solid_box("Rail Front Left", [-1.35, 5.6, -1.95], [1.3, 0.9, 0.1], WOOD_LIGHT, material="wood"),
        solid_box("Rail Front Right", [1.35, 5.6, -1.95], [1.3, 0.9, 0.1], WOOD_LIGHT, material="wood"),
    ]
    rungs = [part("Rung %d" % (i + 1), [0, 0.5 + i * 0.6, -2.2 - 0.06 * i],
                  [renderer("Box", [0.8, 0.08, 0.08], WOOD_LIGHT, material="wood")]) for i in range(8)]
    ladder = part("Ladder", [0, 0, 0], [], children=[
        part("Ladder Rail L", [-0.4, 2.5, -2.4], [renderer("Box", [0.1, 5.4, 0.1], WOOD, material="wood")],
             rotation=[-6, 0, 0]),
        part("Ladder Rail R", [0.4, 2.5, -2.4], [renderer("Box", [0.1, 5.4, 0.1], WOOD, material="wood")],
             rotation=[-6, 0, 0])] + rungs)
    top = [
        solid_box("Platform", [0, TOWER_DECK - 0.15, 0], [4.2, 0.3, 4.2], WOOD, material="wood"),
        solid_box("Roof Frame", [0, 7.75, 0], [4.4, 0.2, 4.4], WOOD_DARK, material="wood"),
        part("Roof", [0, 8.7, 0], [renderer("Cone", [5.4, 1.8, 5.4], "#6b4f30", material="thatch")]),
    ]
    return template("Watchtower", {"name": "Watchtower", "children": legs + braces + railing + top + [ladder]})


def fence():
    # One 4-unit section along X; a single box collider covers posts and rails.
    return template("Fence", {"name": "Fence", "components": [
        {"type": "BoxCollider", "size": [4.2, 1.35, 0.24], "center": [0, 0.45, 0]}], "children": [
        part("Post L", [-2.0, 0.45, 0], [renderer("Box", [0.2, 1.5, 0.2], WOOD_DARK, material="wood")]),
        part("Post R", [2.0, 0.45, 0], [renderer("Box", [0.2, 1.5, 0.2], WOOD_DARK, material="wood")]),
        part("Rail Low", [0, 0.4, 0], [renderer("Box", [4.2, 0.12, 0.07], WOOD_LIGHT, material="wood")]),
        part("Rail High", [0, 0.9, 0], [renderer("Box", [4.2, 0.12, 0.07], WOOD_LIGHT, material="wood")],
             rotation=[0, 0, 1.5])]})


def fence_broken():
    # A section whose top rail has come down: knee-high, so a player can vault it but agents go round.
    return template("Broken Fence", {"name": "Broken Fence", "components": [
        {"type": "BoxCollider", "size": [4.2, 0.85, 0.24], "center": [0, 0.2, 0]}], "children": [
        part("Post L", [-2.0, 0.45, 0], [renderer("Box", [0.2, 1.5, 0.2], WOOD_DARK, material="wood")]),
        part("Post R", [2.0, 0.2, 0], [renderer("Box", [0.2, 1.0, 0.2], WOOD_DARK, material="wood")],
             rotation=[0, 0, -9]),
        part("Rail Low", [0, 0.4, 0], [renderer("Box", [4.2, 0.12, 0.07], WOOD_LIGHT, material="wood")]),
        part("Rail Fallen", [0.3, 0.45, 0.1], [renderer("Box", [4.0, 0.12, 0.07], WOOD_LIGHT, material="wood")],
             rotation=[0, 8, -13])]})


def wall():
    # A broken field wall about 12 units long along X, with a 3.2-unit gap to run through (kept clear of
    # rubble, which would close it for the navigation mesh) and fallen stones at its foot.
    blocks = [
        solid_box("Block 1", [-4.3, 1.1, 0], [2.6, 2.6, 0.8], STONE),
        solid_box("Block 2", [-2.2, 0.8, 0.03], [2.0, 2.0, 0.8], STONE_LIGHT),
        solid_box("Block 3", [2.9, 0.5, 0], [1.8, 1.4, 0.8], STONE),
        solid_box("Block 4", [4.9, 0.95, -0.02], [2.8, 2.3, 0.8], STONE_LIGHT),
        solid_box("Cap", [-4.1, 2.55, 0], [1.4, 0.3, 0.84], STONE_DARK),
        solid_box("Rubble 1", [-2.0, 0.1, 1.1], [0.9, 0.5, 0.7], STONE_DARK, rotation=[10, 30, 14]),
        solid_box("Rubble 2", [3.2, 0.05, -1.1], [0.7, 0.4, 0.6], STONE, rotation=[-6, 70, 9]),
        solid_box("Rubble 3", [4.0, 0.1, 1.2], [1.1, 0.5, 0.8], STONE_DARK, rotation=[4, -25, -12]),
    ]
    return template("Broken Wall", {"name": "Broken Wall", "children": blocks})


def templates():
    return {
        "pine.json": pine("Pine", 5.0, [(3.6, 2.8), (2.9, 2.5), (2.1, 2.2), (1.2, 1.7)],
                          ["#2f5b33", "#366839", "#3c7441"]),
        "pine_tall.json": pine("Tall Pine", 7.5, [(4.2, 3.0), (3.5, 2.8), (2.8, 2.5), (2.0, 2.2), (1.1, 1.8)],
                               ["#2a5230", "#315e35", "#386b3b"]),
        "pine_small.json": pine("Small Pine", 2.6, [(2.4, 1.9), (1.7, 1.6), (1.0, 1.3)],
                                ["#3a7040", "#427c46"]),
        "oak.json": oak("Oak", 3.2, 0.6, [
            ([0, 4.3, 0], [4.4, 3.2, 4.2], "#4f7d2f"), ([1.4, 3.9, 0.7], [3.0, 2.4, 3.0], "#5b8c35"),
            ([-1.2, 4.0, -0.8], [3.0, 2.3, 2.8], "#467129"), ([0.2, 5.4, -0.3], [2.6, 2.0, 2.6], "#63983b")]),
        "oak_large.json": oak("Large Oak", 4.0, 0.85, [
            ([0, 5.3, 0], [5.8, 4.0, 5.4], "#4a7a2c"), ([2.0, 4.8, 0.9], [3.8, 3.0, 3.6], "#578a33"),
            ([-1.8, 5.0, -1.0], [3.8, 2.9, 3.6], "#416b27"), ([0.4, 6.7, 0.3], [3.4, 2.4, 3.2], "#609439"),
            ([-0.6, 4.6, 1.9], [3.0, 2.4, 2.8], "#4d8030")]),
        "bush.json": bush(),
        "rock_boulder.json": rock_boulder(),
        "rock_slab.json": rock_slab(),
        "rock_spire.json": rock_spire(),
        "rock_pebbles.json": rock_pebbles(),
        "log.json": log(),
        "hut.json": hut(),
        "tower.json": tower(),
        "fence.json": fence(),
        "fence_broken.json": fence_broken(),
        "wall.json": wall(),
    }


# Footprint radius of each template, for keeping things apart, and how far its origin sinks into the
# ground (deeper for things that would show a gap on a slope).
FOOTPRINT = {"pine": 1.4, "pine_tall": 1.8, "pine_small": 1.0, "oak": 2.0, "oak_large": 2.6, "bush": 0.9,
             "rock_boulder": 1.6, "rock_slab": 2.0, "rock_spire": 1.4, "rock_pebbles": 1.0, "log": 2.6}
SINK = {"pine": 0.15, "pine_tall": 0.15, "pine_small": 0.1, "oak": 0.15, "oak_large": 0.2, "bush": 0.1,
        "rock_boulder": 0.35, "rock_slab": 0.3, "rock_spire": 0.3, "rock_pebbles": 0.1, "log": 0.25}


# --- Placement ----------------------------------------------------------------------------------------
# Structures first (fixed spots, levelled pads), then tree and rock clusters by seeded scatter, then the
# spawn points in what space is left. Four radial lanes stay free of clutter so fights have sight lines.

HUT = (-34.0, 30.0, 205.0)  # x, z, yaw
TOWER = (38.0, -26.0, 30.0)
WALL = (14.0, 44.0, 12.0)
PADS = [(HUT[0], HUT[1], 6.5, 13.0), (TOWER[0], TOWER[1], 4.5, 10.0), (WALL[0], WALL[1], 7.0, 13.0)]
LANES = [20.0, 112.0, 198.0, 287.0]  # compass bearings (degrees from +Z towards +X)
LANE_HALF_WIDTH = 5.5
AMMO_BOX_DISTANCE = 30.0  # from the middle along each lane
# Degrees either side of the start's view within which the first wave's spawn points lie: well inside
# the camera's 48-degree half-width at 16:9, so an animal at one is on screen.
FIRST_WAVE_HALF_ANGLE = 35.0


def bearing_point(bearing_degrees, distance):
    b = math.radians(bearing_degrees)
    return math.sin(b) * distance, math.cos(b) * distance


def in_lane(x, z, margin=0.0):
    r = math.hypot(x, z)
    if r < CLEARING or r > RIM:
        return False
    for bearing in LANES:
        dx, dz = bearing_point(bearing, 1.0)
        along = x * dx + z * dz
        across = abs(x * dz - z * dx)
        if along > 0 and across < LANE_HALF_WIDTH + margin:
            return True
    return False


class Layout:
    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.terrain = Terrain(seed, PADS)
        self.taken = []  # (x, z, radius)
        self.trees, self.rocks, self.structures, self.bushes = [], [], [], []
        self.spawns = []

    def free(self, x, z, radius, gap=0.6):
        return all(math.hypot(x - tx, z - tz) >= radius + tr + gap for (tx, tz, tr) in self.taken)

    def take(self, x, z, radius):
        self.taken.append((x, z, radius))

    def ground(self, x, z, sink=0.0):
        return round(self.terrain.height(x, z) - sink, 2)

    def instance(self, kind, name, x, z, yaw, tilt=(0.0, 0.0), sink=None):
        sink = SINK.get(kind, 0.0) if sink is None else sink
        return {"template": ENV + kind + ".json", "name": name,
                "position": [round(x, 2), self.ground(x, z, sink), round(z, 2)],
                "rotation": [round(tilt[0], 1), round(yaw, 1), round(tilt[1], 1)]}

    # Structures --------------------------------------------------------------------------------------

    def local_to_world(self, origin, yaw, lx, lz):
        # Yaw about +Y (degrees) turns +Z towards +X, as the engine's Euler Y does.
        a = math.radians(yaw)
        return origin[0] + lx * math.cos(a) + lz * math.sin(a), origin[1] - lx * math.sin(a) + lz * math.cos(a)

    def place_structures(self):
        hx, hz, hyaw = HUT
        self.structures.append(self.instance("hut", "Ruined Hut", hx, hz, hyaw, sink=0.0))
        self.take(hx, hz, 5.2)
        tx, tz, tyaw = TOWER
        self.structures.append(self.instance("tower", "Watchtower", tx, tz, tyaw, sink=0.0))
        self.take(tx, tz, 3.4)
        wx, wz, wyaw = WALL
        self.structures.append(self.instance("wall", "Broken Wall", wx, wz, wyaw, sink=0.0))
        for lx in (-4.5, -2.2, 2.9, 5.0):
            px, pz = self.local_to_world((wx, wz), wyaw, lx, 0.0)
            self.take(px, pz, 1.9)
        # A paddock of fence sections beside the hut (one side open, one section down).
        n = 1
        for (lx, lz, turn, kind) in [(-4, 10, 0, "fence"), (0, 10, 0, "fence_broken"), (4, 10, 0, "fence"),
                                     (6, 8, 90, "fence"), (6, 4, 90, "fence"),
                                     (-6, 8, 90, "fence"), (-6, 4, 90, "fence_broken")]:
            fx, fz = self.local_to_world((hx, hz), hyaw, lx, -lz)
            self.structures.append(self.instance(kind, "Fence %02d" % n, fx, fz, hyaw + turn, sink=0.05))
            self.take(fx, fz, 2.0)
            n += 1
        # A fence line along the slope east of the clearing, stepped down the terrain section by section.
        line_yaw = math.degrees(math.atan2(0.7, 4.1))  # turns the section's +X along the line
        for i in range(6):
            fx, fz = 30.0 + i * 4.1, 14.0 - i * 0.7
            kind = "fence_broken" if i == 2 else "fence"
            self.structures.append(self.instance(kind, "Fence %02d" % n, fx, fz, line_yaw, sink=0.05))
            self.take(fx, fz, 2.0)
            n += 1
        # A few crates and logs near the tower as cover.
        for k, (lx, lz, yaw) in enumerate([(-4.5, -3.0, 70), (5.0, 2.5, 15)]):
            lx2, lz2 = self.local_to_world((tx, tz), tyaw, lx, lz)
            self.structures.append(self.instance("log", "Tower Log %d" % (k + 1), lx2, lz2, tyaw + yaw))
            self.take(lx2, lz2, 2.6)

    # Scatter -----------------------------------------------------------------------------------------

    def try_place(self, kind, x, z, lane_margin=1.0):
        r = FOOTPRINT[kind]
        if abs(x) > HALF - 4 or abs(z) > HALF - 4:
            return False
        if math.hypot(x, z) < CLEARING + 4 + r:
            return False
        if in_lane(x, z, lane_margin + r) or not self.free(x, z, r):
            return False
        if kind not in ("pine_small", "bush", "rock_pebbles") and self.terrain.slope_degrees(x, z) > 26:
            return False
        self.take(x, z, r)
        return True

    def scatter_cluster(self, cx, cz, spread, count, kinds, weights, target, rocks=False):
        placed = 0
        for _ in range(count * 8):
            if placed >= count:
                break
            kind = self.rng.choices(kinds, weights)[0]
            x, z = self.rng.gauss(cx, spread), self.rng.gauss(cz, spread)
            if not self.try_place(kind, x, z):
                continue
            yaw = self.rng.uniform(0, 360)
            if rocks:
                tilt = (self.rng.uniform(-9, 9), self.rng.uniform(-9, 9))
            elif kind == "log":
                tilt = (0.0, self.rng.uniform(-3, 3))
            else:
                tilt = (self.rng.uniform(-2.5, 2.5), self.rng.uniform(-2.5, 2.5))
            target.append((kind, x, z, yaw, tilt))
            placed += 1
        return placed

    def place_vegetation_and_rocks(self):
        rng = self.rng
        pines = (["pine", "pine_tall", "pine_small"], [5, 3, 2])
        oaks = (["oak", "oak_large", "pine_small"], [5, 2, 1])
        mixed = (["pine", "oak", "pine_small", "oak_large", "pine_tall"], [4, 3, 2, 1, 2])
        # Groves between the lanes: each sector gets two or three, at different distances.
        groves = []
        for i, start in enumerate(LANES):
            end = LANES[(i + 1) % 4] + (360 if i == 3 else 0)
            for k in range(3):
                bearing = start + (end - start) * (0.25 + 0.25 * k) + rng.uniform(-8, 8)
                distance = rng.uniform(38, 86)
                groves.append((bearing, distance))
        for gi, (bearing, distance) in enumerate(groves):
            cx, cz = bearing_point(bearing, distance)
            palette = [pines, oaks, mixed][gi % 3]
            self.scatter_cluster(cx, cz, rng.uniform(5.5, 9.0), rng.randint(9, 18), palette[0], palette[1],
                                 self.trees)
        # The forest on the ridge: a dense belt of pines that closes the map off.
        for i in range(900):
            bearing = rng.uniform(0, 360)
            b = math.radians(bearing)
            # Points on a rounded square between the ridge foot and the edge.
            d = rng.uniform(RIM - 4, HALF - 3)
            c, s = math.cos(b), math.sin(b)
            scale = d / max((abs(c) ** 4 + abs(s) ** 4) ** 0.25, 1e-6)
            x, z = s * scale, c * scale
            kind = rng.choices(["pine", "pine_tall", "oak", "pine_small"], [5, 5, 2, 2])[0]
            if self.try_place(kind, x, z, lane_margin=-LANE_HALF_WIDTH):
                self.trees.append((kind, x, z, rng.uniform(0, 360),
                                   (rng.uniform(-2.5, 2.5), rng.uniform(-2.5, 2.5))))
        # Lone trees in the open, a few at the edge of the clearing for shade and cover.
        for i in range(40):
            bearing, distance = rng.uniform(0, 360), rng.uniform(CLEARING + 7, 90)
            x, z = bearing_point(bearing, distance)
            kind = rng.choices(["oak", "oak_large", "pine", "pine_small"], [3, 1, 2, 2])[0]
            if self.try_place(kind, x, z):
                self.trees.append((kind, x, z, rng.uniform(0, 360), (0.0, 0.0)))
        # Rock outcrops on the hills, and stray boulders and logs.
        for i in range(15):
            bearing, distance = rng.uniform(0, 360), rng.uniform(34, 92)
            cx, cz = bearing_point(bearing, distance)
            self.scatter_cluster(cx, cz, rng.uniform(2.5, 5.0), rng.randint(3, 6),
                                 ["rock_boulder", "rock_slab", "rock_spire", "rock_pebbles"], [4, 3, 2, 2],
                                 self.rocks, rocks=True)
        for i in range(60):
            bearing, distance = rng.uniform(0, 360), rng.uniform(CLEARING + 6, 100)
            x, z = bearing_point(bearing, distance)
            kind = rng.choices(["rock_boulder", "rock_slab", "rock_pebbles", "log"], [4, 2, 3, 2])[0]
            if self.try_place(kind, x, z):
                tilt = (0.0, rng.uniform(-3, 3)) if kind == "log" else (rng.uniform(-9, 9), rng.uniform(-9, 9))
                self.rocks.append((kind, x, z, rng.uniform(0, 360), tilt))
        # Undergrowth at the groves' edges.
        for (bearing, distance) in groves:
            cx, cz = bearing_point(bearing, distance)
            for _ in range(7):
                x, z = rng.gauss(cx, 10), rng.gauss(cz, 10)
                if self.try_place("bush", x, z):
                    self.bushes.append(("bush", x, z, rng.uniform(0, 360), (0.0, 0.0)))

    # Spawn points ------------------------------------------------------------------------------------

    def place_spawn_points(self, count=16):
        # Evenly round the map with jitter, 45..85 units out, on gentle ground with room around them.
        for i in range(count):
            for attempt in range(200):
                bearing = i * 360.0 / count + self.rng.uniform(-8, 8) + 7
                distance = self.rng.uniform(46, 84) if attempt < 150 else self.rng.uniform(36, 90)
                x, z = bearing_point(bearing, distance)
                if self.free(x, z, 2.5) and self.terrain.slope_degrees(x, z) < 16:
                    self.take(x, z, 2.5)
                    self.spawns.append((x, z))
                    break
            else:
                raise SystemExit("no room for spawn point %d" % (i + 1))

    # The edge ------------------------------------------------------------------------------------------

    def highest_eye(self):
        stand = max(self.terrain.highest_inside(), self.terrain.height(TOWER[0], TOWER[1]) + TOWER_DECK)
        return stand + EYE_REACH

    def stockade(self):
        """The objects round the edge: one per side with the collider that stops everyone there, its
        panels and posts as children (looks only; they stand on the ground along the side's line)."""
        sides = []
        for (name, along_x, line) in [("North", True, FENCE), ("South", True, -FENCE), ("East", False, FENCE),
                                      ("West", False, -FENCE)]:
            def ground(a, across=0.0):
                return self.terrain.height(a, line + across) if along_x else self.terrain.height(line + across, a)

            def at(a, y):
                return [round(a, 2), round(y, 2), line] if along_x else [line, round(y, 2), round(a, 2)]

            stops = [-FENCE + 2 * FENCE * k / STOCKADE_PANELS for k in range(STOCKADE_PANELS + 1)]
            children = []
            for k in range(STOCKADE_PANELS):
                a0, a1 = stops[k], stops[k + 1]
                h0, h1 = ground(a0), ground(a1)
                # Sunk below the lowest the ground falls under the panel's straight foot, so no gap shows,
                # and raised by the most it rises over it, so the panel is nowhere lower than it should be.
                dip = rise = 0.0
                for step in range(33):
                    a = a0 + (a1 - a0) * step / 32
                    chord = h0 + (h1 - h0) * (a - a0) / (a1 - a0)
                    for across in (-STOCKADE_THICKNESS / 2, 0.0, STOCKADE_THICKNESS / 2):
                        dip = max(dip, chord - ground(a, across))
                        rise = max(rise, ground(a, across) - chord)
                sink = round(dip + 0.5, 2)
                above = round(STOCKADE_HEIGHT + rise, 2)
                tilt = math.degrees(math.atan2(h1 - h0, a1 - a0))
                height = above + sink
                # Long enough that a tilted panel's leaning corners still reach the posts at its ends.
                length = round(math.hypot(a1 - a0, h1 - h0) + 0.1 + height * abs(math.sin(math.radians(tilt))), 2)
                size = [length, height, STOCKADE_THICKNESS] if along_x else [STOCKADE_THICKNESS, height, length]
                # Turning about Z lifts +X; turning about X lowers +Z.
                rotation = [0, 0, round(tilt, 2)] if along_x else [round(-tilt, 2), 0, 0]
                children.append(part("Panel %02d" % (k + 1), at((a0 + a1) / 2, (h0 + h1) / 2 + (above - sink) / 2),
                                     [renderer("Box", size, WOOD if k % 2 else BARK, material="wood")], rotation))
            # The corner posts belong to the north and south sides.
            for k, a in enumerate(stops if along_x else stops[1:-1]):
                h = ground(a)
                children.append(part("Post %02d" % (k + 1), at(a, h + (STOCKADE_HEIGHT + 0.4 - 1.0) / 2),
                                     [renderer("Cylinder", [0.7, STOCKADE_HEIGHT + 1.4, 0.7], BARK_DARK,
                                               material="bark")]))
            # The collider's inner face is the panels'; it reaches back towards the bank, thick enough that
            # nothing thrown at it passes through between two physics steps.
            span = 2 * FENCE + STOCKADE_THICKNESS
            depth = STOCKADE_COLLIDER_DEPTH
            middle = line + math.copysign((depth - STOCKADE_THICKNESS) / 2, line)
            size = [span, 40, depth] if along_x else [depth, 40, span]
            centre = [0, 5, middle] if along_x else [middle, 5, 0]
            sides.append({"name": "Boundary " + name, "components": [
                {"type": "BoxCollider", "size": size, "center": centre}], "children": children})
        return sides

    def build(self):
        self.terrain.raise_bank(self.highest_eye())
        self.take(0.0, 0.0, CLEARING)  # the clearing stays open
        self.place_structures()
        self.place_spawn_points()  # before the scatter, so each has open ground round it
        self.place_vegetation_and_rocks()


# --- Scene --------------------------------------------------------------------------------------------

NAV_CELL_SIZE = 0.4  # units; 0.3 doubles the build time (about 190 ms -> 290 ms on one core)


def scene(layout):
    t = layout.terrain

    def instances(entries, label):
        counts = {}
        out = []
        for (kind, x, z, yaw, tilt) in entries:
            counts[kind] = counts.get(kind, 0) + 1
            out.append(layout.instance(kind, "%s %03d" % (label[kind], counts[kind]), x, z, yaw, tilt))
        return out

    tree_names = {"pine": "Pine", "pine_tall": "Tall Pine", "pine_small": "Small Pine", "oak": "Oak",
                  "oak_large": "Large Oak"}
    rock_names = {"rock_boulder": "Boulder", "rock_slab": "Slab Rock", "rock_spire": "Spire Rock",
                  "rock_pebbles": "Pebbles", "log": "Fallen Log"}
    player_start = (0.0, -3.0)
    spawn_points = [{"name": "SpawnPoint %02d" % (i + 1),
                     "position": [round(x, 2), layout.ground(x, z), round(z, 2)],
                     "rotation": [0, round(math.degrees(math.atan2(-x, -z)), 1), 0]}  # face the middle
                    for i, (x, z) in enumerate(layout.spawns)]
    objects = [
        {"name": "Sun", "position": [0, 60, 0], "rotation": [48, -35, 0],
         # Light's own "type" field cannot be written here (the key names the component); the default is
         # the directional sun this needs.
         "components": [{"type": "Light", "color": "#fff1dc", "intensity": 1.15}]},
        {"name": "Terrain", "position": [-HALF, 0, -HALF], "components": [
            {"type": "TerrainCollider", "width": SAMPLES, "length": SAMPLES, "cellSize": CELL,
             "heights": t.heights}]},
        # The dirt on the ground is drawn as very flat cones, rim on the ground: a flat cylinder's side
        # wall is under a pixel tall from a few units off and, shaded as a wall, breaks up into a dashed
        # dark line along its near edge. Each patch lies over the ones below it (the earth's cone
        # peaks 0.02 up), so none shows through another.
        {"name": "Clearing", "children": [
            {"name": "Trampled Earth", "position": [0, 0.01, 0], "components": [
                renderer("Cone", [26, 0.02, 26], "#6f6a44", material="dirt")]},
            {"name": "Worn Patch", "position": [3, 0.026, 1], "rotation": [0, 20, 0], "components": [
                renderer("Cone", [13, 0.01, 9], "#7d6b4b", material="dirt")]},
            {"name": "Path Patch", "position": [-8, 0.026, -9], "rotation": [0, -35, 0], "components": [
                renderer("Cone", [9, 0.01, 5], "#736844", material="dirt")]},
            {"name": "Campfire Ring", "position": [5, 0, 6], "children": [
                {"name": "Stone %d" % (i + 1),
                 "position": [round(1.1 * math.sin(i * math.pi / 4), 2), 0.08,
                              round(1.1 * math.cos(i * math.pi / 4), 2)],
                 "components": [renderer("Sphere", [0.45, 0.3, 0.4], STONE_DARK, material="stone")]}
                for i in range(8)] + [
                {"name": "Ashes", "position": [0, 0.041, 0], "components": [
                    renderer("Cone", [1.5, 0.04, 1.5], "#3b3530", material="dirt")]}]},
        ]},
        {"name": "PlayerStart", "position": [player_start[0], layout.ground(*player_start),
                                             player_start[1]], "rotation": [0, 0, 0]},
        {"name": "SpawnPoints", "children": spawn_points},
        {"name": "Structures", "children": layout.structures},
        {"name": "Trees", "children": instances(layout.trees, tree_names)},
        {"name": "Rocks", "children": instances(layout.rocks, rock_names)},
        {"name": "Undergrowth", "children": instances(layout.bushes, {"bush": "Bush"})},
        # The stockade: its colliders reach 40 units up, so neither a leap nor a thrown body gets over.
        {"name": "Boundary", "children": layout.stockade()},
    ]
    # The playable part (player, managers, boss, HUD) comes from its own module, after the environment.
    # One ammunition box a little way out along each lane, where the fights run.
    ammo_spots = [bearing_point(bearing, AMMO_BOX_DISTANCE) for bearing in LANES]
    # The first wave comes from where the player looks at the start (+Z), so a newcomer sees it coming.
    first_wave = [i for i, (x, z) in enumerate(layout.spawns)
                  if abs(math.degrees(math.atan2(x - player_start[0], z - player_start[1]))) <= FIRST_WAVE_HALF_ANGLE
                  and math.hypot(x - player_start[0], z - player_start[1]) >= 30]
    if not first_wave:
        raise SystemExit("no spawn point in view of the player's start")
    objects += gameplay_actors.scene_objects(ROOT, layout.ground, player_start, len(layout.spawns), ammo_spots,
                                             first_wave)
    return {"kind": "scene", "name": "Gameplay", "settings": {
        "physics": {"gravity": [0, -9.81, 0], "ignore": [[gameplay_actors.gameplay_weapons.PICKUP_LAYER, 11]]},
        "navigation": {"agentRadius": 0.5, "agentHeight": 2.0, "agentMaxClimb": 0.45, "agentMaxSlope": 40,
                       "cellSize": NAV_CELL_SIZE, "cellHeight": 0.2, "tileSize": 64}},
        "objects": objects}


# --- JSON layout --------------------------------------------------------------------------------------
# Diff-friendly: anything that fits on a line stays on one, long number lists wrap by terrain row.

def dump(value, indent=0, wrap=None):
    pad = "  " * indent
    inline = _inline(value)
    if len(inline) + len(pad) <= 140:
        return inline
    if isinstance(value, list) and all(isinstance(v, (int, float)) for v in value):
        per_line = wrap or 20
        rows = [", ".join(_inline(v) for v in value[i:i + per_line]) for i in range(0, len(value), per_line)]
        inner = "  " * (indent + 1)
        return "[\n" + ",\n".join(inner + r for r in rows) + "\n" + pad + "]"
    if isinstance(value, list):
        inner = "  " * (indent + 1)
        return "[\n" + ",\n".join(inner + dump(v, indent + 1, wrap) for v in value) + "\n" + pad + "]"
    if isinstance(value, dict):
        inner = "  " * (indent + 1)
        items = [inner + _inline(k) + ": " + dump(v, indent + 1, wrap) for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    return inline


def _inline(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, float):
        return "%d" % value if value.is_integer() else repr(round(value, 4))
    if isinstance(value, int):
        return str(value)
    if isinstance(value, str):
        return '"' + value.replace("\\", "\\\\").replace('"', '\\"') + '"'
    if isinstance(value, list):
        return "[" + ", ".join(_inline(v) for v in value) + "]"
    if isinstance(value, dict):
        return "{" + ", ".join(_inline(k) + ": " + _inline(v) for k, v in value.items()) + "}"
    raise TypeError(type(value))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=DEFAULT_SEED)
    parser.add_argument("--check", action="store_true", help="compare with the files on disk, write nothing")
    args = parser.parse_args()

    layout = Layout(args.seed)
    layout.build()
    slope = layout.terrain.max_slope_degrees()
    if slope > MAX_SLOPE_DEGREES:
        raise SystemExit("terrain too steep: %.1f degrees" % slope)

    command = "python3 tools/make_gameplay_level.py"
    if args.seed != DEFAULT_SEED:
        command += " --seed %d" % args.seed

    def generated(data):
        # The loader reads "generated" as a note, so every written file names the command that writes it.
        return {"kind": data["kind"], "generated": command + " writes this file; edit the generator and run it again",
                **{k: v for k, v in data.items() if k != "kind"}}

    files = {os.path.join("assets", "scenes", "Gameplay.json"): dump(generated(scene(layout)), wrap=SAMPLES) + "\n"}
    for name, data in templates().items():
        files[os.path.join("assets", "templates", "env", name)] = dump(generated(data)) + "\n"
    for rel, data in gameplay_actors.asset_files().items():
        files[os.path.join("assets", *rel.split("/"))] = dump(generated(data)) + "\n"

    stale = []
    for rel, text in files.items():
        path = os.path.join(ROOT, rel)
        old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if old == text:
            continue
        stale.append(rel)
        if not args.check:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    hs = layout.terrain.heights
    print("terrain %dx%d samples, heights %.2f..%.2f, steepest %.1f deg; %d trees, %d rocks/logs, "
          "%d structures, %d bushes, %d spawn points; scene %d bytes" % (
              SAMPLES, SAMPLES, min(hs), max(hs), slope, len(layout.trees), len(layout.rocks),
              len(layout.structures), len(layout.bushes), len(layout.spawns),
              len(files[os.path.join("assets", "scenes", "Gameplay.json")])))
    if args.check:
        for rel in stale:
            print("out of date: " + rel)
        return 1 if stale else 0
    for rel in stale:
        print("wrote " + rel)
    return 0


if __name__ == "__main__":
    sys.exit(main())
