// WeaponPickup: the base of the kit's pick-ups for the game's inventory (AmmoBox, ArmsPickup): the
// slot they supply, the "Usable" tag that lets PlayerAvatar.PickUpFromCollider find them, the sound
// and removal once taken, and the PickUp operation for event lists and scenarios. What a pick-up
// gives is the derived class's PickUpItem.
//
// Register a new pick-up with this as its base: WF_REGISTER_COMPONENT(MyPickup, WeaponPickup).
#pragma once

#include <memory>

#include "platform/core/Component.h"
#include "platform/kit/PlayerAvatarListener.h"

namespace wf {

template <class T>
class Describer;
class AudioClip;

class WeaponPickup : public Component, public PickUpItemReceiver {
 public:
  int weaponNumber = 1;     // the inventory slot supplied, >= 1 (slot 0 is empty hands)
  bool removeOnUse = true;  // destroy this object once taken
  std::shared_ptr<AudioClip> pickupSound;

  // Picks up for the scene's player.
  void PickUp();

  void Awake() override;  // tags the object "Usable"
  static void Describe(Describer<WeaponPickup>& d);

 protected:
  // After a pick-up that gave something: the sound where the pick-up lies, then the object goes when
  // it is removed on use.
  void FinishPickUp();
};

}  // namespace wf
