// CreatureDamageReceiver: the seam through which the kit's weapon hits reach the game's creature health,
// and through which the platform's tools (the render benchmark) tell living creatures from bodies.
//
// The game's creature health component (AIHealthManager) derives from it. WeaponHits looks for it by
// the hit object's layer: on layer 13 on the object and then its ancestors (nearest first), on layer 23
// on the object itself only; every other layer never reaches creature health.
#pragma once

#include "platform/core/Component.h"

namespace wf {

class CreatureDamageReceiver : public Component {
 public:
  // One hit of `_damage` hit points (a weapon's damage truncated toward zero).
  virtual void GetDamage(int _damage) = 0;
  // False from the fatal hit on.
  virtual bool IsAlive() const = 0;
};

}  // namespace wf
