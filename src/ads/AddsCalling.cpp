#include "ads/AddsCalling.h"

#include <stdexcept>

#include "ads/AdNetworkManager.h"
#include "app/InterstitialAds.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"

namespace wf {

namespace {
AdNetworkManager& Manager() {
  AdNetworkManager* manager = AdNetworkManager::Instance.Get();
  if (!manager) throw std::logic_error("no AdNetworkManager has started");
  return *manager;
}

// The game manager's interstitial before a scene load comes here (it cannot include the ads).
class FacadeInterstitials final : public InterstitialAds {
 public:
  void ShowInterstitial() override { AddsCalling::showAds(); }
};
FacadeInterstitials g_interstitials;
[[maybe_unused]] const bool g_registered = (InterstitialAds::Register(&g_interstitials), true);
}  // namespace

void AddsCalling::showAds() {
  try {
    AdNetworkManager& manager = Manager();
    if (manager.IsInterstitialAvailable()) {
      manager.showInterstitial();
      return;
    }
    // The panel's own layout: child 1 is the full-screen promotion, whose first child's first child is
    // its content. GetChild throws on a panel laid out otherwise.
    SceneObject* big = manager.world().Find("Big");
    if (!big) throw std::logic_error("no active scene object named Big");
    Transform& promotion = *big->transform().GetChild(1);
    promotion.object().SetActive(true);
    promotion.GetChild(0)->GetChild(0)->object().SetActive(true);
  } catch (...) {
    Debug::Log("Ads Error");
  }
}

void AddsCalling::ShowReward() {
  try {
    AdNetworkManager& manager = Manager();
    if (manager.isRewardAvailabel())
      manager.LoadReward();
    else
      showAds();
  } catch (...) {
    Debug::Log("Ads Error ");
  }
}

void AddsCalling::LoadBanner() {
  try {
    Manager().LoadBanner();
  } catch (...) {
    Debug::Log("Ads Error ");
  }
}

void AddsCalling::DestroyBanner() {
  try {
    Manager().DestroyBanner();
  } catch (...) {
    Debug::Log("Ads Error ");
  }
}

}  // namespace wf
