// WeaponDetails: a weapon model's record in the main menu's shop (one on each child of the shop's
// weaponsParentObject): its price and an in-memory mirror of its ownership key.
#pragma once

#include "platform/core/Component.h"

namespace wf {

template <class T>
class Describer;

class WeaponDetails : public Component {
 public:
  bool owned = false;  // set by the shop at start and after a purchase; nothing else reads it
  int price = 0;       // coins, >= 0

  static void Describe(Describer<WeaponDetails>& d);
};

}  // namespace wf
