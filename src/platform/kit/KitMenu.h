// KitMenu: the kit's small cheat/test menu. Its operation GiveAllWeaponsAndAmmo (bound to a button or
// called by a scenario) gives the player every weapon with a full reserve through the game's
// inventory (WeaponHolder).
#pragma once

#include "platform/core/Component.h"

namespace wf {

template <class T>
class Describer;

class KitMenu : public Component {
 public:
  bool giveAllOnStart = false;  // give everything as soon as the menu starts (test levels)

  // False when the scene has no inventory.
  bool GiveAllWeaponsAndAmmo();

  void Start() override;
  static void Describe(Describer<KitMenu>& d);
};

}  // namespace wf
