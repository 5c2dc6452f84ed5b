// AmmoBox: a box of ammunition for one weapon of the inventory (tag "Usable"). Taken through
// PlayerAvatar.PickUpFromCollider -> PickUpItem: it adds to the weapon's reserve (up to its maximum)
// and, when the weapon is not carried yet, marks it carried and switches to it through WeaponHolder.
// A box whose weapon's reserve is already full stays where it is. In a scene without a WeaponHolder
// (guns carried from the start) it supplies the held gun instead of a slot.
#pragma once

#include "platform/kit/WeaponPickup.h"

namespace wf {

template <class T>
class Describer;

class AmmoBox : public WeaponPickup {
 public:
  int ammoToAdd = 60;  // cartridges (grenades) added to the reserve, >= 1

  int timesTaken = 0;

  void PickUpItem(SceneObject& player) override;

  static void Describe(Describer<AmmoBox>& d);
};

}  // namespace wf
