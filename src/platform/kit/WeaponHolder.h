// WeaponHolder: the seam between the kit's weapon pieces and the game's weapon inventory.
//
// The player's inventory (the game's PlayerWeapons, on the object that carries every weapon model) owns
// the slots, the active weapon and the switching routine. The kit's pick-up items (ArmsPickup, AmmoBox),
// KitMenu and WeaponItem reach it only through this interface: the game derives its inventory from
// WeaponHolder and the kit finds it by type (FindObjectOfType<WeaponHolder>()). Tests derive a fake.
#pragma once

#include "platform/core/Component.h"

namespace wf {

class WeaponItem;

class WeaponHolder : public Component {
 public:
  // --- Slots ---------------------------------------------------------------------------------------
  // Number of slots (the length of the inventory's slot list); slot 0 is empty hands.
  virtual int WeaponSlotCount() const = 0;
  // The item of a slot, or null for a slot number out of range or a slot without an item.
  virtual WeaponItem* WeaponInSlot(int slot) const = 0;
  // The slot of the active weapon.
  virtual int ActiveWeaponSlot() const = 0;
  // Carried weapons that count toward the total, and the most the player may carry.
  virtual int TotalWeapons() const = 0;
  virtual int MaxWeapons() const = 0;

  // --- Inventory operations --------------------------------------------------------------------------
  virtual void UpdateTotalWeapons() = 0;
  virtual void DropWeapon(int weapon) = 0;
  // Starts the inventory's switch routine for `index` (its first step runs inside the call).
  virtual void StartSelectWeapon(int index, bool isOffhandThrow, bool endOffhandThrow) = 0;
  virtual void GiveAllWeaponsAndAmmo() = 0;

  // --- Off-hand grenade throw ------------------------------------------------------------------------
  // An off-hand throw is pulled (the grenade was switched in while the throw button is held).
  virtual bool OffhandThrowPulled() const = 0;
  // The off-hand grenade has left the hand: the inventory ends the throw and takes the previous weapon
  // back.
  virtual void OffhandGrenadeThrown() = 0;
  // The weapon was hidden mid-throw: the inventory clears its throw flags without a switch.
  virtual void CancelOffhandThrow() = 0;

  // --- View ------------------------------------------------------------------------------------------
  // The player's view changed under the weapon (first/third person): bring the weapon model back to
  // its rest pose. Nothing to do by default.
  virtual void RecentreWeapon() {}
};

}  // namespace wf
