// AmmoBox: a box of ammunition for one weapon of the inventory (tag "Usable"). Taken through
// PlayerAvatar.PickUpFromCollider -> PickUpItem: it adds to the weapon's reserve (up to its maximum)
// and, when the weapon is not carried yet, marks it carried and switches to it through WeaponHolder.
// A box whose weapon's reserve is already full stays where it is. In a scene without a WeaponHolder
// (guns carried from the start) it supplies the held gun instead of a slot.
#pragma once

#include <memory>

#include "platform/core/Component.h"
#include "platform/kit/PlayerAvatarListener.h"

namespace wf {

template <class T>
class Describer;
class AudioClip;

class AmmoBox : public Component, public PickUpItemReceiver {
 public:
  int weaponNumber = 1;  // the inventory slot supplied, >= 1
  int ammoToAdd = 60;    // cartridges (grenades) added to the reserve, >= 1
  bool removeOnUse = true;
  std::shared_ptr<AudioClip> pickupSound;

  int timesTaken = 0;

  void PickUpItem(SceneObject& player) override;
  void PickUp();

  void Awake() override;  // tags the object "Usable"
  static void Describe(Describer<AmmoBox>& d);
};

}  // namespace wf
