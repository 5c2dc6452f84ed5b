// CoinPopup: the coin balance beside the HUD and a short "+N" pop-up when it grows (a kill's reward).
// It follows the stored balance (the PreferenceManager's coin key) every frame, so every payment shows,
// whoever pays it; a balance that drops (a purchase elsewhere) just updates the figure. Runs on game time.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace wf {

template <class T>
class Describer;
class Text;
class PreferenceManager;

class CoinPopup : public Component {
 public:
  Ref<Text> balanceText;   // the balance, plain digits
  Ref<Text> popupText;     // "+N"; its object is shown and hidden
  float popupTime = 1.2f;  // seconds of game time the pop-up stays, > 0
  float popupRise = 24;    // canvas pixels it rises over that time

  void Start() override;
  void LateUpdate() override;

  static void Describe(Describer<CoinPopup>& d);

 private:
  Ref<PreferenceManager> prefs_;
  int shown_ = 0;
  int pending_ = 0;  // coins in the pop-up now: quick kills add up in one
  float popupLeft_ = 0;
  float popupY_ = 0;
};

}  // namespace wf
