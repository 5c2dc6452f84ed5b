"""What the Gameplay scene draws beside the HUD to tell the player what happens, written by
make_gameplay_level.py through gameplay_actors.

    canvas()   the "Feedback" canvas: the hit vignette and the damage direction marker

It is its own canvas, created before the HUD's with the same sorting order, so the HUD's bars and panels
draw over it.
"""

RED = [0.78, 0.05, 0.04]


def full_screen():
    return {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
            "anchoredPosition": [0, 0], "sizeDelta": [0, 0]}


def centred(size):
    return {"type": "UiRect", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": [0.5, 0.5],
            "anchoredPosition": [0, 0], "sizeDelta": size}


def canvas():
    children = [
        # The vignette starts clear; DamageIndicator raises its alpha on a hit.
        {"name": "Hit Vignette", "components": [
            full_screen(), {"type": "Image", "color": RED + [0], "raycastTarget": False}]},
        {"name": "Damage Marker", "active": False, "components": [
            centred([70, 14]), {"type": "Image", "color": [0.95, 0.12, 0.08, 1], "raycastTarget": False}]},
    ]
    indicator = {"type": "DamageIndicator", "vignette": "Feedback/Hit Vignette", "marker": "Feedback/Damage Marker"}
    return {"name": "Feedback", "components": [{"type": "Canvas", "sortingOrder": 0}, indicator],
            "children": children}
