// BossHud: what a gorilla shows on the in-game HUD: the boss's health bar and the claw overlay.
//
// The creatures sit below the level flow and do not know it: the scene's HUD (GameplayUI) derives from
// this, and GorillaAI finds it by type when it starts and keeps it. Only the boss calls it.
#pragma once

#include "platform/core/Component.h"

namespace wf {

class BossHud : public Component {
 public:
  // The boss's health as a fraction (1 at full health).
  virtual void UpdateGorillaHealthBar(float _value) = 0;
  // Claw marks over the screen, fading out.
  virtual void ShowClawDamageScreen() = 0;
};

}  // namespace wf
