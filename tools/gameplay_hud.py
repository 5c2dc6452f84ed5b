"""The Gameplay scene's aiming and guidance layer beside the HUD, written by make_gameplay_level.py through
gameplay_actors.

    canvas()           the "Guide" canvas: the crosshair, the ammunition numbers beside the HUD's clip and
                       reserve bars, the reload and low-ammunition warning, the arrows at the screen's
                       edge for attackers out of view, and the first-run hint line
    WEAPON_HUD_FIELDS  what the HUD's WeaponHud writes into this canvas

It is drawn after the "Feedback" canvas and before the HUD's, so the pause and end panels cover it.
"""

DARK = [0.03, 0.03, 0.03, 0.85]
LIGHT = [1, 1, 1, 0.95]
WARNING = [1, 0.32, 0.22, 1]
ARROW = [1, 0.42, 0.12, 1]
MARKERS = 8        # more than the largest first or second wave (Hard: 7 attackers)
ARROW_COLUMNS = 4  # steps of each arrow's triangle
LINE = 9           # crosshair line length, canvas pixels

# The HUD's bars (gameplay_actors.hud): right-anchored, ending 20 px from the edge, 220 px long, with
# their captions in the 90 px to their left. The numbers stand left of the captions.
NUMBER_RIGHT = -20 - 220 - 8 - 74
CLIP_MIDDLE = 50 + 16 / 2
RESERVE_MIDDLE = 24 + 12 / 2


def rect(anchor, pivot, pos, size, anchor_max=None):
    return {"type": "UiRect", "anchorMin": anchor, "anchorMax": anchor_max or anchor, "pivot": pivot,
            "anchoredPosition": pos, "sizeDelta": size}


def image(color):
    return {"type": "Image", "color": color, "raycastTarget": False}


def label(name, value, size, anchor, pivot, pos, box, align, color, active=True):
    return {"name": name, "active": active, "components": [
        rect(anchor, pivot, pos, box),
        {"type": "Text", "text": value, "fontSize": size, "color": color, "alignment": align,
         "raycastTarget": False}]}


def outlined(name, pos, size):
    """A light bar inside a dark one a pixel wider all round: it reads on the sky and on the snow."""
    return {"name": name, "components": [rect([0.5, 0.5], [0.5, 0.5], pos, [size[0] + 2, size[1] + 2]), image(DARK)],
            "children": [{"name": "Line", "components": [rect([0, 0], [0.5, 0.5], [0, 0], [-2, -2], [1, 1]),
                                                         image(LIGHT)]}]}


def crosshair():
    # Crosshair places the lines at its gap every frame; these are their rest places.
    gap = 6 + LINE / 2
    return {"name": "Crosshair", "components": [rect([0.5, 0.5], [0.5, 0.5], [0, 0], [0, 0])], "children": [
        outlined("Dot", [0, 0], [2, 2]),
        outlined("Top", [0, gap], [2, LINE]), outlined("Bottom", [0, -gap], [2, LINE]),
        outlined("Left", [-gap, 0], [LINE, 2]), outlined("Right", [gap, 0], [LINE, 2])]}


def edge_markers():
    markers = []
    for i in range(MARKERS):
        # AttackerMarkers lays the columns out for the edge it uses: the dark half first, then the light.
        parts = [{"name": "Outline %d" % (c + 1), "components": [rect([0, 0], [0.5, 0.5], [0, 0], [0, 0], [1, 1]),
                                                                  image(DARK)]} for c in range(ARROW_COLUMNS)]
        parts += [{"name": "Arrow %d" % (c + 1), "components": [rect([0, 0], [0.5, 0.5], [0, 0], [0, 0], [1, 1]),
                                                                 image(ARROW)]} for c in range(ARROW_COLUMNS)]
        markers.append({"name": "Marker %d" % (i + 1), "active": False,
                        "components": [rect([0.5, 0.5], [0.5, 0.5], [0, 0], [18, 28])], "children": parts})
    return {"name": "Edge Markers", "components": [rect([0, 0], [0.5, 0.5], [0, 0], [0, 0], [1, 1])],
            "children": markers}


def hint():
    return {"name": "Hint", "active": False,
            "components": [rect([0.5, 0], [0.5, 0], [0, 120], [460, 38]), image([0, 0, 0, 0.55])],
            "children": [label("Text", "", 22, [0.5, 0.5], [0.5, 0.5], [0, 0], [460, 38], "MiddleCenter", LIGHT)]}


WEAPON_HUD_FIELDS = {"clipText": "Guide/Clip Number", "reserveText": "Guide/Reserve Number",
                     "statusText": "Guide/Ammo Status", "statusPanel": "Guide/Ammo Warning",
                     "lowClipShare": 0.25, "warningColor": WARNING}


def canvas():
    children = [
        crosshair(),
        label("Clip Number", "", 20, [1, 0], [1, 0.5], [NUMBER_RIGHT, CLIP_MIDDLE], [80, 24], "MiddleRight", LIGHT),
        label("Reserve Number", "", 15, [1, 0], [1, 0.5], [NUMBER_RIGHT, RESERVE_MIDDLE], [80, 20], "MiddleRight",
              [0.85, 0.85, 0.8, 0.95]),
        # Under the crosshair, where the eyes are when the clip runs out, on a dark strip so the red reads
        # on any ground; WeaponHud shows the strip only with a warning.
        {"name": "Ammo Warning", "active": False,
         "components": [rect([0.5, 0.5], [0.5, 0.5], [0, -52], [150, 26]), image([0, 0, 0, 0.5])]},
        label("Ammo Status", "", 18, [0.5, 0.5], [0.5, 0.5], [0, -52], [260, 24], "MiddleCenter", WARNING),
        edge_markers(),
        hint(),
    ]
    aim = {"type": "Crosshair", "top": "Guide/Crosshair/Top", "bottom": "Guide/Crosshair/Bottom",
           "left": "Guide/Crosshair/Left", "right": "Guide/Crosshair/Right", "lineLength": LINE}
    markers = {"type": "AttackerMarkers", "lastLevel": 2,
               "markers": ["Guide/Edge Markers/Marker %d" % (i + 1) for i in range(MARKERS)],
               "arrowLength": 18, "arrowWidth": 28}
    hints = {"type": "FirstRunHints", "hintText": "Guide/Hint/Text", "hintPanel": "Guide/Hint"}
    return {"name": "Guide", "components": [{"type": "Canvas", "sortingOrder": 0}, aim, markers, hints],
            "children": children}
