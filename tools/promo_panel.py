"""The "Big" promotional panel that an interstitial falls back to when none is ready, written into the
MainMenu scene by make_main_menu.py and into Gameplay by make_gameplay_level.py (through
gameplay_actors).

    panel(headline, lines, keyboard)   the "Big" canvas object

AddsCalling.showAds shows it by position, not by name: it activates Big's child 1 ("Full") and the
first child of that one's first child ("Full/Card/Content"). Keep that layout; the rest is free.

    Big                 canvas above the HUD and the menus, always active, so showAds finds it
      Strip             child 0: the banner place of the cross-promotion, which this build leaves out
      Full              child 1: dims and blocks the screen under it while up; hidden at start
        Card            the opaque card in the upper half, clear of the end panels' buttons and the
                        loading bar below
          Content       the promotion itself; hidden at start
          Close         hides Full again (mouse; Enter; Esc in the menu)

It promotes the game's own modes and weapons only: no products, no links out.
"""

from ui_rect import rect, stretch

SORTING_ORDER = 10  # above the HUD, the feedback canvas and the menu (all 0)
GOLD = [1, 0.84, 0.35, 1]
TEXT = [0.96, 0.95, 0.9, 1]
CARD = [0.07, 0.12, 0.09, 0.97]
BORDER = [0.78, 0.62, 0.24, 1]
CLOSE = [0.72, 0.46, 0.12, 0.97]
# The card's place on the 960 x 540 canvas: its top edge clear of the ad banner's strip (75 pixels
# at the top), its bottom edge above the middle, where the end panels put their buttons and the
# loading screens their bar.
CARD_CENTRE = [0, 95]
CARD_SIZE = [660, 180]


def label(name, value, pos, size, font, color=TEXT):
    return {"name": name, "components": [
        rect([0.5, 1], pos, size, [0.5, 1]),
        {"type": "Text", "text": value, "fontSize": font, "color": color, "alignment": "MiddleCenter",
         "raycastTarget": False}]}


CLOSE_PATH = "Big/Full/Card/Close"


def panel(headline, lines, game_manager, keyboard=True):
    """`headline` in gold, up to two `lines` under it; Close clicks through the scene's `game_manager`
    (its object's path) like every other button. `keyboard`: the panel brings its own keys, Enter
    or Space on Close (not Esc, which pauses the level); leave it off where the scene's menu
    navigation already takes the keys of the topmost canvas and lists Close first among its back
    buttons (Esc)."""
    assert len(lines) <= 2, "the card has room for two lines, clear of Close"
    width = CARD_SIZE[0] - 40
    content = [label("Headline", headline, [0, -16], [width, 44], 34, GOLD)]
    for i, line in enumerate(lines):
        content.append(label("Line %d" % (i + 1), line, [0, -66 - 26 * i], [width, 26], 19))
    full = {"name": "Full", "active": False, "components": [
        stretch(), {"type": "Image", "color": [0, 0, 0, 0.5]}], "children": [
        {"name": "Card", "components": [rect([0.5, 0.5], CARD_CENTRE, CARD_SIZE, [0.5, 0.5]),
                                        {"type": "Image", "color": BORDER}], "children": [
            {"name": "Content", "active": False, "components": [
                stretch(3), {"type": "Image", "color": CARD, "raycastTarget": False}],
             "children": content},
            {"name": "Close", "components": [
                rect([1, 0], [-16, 14], [170, 40], [1, 0]), {"type": "Image", "color": CLOSE},
                {"type": "Button", "onClick": [
                    {"target": game_manager, "component": "GameManager", "operation": "PlayButtonClickAudio"},
                    {"target": "Big/Full", "component": "SceneObject", "operation": "SetActive", "arg": False}]}],
             "children": [{"name": "Label", "components": [
                 stretch(), {"type": "Text", "text": "CLOSE  [%s]" % ("ENTER" if keyboard else "ESC"), "fontSize": 18,
                             "color": TEXT, "alignment": "MiddleCenter", "raycastTarget": False}]}]}]}]}
    if keyboard:
        # Runs only while the panel is up; the panel's canvas is the topmost, so Close has the keys.
        full["components"].append({"type": "KeyboardNavigation"})
    return {"name": "Big", "components": [{"type": "Canvas", "sortingOrder": SORTING_ORDER}], "children": [
        {"name": "Strip", "active": False},
        full,
    ]}
