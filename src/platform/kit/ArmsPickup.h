// ArmsPickup: a weapon lying in the world that the player can take (tag "Usable"). The player's
// PlayerAvatar.PickUpFromCollider asks it through PickUpItem; it then hands the weapon to the game's
// inventory through WeaponHolder: frees a place when the inventory is full, marks the weapon carried,
// switches to it and recounts. A weapon already carried takes the pick-up's ammunition instead.
#pragma once

#include "platform/kit/WeaponPickup.h"

namespace wf {

template <class T>
class Describer;

class ArmsPickup : public WeaponPickup {
 public:
  // The weapon's reserve when it is taken new, or what is added when already carried; -1: leave a new
  // weapon's reserve as it is, fill a carried one.
  int reserveAmmoGiven = -1;

  bool taken = false;  // was picked up (at least once)

  void PickUpItem(SceneObject& player) override;

  static void Describe(Describer<ArmsPickup>& d);
};

}  // namespace wf
