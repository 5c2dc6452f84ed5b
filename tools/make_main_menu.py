#!/usr/bin/env python3
"""Writes the MainMenu scene and the menu's animation controller.

    python3 tools/make_main_menu.py [--check]

Outputs (relative to the repository root):
    assets/scenes/MainMenu.json           home, mode choice, the weapon shop with its turning stand, the
                                          coin balance, the loading screen, music and the ad network
    assets/controllers/main_menu.json     the panels' entry animations

The shop's weapon models, their order and their prices come from the same table as the Gameplay
holder's slots (gameplay_weapons.SHOP), so shop index k is slot k + 1 of the player's weapons.
--check writes nothing and fails when the files on disk differ from what this script would write.
"""

import argparse
import os
import sys

sys.dont_write_bytecode = True  # importing the modules below must leave no __pycache__ in the tree
import gameplay_weapons  # noqa: E402
import promo_panel  # noqa: E402
import settings_panel  # noqa: E402
from ui_rect import rect, stretch  # noqa: E402
from make_gameplay_level import dump  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
COMMAND = "python3 tools/make_main_menu.py"
GAMEPLAY_INDEX = 3  # build index of the Gameplay scene
MENU = "Menu"  # the canvas object: MainMenuUI, its animator and the keyboard navigation
GM = "Game Manager"

# Colours: a dark green field with light text; the focused button gets a warm frame.
PANEL = [0.06, 0.1, 0.08, 0.78]
BUTTON = [0.16, 0.3, 0.2, 0.95]
BUTTON_STRONG = [0.72, 0.46, 0.12, 0.97]
TEXT = [0.96, 0.95, 0.9, 1]
GOLD = [1, 0.84, 0.35, 1]


def text(value, size, color=TEXT, align="MiddleCenter"):
    return {"type": "Text", "text": value, "fontSize": size, "color": color, "alignment": align,
            "raycastTarget": False}


def label(name, value, anchor, pos, size, font, color=TEXT, align="MiddleCenter"):
    return {"name": name, "components": [rect(anchor, pos, size), text(value, font, color, align)]}


def call(target, component, operation, arg=None):
    c = {"target": target, "component": component, "operation": operation}
    if arg is not None:
        c["arg"] = arg
    return c


def button(name, caption, anchor, pos, size, actions, color=BUTTON, font=22, children=None, active=True):
    # Every button clicks before it acts.
    clicks = [call(GM, "GameManager", "PlayButtonClickAudio")] + actions
    o = {"name": name, "components": [rect(anchor, pos, size), {"type": "Image", "color": color},
                                      {"type": "Button", "onClick": clicks}],
         "children": [{"name": "Label", "components": [stretch(), text(caption, font)]}] + (children or [])}
    if not active:
        o["active"] = False
    return o


def menu_call(operation, arg=None):
    return call(MENU, "MainMenuUI", operation, arg)


def shop_call(operation):
    return call(MENU + "/Weapons", "WeaponSelectionUIBehaviour", operation)


def column(index, first=10, step=-62):
    return [0, first + index * step]


def home_panel():
    c = [0.5, 0.5]
    return {"name": "Home", "children": [
        label("Title", "WILDFRONT", [0.5, 1], [0, -112], [700, 70], 54, GOLD),
        label("Tagline", "HOLD THE CLEARING", [0.5, 1], [0, -172], [700, 30], 20),
        button("Play", "PLAY", c, column(0), [300, 52], [menu_call("GotoModeSelection")], BUTTON_STRONG, 26),
        button("Shop", "WEAPON SHOP", c, column(1), [300, 52], [menu_call("GotoWeaponSelection")]),
        button("Coins For An Ad", "WATCH AN AD: +50 COINS", c, column(2), [300, 52], [menu_call("RewardAd")],
               font=19),
        # The game manager shows one of the two, whichever matches the sound setting.
        button("Sound On", "SOUND: ON", c, column(3), [300, 52], [call(GM, "GameManager", "TriggerAudio", False)]),
        button("Sound Off", "SOUND: OFF", c, column(3), [300, 52], [call(GM, "GameManager", "TriggerAudio", True)],
               active=False),
        button("Quit", "QUIT", [1, 0], [-24, 24], [140, 44], [call(GM, "GameManager", "Exit")], font=20),
        button("Settings", "SETTINGS", [0, 0], [24, 24], [160, 44], [call(MENU + "/Settings", "SettingsPanel", "Open")],
               font=20),
    ]}


