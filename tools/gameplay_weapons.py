"""The player's arsenal in the Gameplay scene, written by make_gameplay_level.py through gameplay_actors.

    holder(weapon_root_path)   the PlayerWeapons holder's components and its weapon models (slots)
    pickups(ground)            the weapon and grenade pick-ups placed around the camp
    asset_files()              the shop list and the pick-up (drop) templates

Slots: 0 is empty hands; slot k + 1 is the shop's weapon k (SHOP, in shop order; weapon 0 is the backup
pistol, always owned); then the grenade types (GRENADES). The shop list (assets/shop/weapons.json) is
the one place the shop and the holder agree on: the menu's shop reads it, this module builds the slots
from the same table.

Balance reference: wolves have 100 life points, boars 150, bears 300, mini gorillas 250, the boss 1500.
The pistol is the fallback (a wolf in 6 shots); the assault rifle is the all-rounder; the shotgun kills
a wolf in one close blast but reloads shell by shell; the marksman rifle kills a wolf in one shot at
any range through its scope but fires slowly; the machine gun carries a hundred rounds for the boss at
the cost of a long reload.
"""

ANIMATOR = "templates/kit/weapon_animator.json"
WEAPONS = "templates/weapons/"
RAY_MASK = [0, 12, 13, 20, 23]
# Weapons lying in the world: they collide with the ground and the creatures but not with the player,
# so a weapon dropped from the hands never starts inside the player's capsule (the scene's physics
# settings ignore this layer against the player's, 11).
PICKUP_LAYER = 9
METAL, DARK, WOOD, GRIP = [0.3, 0.31, 0.33], [0.17, 0.17, 0.18], [0.42, 0.27, 0.14], [0.36, 0.23, 0.12]


def box(name, pos, size, color, material="metal", rotation=None):
    o = {"name": name, "position": pos,
         "components": [{"type": "MeshRenderer", "shape": "Box", "size": size, "color": color, "material": material}]}
    if rotation:
        o["rotation"] = rotation
    return o


def barrel(name, pos, length, width, color=DARK):
    return {"name": name, "position": pos, "rotation": [90, 0, 0],
            "components": [{"type": "MeshRenderer", "shape": "Cylinder", "size": [width, length, width],
                            "color": color, "material": "metal"}]}


def muzzle(pos):
    # The flash sphere, off until a shot lights it; the death drop switches it off for good.
    return {"name": "Muzzle", "position": pos, "components": [
        {"type": "MeshRenderer", "enabled": False, "shape": "Sphere", "size": [0.08, 0.08, 0.08],
         "color": [1, 0.8, 0.3], "emissive": True}]}


def pistol_parts():
    return [box("Slide", [0, 0.02, 0.08], [0.03, 0.034, 0.19], METAL),
            box("Frame", [0, -0.007, 0.07], [0.028, 0.024, 0.16], DARK),
            box("Grip", [0, -0.058, 0.005], [0.03, 0.1, 0.045], GRIP, "wood", [15, 0, 0]),
            muzzle([0, 0.02, 0.18]),
            {"name": "Flashlight", "position": [0, -0.03, 0.16], "rotation": [-90, 0, 0], "components": [
                {"type": "MeshRenderer", "shape": "Cone", "size": [0.6, 2.0, 0.6], "offset": [0, -1, 0],
                 "color": [1, 1, 0.85, 0.15], "emissive": True}],
             "children": [{"name": "FlashlightSpot", "rotation": [90, 0, 0], "components": [
                 {"type": "Light", "lightType": "Spot", "color": [1, 0.97, 0.85, 1], "intensity": 2, "range": 25,
                  "spotAngle": 40}]}]}]


def rifle_parts():
    return [box("Receiver", [0, 0, 0.08], [0.045, 0.07, 0.26], METAL),
            box("Handguard", [0, -0.008, 0.3], [0.05, 0.055, 0.2], WOOD, "wood"),
            barrel("Barrel", [0, 0.012, 0.48], 0.2, 0.018),
            box("Magazine", [0, -0.085, 0.14], [0.032, 0.12, 0.055], DARK, rotation=[-12, 0, 0]),
            box("Grip", [0, -0.07, -0.02], [0.034, 0.09, 0.04], GRIP, "wood", [18, 0, 0]),
            box("Stock", [0, -0.03, -0.17], [0.04, 0.075, 0.24], WOOD, "wood"),
            muzzle([0, 0.012, 0.59])]


