// PlayerHitListener: what the game hears of the player's weapon hits on creatures, for feedback such as
// hit markers. WeaponHits calls every live one, in scene order, after a hit of the player's (a shot, a
// melee strike or a grenade's blast) reached creature health.
#pragma once

#include "platform/core/Component.h"

namespace wf {

class PlayerHitListener : public Component {
 public:
  // `killed`: this hit took the creature from alive to dead.
  virtual void OnPlayerHitCreature(bool killed) = 0;
};

}  // namespace wf
