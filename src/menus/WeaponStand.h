// WeaponStand: turns the main menu shop's stand, and the weapon model shown on it, about its up axis,
// so the player sees the weapon from every side.
#pragma once

#include "platform/core/Component.h"

namespace wf {

template <class T>
class Describer;

class WeaponStand : public Component {
 public:
  float degreesPerSecond = 30;  // degrees of game time per second; negative turns the other way

  void Update() override;

  static void Describe(Describer<WeaponStand>& d);
};

}  // namespace wf
