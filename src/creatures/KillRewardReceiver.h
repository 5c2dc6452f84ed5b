// KillRewardReceiver: where a creature's kill reward goes besides the stored coin balance.
//
// The creatures sit below the level flow and do not know it: the scene's level controller
// (LevelManager) derives from this, and AIHealthManager finds it by type on the fatal hit, after paying
// the coins and before the body's removal is scheduled. A scene without one (a test range) pays only the
// coin balance.
#pragma once

#include "platform/core/Component.h"

namespace wf {

class KillRewardReceiver : public Component {
 public:
  // One kill's coins, added to what this run has earned.
  virtual void AddKillReward(int _reward) = 0;
};

}  // namespace wf