def mode_panel():
    c = [0.5, 0.5]
    modes = []
    for i, (name, hint) in enumerate([("Easy", "FEWER CREATURES"), ("Medium", "MORE OF THEM"),
                                      ("Hard", "THE FULL PACK")]):
        # Choosing a mode stores it and starts play.
        modes.append(button(name, name.upper(), c, column(i, 70, -80), [320, 60],
                            [menu_call("SelectMode", i), call(GM, "GameManager", "LoadScene", GAMEPLAY_INDEX)],
                            BUTTON_STRONG if name == "Hard" else BUTTON, 26))
        modes.append(label(name + " Hint", hint, c, [272, 70 - 80 * i], [180, 30], 15, TEXT, "MiddleLeft"))
    return {"name": "Modes", "active": False, "children": [
        {"name": "Backdrop", "components": [stretch(), {"type": "Image", "color": PANEL, "raycastTarget": False}]},
        label("Title", "CHOOSE A MODE", [0.5, 1], [0, -110], [700, 60], 40, GOLD),
        *modes,
        button("Back", "BACK", [0, 0], [24, 24], [140, 44], [menu_call("GotoHome")], font=20),
    ]}


def weapon_panel():
    shop = {"type": "WeaponSelectionUIBehaviour", "weaponsParentObject": MENU + "/Weapons/Weapon Stand/Turntable",
            "previousButtonObject": MENU + "/Weapons/Previous", "nextButtonObject": MENU + "/Weapons/Next",
            "selectButton": MENU + "/Weapons/Select", "weaponBuyButton": MENU + "/Weapons/Buy",
            "weaponPriceText": MENU + "/Weapons/Buy/Price"}
    return {"name": "Weapons", "active": False, "components": [shop], "children": [
        weapon_stand(),
        label("Title", "WEAPON SHOP", [0.5, 1], [0, -110], [700, 60], 40, GOLD),
        # An owned weapon shown is already the selected one: the button goes on to the mode choice.
        button("Select", "SELECT AND PLAY", [0.5, 0], [0, 60], [300, 56], [menu_call("GotoModeSelection")],
               BUTTON_STRONG, 24),
        button("Buy", "BUY", [0.5, 0], [0, 60], [300, 56], [shop_call("BuyWeapon")], BUTTON_STRONG, 24,
               children=[{"name": "Price", "components": [rect([1, 0.5], [-16, 0], [120, 40], [1, 0.5]),
                                                           text("0", 24, GOLD, "MiddleRight")]}]),
        button("Previous", "<", [0.5, 0.5], [-330, 0], [70, 90], [shop_call("ShowPreviousWeapon")], font=40),
        button("Next", ">", [0.5, 0.5], [330, 0], [70, 90], [shop_call("ShowNextWeapon")], font=40),
        button("Back", "BACK", [0, 0], [24, 24], [140, 44], [menu_call("GotoHome")], font=20),
    ]}


def loading_panel():
    return {"name": "Loading", "active": False, "components": [
        stretch(), {"type": "Image", "color": [0.03, 0.05, 0.04, 1]}], "children": [
        label("Title", "WILDFRONT", [0.5, 0.5], [0, 80], [700, 70], 54, GOLD),
        {"name": "Bar", "components": [rect([0.5, 0.5], [0, -20], [520, 22]),
                                       {"type": "Slider", "fillColor": GOLD, "backgroundColor": [0.2, 0.24, 0.22, 1]}]},
        label("Text", "LOADING 0", [0.5, 0.5], [0, -64], [520, 36], 24),
    ]}


def menu_canvas():
    return {"name": MENU, "components": [
        {"type": "Canvas", "sortingOrder": 0},
        {"type": "Animator", "controller": "controllers/main_menu.json"},
        {"type": "MainMenuUI", "mainScreenUI": MENU + "/Home", "weaponSelectionUI": MENU + "/Weapons",
         "modeSelectionUI": MENU + "/Modes", "coinsText": MENU + "/Coins/Value"},
        {"type": "KeyboardNavigation", "focusFrame": MENU + "/Focus",
         # The promotion's Close first: Esc shuts the panel rather than a panel under it.
         "backButtons": [promo_panel.CLOSE_PATH, MENU + "/Modes/Back", MENU + "/Weapons/Back"]}],
        "children": [
            home_panel(), mode_panel(), weapon_panel(),
            {"name": "Coins", "components": [rect([1, 1], [-20, -20], [220, 56]),
                                             {"type": "Image", "color": PANEL, "raycastTarget": False}],
             "children": [label("Caption", "COINS", [0, 0.5], [14, 0], [80, 40], 16, TEXT, "MiddleLeft"),
                          label("Value", "0", [1, 0.5], [-14, 0], [130, 40], 28, GOLD, "MiddleRight")]},
            # Under the menu's keyboard navigation and focus frame, like the other panels.
            settings_panel.panel(MENU + "/Settings", MENU + "/Home", GM),
            loading_panel(),
            # Drawn last, over the focused button: where Enter goes.
            {"name": "Focus", "active": False, "components": [
                rect([0, 0], [0, 0], [10, 10], [0, 0]), {"type": "Image", "color": [1, 0.9, 0.5, 0.28],
                                                          "raycastTarget": False}]},
        ]}


