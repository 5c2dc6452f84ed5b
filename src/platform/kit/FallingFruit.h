// FallingFruit: a fruit (or anything hanging) that drops when shot: its kinematic Rigidbody turns
// dynamic on the first damage and it falls under gravity. The player's weapons and the NPC gunners
// call ReceiveDamage.
#pragma once

#include "platform/kit/Damageable.h"

namespace wf {

template <class T>
class Describer;

class FallingFruit : public Damageable {
 public:
  float fallImpulse = 0.5f;  // kg*m/s, >= 0: a small downward shove as it lets go

  void ReceiveDamage(float amount) override;
  bool fallen() const { return fallen_; }

  static void Describe(Describer<FallingFruit>& d);

 private:
  bool fallen_ = false;
};

}  // namespace wf
