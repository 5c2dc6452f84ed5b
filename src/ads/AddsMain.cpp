/*
 * Ad requests and rewards take separate paths here. Scene buttons enter through the AnyAd methods,
 * which forward to AddsCalling and return no result; a reward comes in later through RewardSystem,
 * which pays whichever AdCashReceiver exists at that moment. Start settles which instance stays in
 * Instance.
 */
#include "ads/AddsMain.h"

#include <string>

#include "ads/AdCashReceiver.h"
#include "ads/AddsCalling.h"
#include "platform/app/Application.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"
#include "platform/ui/Text.h"

namespace wf {

Ref<AddsMain> AddsMain::Instance;

void AddsMain::Start() {
  // Every instance does this, the one about to remove itself too.
  world().GetSystem<ApplicationSystem>().SetSleepTimeout(SleepTimeout::NeverSleep);
  if (Instance && Instance != this) {
    // Returning before the assignment below leaves Instance on the first one, which already
    // persists across loads.
    Destroy(object());
    return;
  }
  Instance = this;
  world().DontDestroyOnLoad(object());
}

void AddsMain::AnyAdInterstitial() {
  AddsCalling::showAds();
}

void AddsMain::AnyAdReward() {
  AddsCalling::ShowReward();
}

void AddsMain::RewardSystem() {
  if (rewardTesting) {
    // The upper bound is exclusive: Range(1, 3) gives 1 or 2.
    const int state = world().random().Range(1, 3);
    world().GetSystem<Preferences>().SetInt("RewardState", state);
    Debug::Log("============ " + std::to_string(state) + "===== Reward State");
    return;
  }
  // Without the main menu loaded the reward is lost.
  if (AdCashReceiver* menu = AdCashReceiver::Instance()) menu->AdCash(RewardCash);
}

void AddsMain::Describe(Describer<AddsMain>& d) {
  d.Field("RewardCash", &AddsMain::RewardCash);
  d.Field("RewardCashTestText", &AddsMain::RewardCashTestText);
  d.Field("rewardTesting", &AddsMain::rewardTesting);
  d.Operation("AnyAdInterstitial", &AddsMain::AnyAdInterstitial);
  d.Operation("AnyAdReward", &AddsMain::AnyAdReward);
  d.Operation("RewardSystem", &AddsMain::RewardSystem);
  // Zero passes, so a scene may pay nothing; -1 is reported against the RewardCash field.
  d.Validate([](const AddsMain& main, LoadContext& ctx) {
    if (main.RewardCash < 0) {
      auto at = ctx.At("RewardCash");
      ctx.Error("RewardCash: expected the coins a rewarded video pays, 0 or more");
    }
  });
}

WF_REGISTER_COMPONENT(AddsMain, Component)

}  // namespace wf
