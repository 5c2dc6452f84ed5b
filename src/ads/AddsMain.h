// AddsMain: the one component kept across scene loads. It keeps the screen awake, offers the ad
// entry points to scene buttons, and credits a rewarded video's coins through the main menu
// (AdCashReceiver) when the manager reports the reward. A later AddsMain, in a scene loaded after
// the first, removes its own object at start.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace wf {

template <class T>
class Describer;
class Text;

class AddsMain : public Component {
 public:
  // The surviving instance.
  static Ref<AddsMain> Instance;

  int RewardCash = 0;            // coins per rewarded video, >= 0
  Ref<Text> RewardCashTestText;  // kept for the scene; nothing is written to it
  bool rewardTesting = false;    // store a random 1 or 2 under "RewardState" instead of paying

  void Start() override;

  // For scene buttons.
  void AnyAdInterstitial();
  void AnyAdReward();
  // Credits one reward: RewardCash to the main menu's coins, or nothing when it is not loaded.
  void RewardSystem();

  static void Describe(Describer<AddsMain>& d);
};

}  // namespace wf
