"""UiRect shapes shared by the menu's and the promotional panel's generators.

    rect(anchor, pos, size, pivot)   a fixed-size rect at one anchor (pivot defaults to the anchor)
    stretch(inset)                   a rect filling its parent, `inset` pixels in from each edge
"""


def rect(anchor, pos, size, pivot=None):
    return {"type": "UiRect", "anchorMin": anchor, "anchorMax": anchor, "pivot": pivot or anchor,
            "anchoredPosition": pos, "sizeDelta": size}


def stretch(inset=0):
    return {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
            "anchoredPosition": [0, 0], "sizeDelta": [-2 * inset, -2 * inset]}
