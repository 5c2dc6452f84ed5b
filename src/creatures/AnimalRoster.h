// AnimalRoster: the scene's lists of animals, which each animal reports to when it is disabled.
//
// The creatures sit below the level flow and do not know it: the scene's spawner (AnimalSpawnManager)
// derives from this, and AnimalAI finds it by type in its disable hook and makes exactly one call, the
// wave's list for an attacker, the others' list for prey.
#pragma once

#include "platform/core/Component.h"

namespace wf {

class AnimalRoster : public Component {
 public:
  // An attacker was disabled: the roster may end the wave before it drops the dead entry.
  virtual void UpdateAttackersListOfCurrentWave() = 0;
  // A prey animal was disabled.
  virtual void UpdateOthersList() = 0;
};

}  // namespace wf