def shotgun_parts():
    return [box("Receiver", [0, 0, 0.02], [0.05, 0.07, 0.22], DARK),
            barrel("Barrel", [0, 0.015, 0.42], 0.62, 0.03),
            barrel("Magazine Tube", [0, -0.025, 0.36], 0.48, 0.026, METAL),
            box("Pump", [0, -0.03, 0.34], [0.055, 0.045, 0.16], WOOD, "wood"),
            box("Stock", [0, -0.035, -0.2], [0.045, 0.085, 0.28], WOOD, "wood", [-6, 0, 0]),
            muzzle([0, 0.015, 0.74])]


def marksman_parts():
    return [box("Receiver", [0, 0, 0.06], [0.045, 0.065, 0.3], [0.22, 0.26, 0.2]),
            barrel("Barrel", [0, 0.01, 0.56], 0.46, 0.02),
            barrel("Scope", [0, 0.075, 0.06], 0.3, 0.045, [0.1, 0.1, 0.11]),
            box("Scope Mount", [0, 0.045, 0.06], [0.02, 0.03, 0.12], DARK),
            box("Magazine", [0, -0.07, 0.1], [0.03, 0.07, 0.06], DARK),
            box("Stock", [0, -0.035, -0.2], [0.045, 0.09, 0.3], [0.22, 0.26, 0.2], "wood"),
            muzzle([0, 0.01, 0.8])]


def machine_gun_parts():
    return [box("Receiver", [0, 0, 0.06], [0.07, 0.09, 0.34], DARK),
            barrel("Barrel", [0, 0.01, 0.5], 0.44, 0.03),
            barrel("Barrel Shroud", [0, 0.01, 0.36], 0.22, 0.05, METAL),
            box("Box Magazine", [-0.02, -0.09, 0.08], [0.09, 0.11, 0.12], [0.28, 0.3, 0.2]),
            box("Carry Handle", [0, 0.07, 0.08], [0.02, 0.025, 0.14], METAL),
            box("Bipod", [0, -0.05, 0.6], [0.12, 0.015, 0.02], DARK),
            box("Stock", [0, -0.025, -0.2], [0.05, 0.08, 0.26], DARK),
            muzzle([0, 0.01, 0.73])]


def grenade_parts(color):
    return [{"name": "Body", "position": [0.05, -0.05, 0.2], "components": [
        {"type": "MeshRenderer", "shape": "Sphere", "size": [0.09, 0.11, 0.09], "color": color}]},
        {"name": "Fuse", "position": [0.05, 0.015, 0.2], "components": [
            {"type": "MeshRenderer", "shape": "Box", "size": [0.025, 0.03, 0.025], "color": METAL}]}]


