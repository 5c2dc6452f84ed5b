// ArmsPickup: a weapon lying in the world that the player can take (tag "Usable"). The player's
// PlayerAvatar.PickUpFromCollider asks it through PickUpItem; it then hands the weapon to the game's
// inventory through WeaponHolder: frees a place when the inventory is full, marks the weapon carried,
// switches to it and recounts. A weapon already carried takes the pick-up's ammunition instead.
#pragma once

#include <memory>

#include "platform/core/Component.h"
#include "platform/kit/PlayerAvatarListener.h"

namespace wf {

template <class T>
class Describer;
class AudioClip;

class ArmsPickup : public Component, public PickUpItemReceiver {
 public:
  int weaponNumber = 1;  // the inventory slot of the weapon given, >= 1
  // The weapon's reserve when it is taken new, or what is added when already carried; -1: leave a new
  // weapon's reserve as it is, fill a carried one.
  int reserveAmmoGiven = -1;
  bool removeOnUse = true;  // destroy this object once taken
  std::shared_ptr<AudioClip> pickupSound;

  bool taken = false;  // was picked up (at least once)

  void PickUpItem(SceneObject& player) override;
  // For event lists and scenarios: pick up for the scene's player.
  void PickUp();

  void Awake() override;  // tags the object "Usable"
  static void Describe(Describer<ArmsPickup>& d);
};

}  // namespace wf
