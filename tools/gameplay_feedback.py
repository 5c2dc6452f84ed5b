"""What the Gameplay scene draws beside the HUD to tell the player what happens, written by
make_gameplay_level.py through gameplay_actors.

    canvas()   the "Feedback" canvas: the hit vignette, the damage direction marker, the hit and kill
               markers around the crosshair, the coin balance and its "+N" pop-up, the "WAVE N" banner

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


GOLD = [0.98, 0.84, 0.3, 1]


def text(name, value, size, anchor, pos, box, align, color):
    return {"name": name, "components": [
        {"type": "UiRect", "anchorMin": anchor, "anchorMax": anchor, "pivot": anchor, "anchoredPosition": pos,
         "sizeDelta": box},
        {"type": "Text", "text": value, "fontSize": size, "color": color, "alignment": align,
         "raycastTarget": False}]}


def ring(name, size, color, active=False):
    """A square frame around the crosshair: four thin bars, so it reads as a marker, not a blot."""
    w, t = size, 3
    bars = []
    for bar, pos, box in [("Top", [0, w / 2], [w, t]), ("Bottom", [0, -w / 2], [w, t]),
                          ("Left", [-w / 2, 0], [t, w]), ("Right", [w / 2, 0], [t, w])]:
        bars.append({"name": bar, "components": [
            {"type": "UiRect", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": [0.5, 0.5],
             "anchoredPosition": pos, "sizeDelta": box},
            {"type": "Image", "color": color, "raycastTarget": False}]})
    return {"name": name, "active": active, "components": [
        centred([w, w]), {"type": "Image", "color": [0, 0, 0, 0], "raycastTarget": False}], "children": bars}


def canvas():
    children = [
        # The vignette starts clear; DamageIndicator raises its alpha on a hit.
        {"name": "Hit Vignette", "components": [
            full_screen(), {"type": "Image", "color": RED + [0], "raycastTarget": False}]},
        {"name": "Damage Marker", "active": False, "components": [
            centred([70, 14]), {"type": "Image", "color": [0.95, 0.12, 0.08, 1], "raycastTarget": False}]},
        ring("Hit Marker", 18, [1, 1, 1, 0.95]),
        ring("Kill Marker", 30, [0.95, 0.15, 0.1, 1]),
        # Under the level counter, right-aligned with it.
        text("Coin Balance", "0", 18, [1, 1], [-20, -64], [220, 24], "MiddleRight", GOLD),
        text("Coin Popup", "", 22, [0.5, 0.5], [40, 30], [120, 28], "MiddleLeft", GOLD),
        dict(text("Wave Banner", "", 44, [0.5, 0.5], [0, 120], [480, 60], "MiddleCenter", [1, 1, 1, 0.95]),
             active=False),
    ]
    indicator = {"type": "DamageIndicator", "vignette": "Feedback/Hit Vignette", "marker": "Feedback/Damage Marker"}
    hits = {"type": "HitMarker", "hitMarker": "Feedback/Hit Marker", "killMarker": "Feedback/Kill Marker"}
    coins = {"type": "CoinPopup", "balanceText": "Feedback/Coin Balance", "popupText": "Feedback/Coin Popup"}
    banner = {"type": "WaveBanner", "bannerText": "Feedback/Wave Banner"}
    return {"name": "Feedback", "components": [{"type": "Canvas", "sortingOrder": 0}, indicator, hits, coins,
                                               banner],
            "children": children}