# The shop's weapons in shop order: name, price (coins), the WeaponItem numbers, the model, the pick-up's
# size and mass.
SHOP = [
    dict(key="pistol", name="Pistol", price=0, parts=pistol_parts, pickup=([0.05, 0.12, 0.2], 1.0, DARK),
         item=dict(damage=18, fireRate=0.25, automatic=False, spread=0.5, range=120, bodyForce=2, clipSize=12,
                   clipAmmo=12, reserveAmmo=48, reserveAmmoMax=120, cartridgesPerReloadStep=12, reloadTime=1.2,
                   meleeDamage=30, fireSound="synth:shot_pistol", hasFlashlight=True)),
    dict(key="assault_rifle", name="Assault Rifle", price=800, parts=rifle_parts,
         pickup=([0.08, 0.14, 0.8], 3.5, METAL),
         item=dict(damage=25, fireRate=0.1, automatic=True, spread=0.8, range=250, bodyForce=3, clipSize=30,
                   clipAmmo=30, reserveAmmo=150, reserveAmmoMax=240, cartridgesPerReloadStep=30, reloadTime=1.8,
                   meleeDamage=37.9, fireSound="synth:shot_rifle")),
    dict(key="shotgun", name="Shotgun", price=1200, parts=shotgun_parts, pickup=([0.07, 0.12, 0.9], 3.2, WOOD),
         item=dict(damage=14, fireRate=0.9, automatic=False, raysPerShot=8, spread=4, range=60, bodyForce=1.5,
                   clipSize=6, clipAmmo=6, reserveAmmo=24, reserveAmmoMax=48, cartridgesPerReloadStep=1,
                   reloadTime=0.5, meleeDamage=45, fireSound="synth:shot_shotgun")),
    dict(key="marksman_rifle", name="Marksman Rifle", price=2000, parts=marksman_parts,
         pickup=([0.07, 0.14, 1.05], 4.2, [0.22, 0.26, 0.2]),
         item=dict(damage=110, fireRate=0.9, automatic=False, spread=0.05, range=400, bodyForce=6, clipSize=5,
                   clipAmmo=5, reserveAmmo=20, reserveAmmoMax=40, cartridgesPerReloadStep=5, reloadTime=2.4,
                   aimFieldOfView=16, meleeDamage=35, fireSound="synth:shot_rifle")),
    dict(key="machine_gun", name="Machine Gun", price=2600, parts=machine_gun_parts,
         pickup=([0.1, 0.16, 1.0], 8.0, DARK),
         item=dict(damage=22, fireRate=0.075, automatic=True, spread=1.8, range=220, bodyForce=3, clipSize=100,
                   clipAmmo=100, reserveAmmo=200, reserveAmmoMax=400, cartridgesPerReloadStep=100, reloadTime=4.5,
                   holdsVertically=True, meleeDamage=40, fireSound="synth:shot_rifle")),
]
GRENADES = [
    dict(key="frag_grenade", name="Frag Grenade", color=[0.25, 0.32, 0.2], crate=2,
         item=dict(reserveAmmo=3, reserveAmmoMax=6, fuseTime=2.5, blastRadius=6, blastDamage=120, blastForce=20)),
    # Goes off sooner and wider, hurts less and throws bodies about: for breaking up a pack.
    dict(key="concussion_grenade", name="Concussion Grenade", color=[0.55, 0.5, 0.2], crate=2,
         item=dict(reserveAmmo=2, reserveAmmoMax=4, fuseTime=1.2, blastRadius=9, blastDamage=70, blastForce=60)),
]
FIRST_WEAPON = 2  # the assault rifle: what the player has always started with
BACKUP_WEAPON = 1
SLOT_OF = {w["key"]: i + 1 for i, w in enumerate(SHOP)}
SLOT_OF.update({g["key"]: len(SHOP) + 1 + i for i, g in enumerate(GRENADES)})


def pickup_template(w):
    size, mass, color = w["pickup"]
    # A drop spins the weapon hard (7 units of torque impulse about two axes): a collider as thin as the
    # gun would tunnel through the ground at that spin, so it is at least 0.3 across, and angular drag
    # settles it.
    collider = [max(v, 0.3) for v in size]
    return {"kind": "template", "name": w["name"] + " Pickup", "root": {
        "name": w["name"] + " Pickup", "layer": PICKUP_LAYER, "components": [
            {"type": "BoxCollider", "size": collider},
            {"type": "Rigidbody", "mass": mass, "angularDrag": 2.0},
            {"type": "MeshRenderer", "shape": "Box", "size": size, "color": color, "material": "metal"},
            # A dropped weapon keeps its ammunition in the inventory: picking it up gives it back as it was.
            {"type": "ArmsPickup", "weaponNumber": SLOT_OF[w["key"]], "pickupSound": "synth:reload"}]}}


def grenade_crate_template(g):
    return {"kind": "template", "name": g["name"] + " Crate", "root": {
        "name": g["name"] + " Crate", "components": [
            {"type": "BoxCollider", "size": [0.4, 0.25, 0.3], "center": [0, 0.125, 0]},
            {"type": "MeshRenderer", "shape": "Box", "size": [0.4, 0.25, 0.3], "offset": [0, 0.125, 0],
             "color": g["color"], "material": "wood"},
            {"type": "ArmsPickup", "weaponNumber": SLOT_OF[g["key"]], "reserveAmmoGiven": g["crate"],
             "pickupSound": "synth:coin"}]}}


def shop_list():
    return {"kind": "asset", "type": "WeaponShopList", "weapons": [
        {"weaponName": w["name"], "price": w["price"], "pickup": WEAPONS + w["key"] + "_pickup.json"} for w in SHOP]}


def asset_files():
    files = {"shop/weapons.json": shop_list()}
    for w in SHOP:
        files[WEAPONS + w["key"] + "_pickup.json"] = pickup_template(w)
    for g in GRENADES:
        files[WEAPONS + g["key"] + "_crate.json"] = grenade_crate_template(g)
    return files


