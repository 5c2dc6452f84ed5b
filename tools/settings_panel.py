"""The settings panel, written into both the MainMenu scene (make_main_menu.py) and the Gameplay
scene's pause (gameplay_actors.py): one row a setting, each with its caption, a - and a + button, the
value and a bar, and a BACK button. Laid out for the 960 x 540 canvas.

    panel(path, return_panel, game_manager, focus=False)

`path` is the panel's scene path (its name is the last part), `return_panel` the panel it opens from and
goes back to, `game_manager` the object carrying the scene's GameManager (for the click). With `focus`
the panel brings its own keyboard navigation and focus frame, for a scene whose canvas has none.
"""

TEXT = [0.96, 0.95, 0.9, 1]
GOLD = [1, 0.84, 0.35, 1]
BOX = [0.06, 0.09, 0.07, 0.94]
BUTTON = [0.78, 0.62, 0.24, 1]
DARK = [0.1, 0.08, 0.04, 1]

# (row name, caption, SettingsPanel operation, its text field, its bar field or None)
ROWS = [
    ("Mouse Sensitivity", "MOUSE SENSITIVITY", "StepMouseSensitivity", "mouseSensitivityText", "mouseSensitivityBar"),
    ("Invert Look", "INVERT LOOK", "StepInvertLook", "invertLookText", None),
    ("Field Of View", "FIELD OF VIEW", "StepFieldOfView", "fieldOfViewText", "fieldOfViewBar"),
    ("Master Volume", "MASTER VOLUME", "StepMasterVolume", "masterVolumeText", "masterVolumeBar"),
    ("Frame Rate Cap", "FRAME RATE CAP", "StepFrameRateCap", "frameRateCapText", "frameRateCapBar"),
]
ROW_TOP = 100  # canvas pixels above the box's centre
ROW_STEP = 56


def rect(pos, size, anchor=(0.5, 0.5)):
    return {"type": "UiRect", "anchorMin": list(anchor), "anchorMax": list(anchor), "pivot": list(anchor),
            "anchoredPosition": pos, "sizeDelta": size}


def stretch():
    return {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
            "anchoredPosition": [0, 0], "sizeDelta": [0, 0]}


def text(value, size, color=TEXT, align="MiddleCenter"):
    return {"type": "Text", "text": value, "fontSize": size, "color": color, "alignment": align,
            "raycastTarget": False}


def label(name, value, pos, size, font, color=TEXT, align="MiddleCenter"):
    return {"name": name, "components": [rect(pos, size), text(value, font, color, align)]}


def button(name, caption, pos, size, calls, font=24):
    return {"name": name, "components": [rect(pos, size), {"type": "Image", "color": BUTTON},
                                         {"type": "Button", "onClick": calls}],
            "children": [{"name": "Caption", "components": [stretch(), text(caption, font, DARK)]}]}


def focus_frame(name):
    """KeyboardNavigation's frame over the focused button; placed in canvas pixels, so its parent must
    be as large as the canvas."""
    return {"name": name, "active": False, "components": [
        rect([10, 10], [10, 10], (0, 0)), {"type": "Image", "color": [1, 1, 1, 0.3], "raycastTarget": False}]}


def panel(path, return_panel, game_manager, focus=False):
    def calls(operation, arg=None):
        click = {"target": game_manager, "component": "GameManager", "operation": "PlayButtonClickAudio"}
        act = {"target": path, "component": "SettingsPanel", "operation": operation}
        if arg is not None:
            act["arg"] = arg
        return [click, act]

    box = path + "/Box"
    fields = {"type": "SettingsPanel", "returnPanel": return_panel}
    rows = []
    for i, (name, caption, operation, text_field, bar_field) in enumerate(ROWS):
        y = ROW_TOP - i * ROW_STEP
        row = box + "/" + name
        children = [label("Caption", caption, [-165, 0], [250, 40], 20, TEXT, "MiddleLeft"),
                    button("Less", "-", [20, 0], [48, 44], calls(operation, -1), 30),
                    label("Value", "", [140, 6], [170, 28], 21, GOLD),
                    button("More", "+", [260, 0], [48, 44], calls(operation, 1), 30)]
        fields[text_field] = row + "/Value"
        if bar_field:
            children.insert(3, {"name": "Bar", "components": [
                rect([140, -15], [150, 6]),
                {"type": "Slider", "fillColor": GOLD, "backgroundColor": [0.25, 0.25, 0.22, 1]}]})
            fields[bar_field] = row + "/Bar"
        rows.append({"name": name, "components": [rect([0, y], [600, ROW_STEP - 6])], "children": children})

    # Below the menu's banner and coin balance, which take the top 80 pixels.
    box_object = {"name": "Box", "components": [rect([0, -20], [640, 420]), {"type": "Image", "color": BOX}],
                  "children": [label("Title", "SETTINGS", [0, 172], [600, 50], 36, GOLD)] + rows +
                  [button("Back", "BACK", [0, -182], [200, 44], calls("Back"), 20)]}
    components = [stretch(), {"type": "Image", "color": [0, 0, 0, 0.45]}, fields]
    children = [box_object]
    if focus:
        # The last child of a panel as large as the canvas, so its place is in canvas pixels.
        components.append({"type": "KeyboardNavigation", "focusFrame": path + "/Focus"})
        children.append(focus_frame("Focus"))
    return {"name": path.split("/")[-1], "active": False, "components": components, "children": children}
