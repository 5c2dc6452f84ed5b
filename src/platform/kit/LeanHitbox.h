// LeanHitbox: the player's lean collider (the head and shoulders that stick out past cover when the
// player leans). Damage it receives goes to the player's PlayerAvatar.TakeHit. The NPC gunners call
// ReceiveDamage for hits on it; it sits on a child of the player, usually the lean pivot.
#pragma once

#include "platform/core/Object.h"
#include "platform/kit/Damageable.h"

namespace wf {

template <class T>
class Describer;
class PlayerAvatar;

class LeanHitbox : public Damageable {
 public:
  Ref<PlayerAvatar> avatar;    // the player; found in the object's parents at start when unset
  float damageMultiplier = 1;  // >= 0: head shots past cover may hurt more

  void ReceiveDamage(float amount) override;
  float damageForwarded = 0;  // total passed to the avatar

  void Start() override;
  static void Describe(Describer<LeanHitbox>& d);
};

}  // namespace wf