def model(path, name, parts, item):
    o = {"name": name, "components": [
        {"type": "Animator", "controller": ANIMATOR},
        {"type": "AudioSource", "playOnAwake": False},
        dict({"type": "WeaponItem", "weaponAnimControl": path}, **item)],
        "children": parts}
    return o


def holder(root_path, carried_from_start=("pistol", "assault_rifle", "frag_grenade", "concussion_grenade")):
    """Components and children of the weapon holder at `root_path` (the player's weapon root)."""
    slots = []
    hands = root_path + "/Hands"
    slots.append({"name": "Hands", "components": [
        {"type": "WeaponItem", "isMelee": True, "rayMask": RAY_MASK, "canBeDropped": False,
         "countsTowardTotal": False, "clipSize": 1, "clipAmmo": 1, "reserveAmmo": 0, "reserveAmmoMax": 0,
         "cartridgesPerReloadStep": 1, "meleeDamage": 25, "meleeRate": 0.6}]})
    for w in SHOP:
        path = root_path + "/" + w["name"]
        item = dict(w["item"], isCarried=w["key"] in carried_from_start, rayMask=RAY_MASK,
                    muzzleFlashPoint=path + "/Muzzle", emptySound="synth:empty_click", reloadSound="synth:reload",
                    dropTemplate=WEAPONS + w["key"] + "_pickup.json")
        if item.get("hasFlashlight"):
            item.update(flashlightCone=path + "/Flashlight", flashlightSpot=path + "/Flashlight/FlashlightSpot")
        slots.append(model(path, w["name"], w["parts"](), item))
    for g in GRENADES:
        path = root_path + "/" + g["name"]
        item = dict(g["item"], isCarried=g["key"] in carried_from_start, isGrenade=True, inSelectionCycle=False,
                    canBeDropped=False, countsTowardTotal=False, clipSize=1, clipAmmo=1, cartridgesPerReloadStep=1,
                    fireRate=1.0, throwSpeed=14, meleeDamage=20, fireSound="synth:explosion")
        slots.append(model(path, g["name"], grenade_parts(g["color"]), item))
    # Only the held weapon's model is active, as the start switch leaves them.
    for slot, s in enumerate(slots):
        s["active"] = slot == FIRST_WEAPON
    order = [hands] + [root_path + "/" + w["name"] for w in SHOP] + [root_path + "/" + g["name"] for g in GRENADES]
    components = [
        {"type": "AudioSource", "playOnAwake": False, "spatialBlend": 0},
        {"type": "AudioSource", "playOnAwake": False, "spatialBlend": 0},  # the weapon audio
        {"type": "PlayerWeapons", "detectWeaponByEnteringTrigger": False, "autoPickupWhenTrigger": False,
         "detectionRadius": 1.6, "positionOffset": [0, -0.9, 0], "detectableLayers": [0, PICKUP_LAYER],
         "firstWeapon": FIRST_WEAPON, "backupWeapon": BACKUP_WEAPON, "maxWeapons": 3,
         "weaponOrder": order, "grenadeOrder": order[len(SHOP) + 1:], "changesnd": "synth:empty_click"}]
    return components, slots


# Where the spare weapons lie: around the camp, so a player finds them in the first quiet minute.
PICKUP_SPOTS = [("shotgun", 6.0, -7.0), ("marksman_rifle", -7.0, 3.0), ("machine_gun", 9.0, 6.0)]
CRATE_SPOTS = [("frag_grenade", -5.5, -5.0), ("concussion_grenade", 2.5, -9.0)]


def pickups(ground):
    children = []
    for key, x, z in PICKUP_SPOTS:
        # Lying still where it was put: no body, so it costs nothing per physics step (a dropped one
        # has a body, to fall and tumble, and falls asleep once it lies still).
        w = next(w for w in SHOP if w["key"] == key)
        lying = pickup_template(w)["root"]
        lying["components"] = [c for c in lying["components"] if c["type"] != "Rigidbody"]
        size = next(c["size"] for c in lying["components"] if c["type"] == "BoxCollider")
        lying.update(position=[x, round(ground(x, z) + size[1] / 2, 2), z], rotation=[0, 30, 0])
        children.append(lying)
    for key, x, z in CRATE_SPOTS:
        g = next(g for g in GRENADES if g["key"] == key)
        children.append({"template": WEAPONS + key + "_crate.json", "name": g["name"] + " Crate",
                         "position": [x, ground(x, z), z]})
    return {"name": "Weapon Pickups", "children": children}
