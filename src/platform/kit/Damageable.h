// Damageable: the base of the kit's damageable props (FallingFruit, BreakableProp, ExplosiveProp,
// LandMine) and of the player's lean collider (LeanHitbox).
//
// Weapon hits, explosions and the game's NPC gunner call ReceiveDamage on whatever the hit collider's
// object carries: `object.GetComponent<Damageable>()` reaches any of them uniformly, and each also
// describes a "ReceiveDamage" operation (float argument) for scenarios and animation events.
#pragma once

#include "platform/core/Component.h"

namespace wf {

template <class T>
class Describer;

// Register a new prop with this as its base: WF_REGISTER_COMPONENT(MyProp, Damageable).
class Damageable : public Component {
 public:
  // One hit of `amount` damage (>= 0; negative amounts are ignored).
  virtual void ReceiveDamage(float amount) = 0;

  static void Describe(Describer<Damageable>& d);
};

}  // namespace wf