def weapon_stand():
    # Under the weapon panel, so the stand shows only with the shop; the models on it are also hidden
    # one by one by the shop itself.
    return {"name": "Weapon Stand", "position": [0, 0.2, 0], "children": [
        {"name": "Pedestal", "components": [
            {"type": "MeshRenderer", "shape": "Cylinder", "size": [0.7, 0.3, 0.7], "offset": [0, -0.15, 0],
             "color": [0.35, 0.33, 0.3], "material": "stone"}]},
        {"name": "Turntable", "position": [0, 0.2, 0], "components": [
            {"type": "WeaponStand", "degreesPerSecond": 35}], "children": weapon_models()}]}


def weapon_models():
    # The held models of the Gameplay holder, without the muzzle flash and the flashlight, scaled so that
    # each is about as long as the stand is wide.
    models = []
    for w in gameplay_weapons.SHOP:
        length = w["pickup"][0][2]
        scale = round(0.9 / length, 3)
        parts = [p for p in w["parts"]() if p["name"] not in ("Muzzle", "Flashlight")]
        models.append({"name": w["name"], "active": False, "scale": [scale, scale, scale],
                       "components": [{"type": "WeaponDetails", "price": w["price"]}], "children": parts})
    return models


def scene():
    settings = {"ads": {"loadSeconds": 1, "rewardedSeconds": 6, "interstitialSeconds": 4}}
    return {"kind": "scene", "name": "MainMenu", "settings": settings, "objects": [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0.85, -1.9], "rotation": [12, 0, 0],
         "components": [{"type": "Camera", "fieldOfView": 40, "backgroundColor": [0.1, 0.16, 0.13, 1]},
                        {"type": "AudioListener"}]},
        {"name": "Sun", "position": [0, 8, 0], "rotation": [50, -30, 0],
         "components": [{"type": "Light", "color": "#fff1dc", "intensity": 1.2}]},
        {"name": "Preferences", "components": [{"type": "PreferenceManager"}]},
        {"name": GM, "components": [
            {"type": "GameManager", "loadingScreen": MENU + "/Loading", "loadingBar": MENU + "/Loading/Bar",
             "LoadingText": MENU + "/Loading/Text", "audioMuteBtn": MENU + "/Home/Sound On",
             "audioUnmuteBtn": MENU + "/Home/Sound Off", "buttonClickAudio": "synth:ui_click"}]},
        {"name": "Music", "components": [
            {"type": "AudioSource", "playOnAwake": False},
            {"type": "BGMPlayer", "bgmList": ["synth:music_loop", "synth:music_hunt"], "volume": 0.4}]},
        # The ad SDK here is the local stand-in: its test key lets the coins-for-an-ad button pay.
        {"name": "Ad Network", "components": [
            {"type": "AdNetworkManager", "isTestingActive": True, "TestAdNetworkKey_android": "7e57a0d5"}]},
        # Kept across loads when the game started here; a later one (from the consent screen) removes itself.
        {"name": "Ads Main", "components": [{"type": "AddsMain", "RewardCash": 50}]},
        menu_canvas(),
        # The promotional panel an interstitial falls back to when none is ready; the menu's keyboard
        # navigation works its Close button.
        promo_panel.panel("TRY HARD MODE", ["THE FULL PACK, THEN THE BOSS GORILLA.", "PRESS PLAY AND CHOOSE HARD."],
                          GM, keyboard=False),
    ]}


def controller():
    # The entry animations are short states the panel switches play; each returns to Idle.
    return {"kind": "asset", "type": "AnimatorController", "layers": [{"name": "Base", "defaultState": "Idle"}],
            "states": [{"name": "Idle", "length": 1, "loop": True},
                       {"name": "WeaponSelectionIn", "length": 0.3},
                       {"name": "ModeSelectionIn", "length": 0.3}],
            "transitions": [{"from": "WeaponSelectionIn", "to": "Idle", "exitTime": 1, "duration": 0},
                            {"from": "ModeSelectionIn", "to": "Idle", "exitTime": 1, "duration": 0}]}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare with the files on disk, write nothing")
    args = parser.parse_args()

    def generated(data):
        return {"kind": data["kind"], "generated": COMMAND + " writes this file; edit the generator and run it again",
                **{k: v for k, v in data.items() if k != "kind"}}

    files = {os.path.join("assets", "scenes", "MainMenu.json"): dump(generated(scene())) + "\n",
             os.path.join("assets", "controllers", "main_menu.json"): dump(generated(controller())) + "\n"}
    stale = []
    for rel, content in files.items():
        path = os.path.join(ROOT, rel)
        old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if old == content:
            continue
        stale.append(rel)
        if not args.check:
            with open(path, "w", encoding="utf-8") as f:
                f.write(content)
    for rel in stale:
        print(("out of date: " if args.check else "wrote ") + rel)
    return 1 if args.check and stale else 0


if __name__ == "__main__":
    sys.exit(main())
