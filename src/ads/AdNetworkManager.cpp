#include "ads/AdNetworkManager.h"

#include <stdexcept>
#include <string_view>

#include "ads/AddIds.h"
#include "ads/AddsMain.h"
#include "platform/ads/AdSdk.h"
#include "platform/app/Application.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Text.h"

namespace wf {

Ref<AdNetworkManager> AdNetworkManager::Instance;

namespace {

constexpr const char* kNoRewardLine = "No Rewarded Video Available";
constexpr const char* kBannerDestroyed = "Banner Is Desroyed";

const char* TrueFalse(bool value) {
  return value ? "True" : "False";
}

void Line(std::string_view tag, std::string_view handler, const std::string& data = {}) {
  Debug::Log(std::string(tag) + "I got " + std::string(handler) + data);
}
void Line(std::string_view handler, const std::string& data = {}) {
  Line(AdNetworkManager::kTag, handler, data);
}
// Offerwall lines carry no tag.
void OfferwallLine(std::string_view handler, const std::string& data = {}) {
  Line("", handler, data);
}

std::string CodeAndDescription(const AdError& error) {
  return ", code :  " + std::to_string(error.code) + ", description : " + error.description;
}
std::string ForInstance(const std::string& instanceId) {
  return " for instance: " + instanceId;
}
// A credits table's entry as the network sent it; an entry it left out shows as nothing.
std::string Entry(const std::map<std::string, int, std::less<>>& table, std::string_view key) {
  auto it = table.find(key);
  return it == table.end() ? std::string() : std::to_string(it->second);
}

}  // namespace

AdSdk& AdNetworkManager::sdk() const {
  return world().GetSystem<AdSdk>();
}

void AdNetworkManager::SetStatus(const std::string& _line) {
  if (!StatText) throw std::logic_error("AdNetworkManager: IsStatusAllowed is set but StatText is not");
  StatText->text = _line;
}

// ---- Life cycle -------------------------------------------------------------------------------------

void AdNetworkManager::Start() {
  if (!Instance) Instance = this;
  // A second manager still initialises the SDK unless its own flag says not to.
  if (!dontInitAdNetwork) Initialized();
}

void AdNetworkManager::OnEnable() {
  Subscribe();
}

void AdNetworkManager::OnDestroy() {
  // Without this a scene loaded again would credit each reward once more per manager it ever had.
  sdk().Unsubscribe(*this);
}

void AdNetworkManager::OnApplicationPause(bool _paused) {
  Debug::Log(std::string(kTag) + "OnApplicationPause = " + TrueFalse(_paused));
  sdk().OnApplicationPause(_paused);
}

void AdNetworkManager::Initialized() {
  appKey = isTestingActive ? TestAdNetworkKey_android : AddIds::adNetworkAppKey;
  Debug::Log(std::string(kTag) + "ValidateIntegration");
  sdk().ValidateIntegration();
  Debug::Log(std::string(kTag) + "engine version " + std::string(Application::engineVersion()));
  if (appKey.empty()) return;
  // The key itself is not logged: it identifies the app to the network.
  Debug::Log(std::string(kTag) + "Init");
  sdk().Init(appKey);
  LoadInterstitial();
  LoadBanner();
}

// ---- Wrappers ---------------------------------------------------------------------------------------

void AdNetworkManager::LoadInterstitial() {
  try {
    sdk().LoadInterstitial();
  } catch (...) {
    Debug::Log("Ads error");
  }
}

bool AdNetworkManager::IsInterstitialAvailable() {
  return sdk().IsInterstitialReady();
}

void AdNetworkManager::showInterstitial() {
  try {
    if (sdk().IsInterstitialReady()) {
      sdk().ShowInterstitial();
      if (IsStatusAllowed) SetStatus("Showing Interstitial");
    } else {
      if (IsStatusAllowed) SetStatus("Loading Interstitial");
      sdk().LoadInterstitial();
      Debug::Log(std::string(kTag) + "Interstitial not ready");
    }
  } catch (...) {
    Debug::Log("Ads error");
  }
}

bool AdNetworkManager::isRewardAvailabel() {
  return sdk().IsRewardedVideoAvailable();
}

void AdNetworkManager::LoadReward() {
  try {
    if (isRewardAvailabel()) {
      sdk().ShowRewardedVideo();
      if (IsStatusAllowed) SetStatus("showing Reward");
    } else {
      if (IsStatusAllowed) SetStatus(kNoRewardLine);
      Debug::Log(kNoRewardLine);
    }
  } catch (...) {
    Debug::Log("Ads error");
  }
}

void AdNetworkManager::LoadBanner() {
  try {
    const std::string line = std::string(kTag) + "LoadBanner";
    Debug::Log(line);
    sdk().LoadBanner(AdBannerSize::Banner, AdBannerPosition::Top);
    if (IsStatusAllowed) SetStatus(line);
  } catch (...) {
    Debug::Log("Ads error");
  }
}

void AdNetworkManager::DestroyBanner() {
  sdk().DestroyBanner();
  Debug::Log(kBannerDestroyed);
  // Shown whether or not IsStatusAllowed is set.
  if (StatText) StatText->text = kBannerDestroyed;
}

// ---- Handlers ---------------------------------------------------------------------------------------

void AdNetworkManager::RewardedVideoAvailabilityChangedEvent(bool _available) {
  Line("RewardedVideoAvailabilityChangedEvent", std::string(", value = ") + TrueFalse(_available));
}
void AdNetworkManager::RewardedVideoAdOpenedEvent() {
  Line("RewardedVideoAdOpenedEvent");
}
void AdNetworkManager::RewardedVideoAdClosedEvent() {
  Line("RewardedVideoAdClosedEvent");
}
void AdNetworkManager::RewardedVideoAdStartedEvent() {
  Line("RewardedVideoAdStartedEvent");
}
void AdNetworkManager::RewardedVideoAdEndedEvent() {
  Line("RewardedVideoAdEndedEvent");
}

void AdNetworkManager::RewardedVideoAdRewardedEvent(const AdPlacement& _placement) {
  // The game pays its own RewardCash, not the network's amount. Only one live manager pays, so two in a
  // scene do not credit one video twice: the Instance, or this one when the Instance is gone.
  const bool pays = Instance == this || !Instance;
  if (pays && AddsMain::Instance) AddsMain::Instance->RewardSystem();
  Line("RewardedVideoAdRewardedEvent",
       ", amount = " + std::to_string(_placement.rewardAmount) + " name = " + _placement.rewardName);
}

void AdNetworkManager::RewardedVideoAdShowFailedEvent(const AdError& _error) {
  Line("RewardedVideoAdShowFailedEvent", CodeAndDescription(_error));
}
void AdNetworkManager::RewardedVideoAdClickedEvent(const AdPlacement& _placement) {
  Line("RewardedVideoAdClickedEvent", ", name = " + _placement.rewardName);
}
void AdNetworkManager::RewardedVideoAdLoadedDemandOnlyEvent(const std::string& _instanceId) {
  Line("RewardedVideoAdLoadedDemandOnlyEvent", ForInstance(_instanceId));
}
void AdNetworkManager::RewardedVideoAdOpenedDemandOnlyEvent(const std::string& _instanceId) {
  Line("RewardedVideoAdOpenedDemandOnlyEvent", ForInstance(_instanceId));
}
void AdNetworkManager::RewardedVideoAdRewardedDemandOnlyEvent(const std::string& _instanceId) {
  Line("RewardedVideoAdRewardedDemandOnlyEvent", ForInstance(_instanceId));  // credits nothing
}
void AdNetworkManager::RewardedVideoAdClosedDemandOnlyEvent(const std::string& _instanceId) {
  Line("RewardedVideoAdClosedDemandOnlyEvent", ForInstance(_instanceId));
}
void AdNetworkManager::RewardedVideoAdClickedDemandOnlyEvent(const std::string& _instanceId) {
  Line("RewardedVideoAdClickedDemandOnlyEvent", ForInstance(_instanceId));
}
void AdNetworkManager::RewardedVideoAdLoadFailedDemandOnlyEvent(const std::string& _instanceId,
                                                                const AdError& _error) {
  Line("RewardedVideoAdLoadFailedDemandOnlyEvent", ForInstance(_instanceId) + CodeAndDescription(_error));
}
void AdNetworkManager::RewardedVideoAdShowFailedDemandOnlyEvent(const std::string& _instanceId,
                                                                const AdError& _error) {
  Line("RewardedVideoAdShowFailedDemandOnlyEvent", ForInstance(_instanceId) + CodeAndDescription(_error));
}

void AdNetworkManager::InterstitialAdReadyEvent() {
  Line("InterstitialAdReadyEvent");
}
void AdNetworkManager::InterstitialAdShowSucceededEvent() {
  Line("InterstitialAdShowSucceededEvent");
}
void AdNetworkManager::InterstitialAdClickedEvent() {
  Line("InterstitialAdClickedEvent");
}
void AdNetworkManager::InterstitialAdOpenedEvent() {
  Line("InterstitialAdOpenedEvent");
  LoadInterstitial();
}
void AdNetworkManager::InterstitialAdClosedEvent() {
  Line("InterstitialAdClosedEvent");
  LoadInterstitial();
}
void AdNetworkManager::InterstitialAdLoadFailedEvent(const AdError& _error) {
  // No retry: the next interstitial event or initialisation asks again.
  Line("InterstitialAdLoadFailedEvent",
       ", code: " + std::to_string(_error.code) + ", description : " + _error.description);
}
void AdNetworkManager::InterstitialAdShowFailedEvent(const AdError& _error) {
  LoadInterstitial();
  Line("InterstitialAdShowFailedEvent", CodeAndDescription(_error));
}
void AdNetworkManager::InterstitialAdReadyDemandOnlyEvent(const std::string& _instanceId) {
  Line("InterstitialAdReadyDemandOnlyEvent", ForInstance(_instanceId));
}
void AdNetworkManager::InterstitialAdClickedDemandOnlyEvent(const std::string& _instanceId) {
  Line("InterstitialAdClickedDemandOnlyEvent", ForInstance(_instanceId));
}
void AdNetworkManager::InterstitialAdOpenedDemandOnlyEvent(const std::string& _instanceId) {
  Line("InterstitialAdOpenedDemandOnlyEvent", ForInstance(_instanceId));
}
void AdNetworkManager::InterstitialAdClosedDemandOnlyEvent(const std::string& _instanceId) {
  Line("InterstitialAdClosedDemandOnlyEvent", ForInstance(_instanceId));
}
void AdNetworkManager::InterstitialAdLoadFailedDemandOnlyEvent(const std::string& _instanceId,
                                                               const AdError& _error) {
  Line("InterstitialAdLoadFailedDemandOnlyEvent", ForInstance(_instanceId) +
                                                      ", error code: " + std::to_string(_error.code) +
                                                      ",error description : " + _error.description);
}
void AdNetworkManager::InterstitialAdShowFailedDemandOnlyEvent(const std::string& _instanceId,
                                                               const AdError& _error) {
  Line("InterstitialAdShowFailedDemandOnlyEvent", ForInstance(_instanceId) +
                                                      ", error code :  " + std::to_string(_error.code) +
                                                      ",error description : " + _error.description);
}

void AdNetworkManager::BannerAdLoadedEvent() {
  Line("BannerAdLoadedEvent");
}
void AdNetworkManager::BannerAdClickedEvent() {
  Line("BannerAdClickedEvent");
}
void AdNetworkManager::BannerAdScreenPresentedEvent() {
  Line("BannerAdScreenPresentedEvent");
}
void AdNetworkManager::BannerAdScreenDismissedEvent() {
  Line("BannerAdScreenDismissedEvent");
}
void AdNetworkManager::BannerAdLeftApplicationEvent() {
  Line("BannerAdLeftApplicationEvent");
}
void AdNetworkManager::BannerAdLoadFailedEvent(const AdError& _error) {
  Line("BannerAdLoadFailedEvent",
       ", code: " + std::to_string(_error.code) + ", description : " + _error.description);
}

void AdNetworkManager::OfferwallOpenedEvent() {
  OfferwallLine("OfferwallOpenedEvent");
}
void AdNetworkManager::OfferwallClosedEvent() {
  OfferwallLine("OfferwallClosedEvent");
}
void AdNetworkManager::OfferwallShowFailedEvent(const AdError& _error) {
  OfferwallLine("OfferwallShowFailedEvent", CodeAndDescription(_error));
}
void AdNetworkManager::GetOfferwallCreditsFailedEvent(const AdError& _error) {
  OfferwallLine("GetOfferwallCreditsFailedEvent", CodeAndDescription(_error));
}
void AdNetworkManager::OfferwallAdCreditedEvent(const std::map<std::string, int, std::less<>>& _credits) {
  OfferwallLine("OfferwallAdCreditedEvent", ", current credits = " + Entry(_credits, "credits") +
                                                " totalCredits = " + Entry(_credits, "totalCredits"));
}
void AdNetworkManager::OfferwallAvailableEvent(bool _available) {
  OfferwallLine("OfferwallAvailableEvent", std::string(", value = ") + TrueFalse(_available));
}

void AdNetworkManager::ImpressionSuccessEvent(const AdImpressionData& _impressionData) {
  Line(kImpressionTag, "ImpressionSuccessEvent", " ToString(): " + _impressionData.ToString());
  Line(kImpressionTag, "ImpressionSuccessEvent", " allData: " + _impressionData.AllData());
}

// ---- Subscriptions ----------------------------------------------------------------------------------

void AdNetworkManager::Subscribe() {
  AdSdk& ads = sdk();
  using K = AdEventKind;
  // The SDK ignores a kind this manager already subscribed, so enabling again adds nothing.
  auto on = [&](K kind, void (AdNetworkManager::*handler)()) {
    ads.Subscribe(kind, *this, [this, handler](const AdEvent&) { (this->*handler)(); });
  };
  auto onError = [&](K kind, void (AdNetworkManager::*handler)(const AdError&)) {
    ads.Subscribe(kind, *this, [this, handler](const AdEvent& e) { (this->*handler)(e.error); });
  };
  auto onInstance = [&](K kind, void (AdNetworkManager::*handler)(const std::string&)) {
    ads.Subscribe(kind, *this, [this, handler](const AdEvent& e) { (this->*handler)(e.instanceName); });
  };
  auto onInstanceError = [&](K kind, void (AdNetworkManager::*handler)(const std::string&, const AdError&)) {
    ads.Subscribe(kind, *this,
                  [this, handler](const AdEvent& e) { (this->*handler)(e.instanceName, e.error); });
  };
  auto onFlag = [&](K kind, void (AdNetworkManager::*handler)(bool)) {
    ads.Subscribe(kind, *this, [this, handler](const AdEvent& e) { (this->*handler)(e.available); });
  };
  auto onPlacement = [&](K kind, void (AdNetworkManager::*handler)(const AdPlacement&)) {
    ads.Subscribe(kind, *this, [this, handler](const AdEvent& e) { (this->*handler)(e.placement); });
  };

  onFlag(K::RewardedVideoAvailabilityChanged, &AdNetworkManager::RewardedVideoAvailabilityChangedEvent);
  on(K::RewardedVideoAdOpened, &AdNetworkManager::RewardedVideoAdOpenedEvent);
  on(K::RewardedVideoAdClosed, &AdNetworkManager::RewardedVideoAdClosedEvent);
  on(K::RewardedVideoAdStarted, &AdNetworkManager::RewardedVideoAdStartedEvent);
  on(K::RewardedVideoAdEnded, &AdNetworkManager::RewardedVideoAdEndedEvent);
  onPlacement(K::RewardedVideoAdRewarded, &AdNetworkManager::RewardedVideoAdRewardedEvent);
  onError(K::RewardedVideoAdShowFailed, &AdNetworkManager::RewardedVideoAdShowFailedEvent);
  onPlacement(K::RewardedVideoAdClicked, &AdNetworkManager::RewardedVideoAdClickedEvent);
  onInstance(K::RewardedVideoAdLoadedDemandOnly, &AdNetworkManager::RewardedVideoAdLoadedDemandOnlyEvent);
  onInstance(K::RewardedVideoAdOpenedDemandOnly, &AdNetworkManager::RewardedVideoAdOpenedDemandOnlyEvent);
  onInstance(K::RewardedVideoAdRewardedDemandOnly, &AdNetworkManager::RewardedVideoAdRewardedDemandOnlyEvent);
  onInstance(K::RewardedVideoAdClosedDemandOnly, &AdNetworkManager::RewardedVideoAdClosedDemandOnlyEvent);
  onInstance(K::RewardedVideoAdClickedDemandOnly, &AdNetworkManager::RewardedVideoAdClickedDemandOnlyEvent);
  onInstanceError(K::RewardedVideoAdLoadFailedDemandOnly,
                  &AdNetworkManager::RewardedVideoAdLoadFailedDemandOnlyEvent);
  onInstanceError(K::RewardedVideoAdShowFailedDemandOnly,
                  &AdNetworkManager::RewardedVideoAdShowFailedDemandOnlyEvent);
  on(K::InterstitialAdReady, &AdNetworkManager::InterstitialAdReadyEvent);
  on(K::InterstitialAdShowSucceeded, &AdNetworkManager::InterstitialAdShowSucceededEvent);
  on(K::InterstitialAdClicked, &AdNetworkManager::InterstitialAdClickedEvent);
  on(K::InterstitialAdOpened, &AdNetworkManager::InterstitialAdOpenedEvent);
  on(K::InterstitialAdClosed, &AdNetworkManager::InterstitialAdClosedEvent);
  onError(K::InterstitialAdLoadFailed, &AdNetworkManager::InterstitialAdLoadFailedEvent);
  onError(K::InterstitialAdShowFailed, &AdNetworkManager::InterstitialAdShowFailedEvent);
  onInstance(K::InterstitialAdReadyDemandOnly, &AdNetworkManager::InterstitialAdReadyDemandOnlyEvent);
  onInstance(K::InterstitialAdClickedDemandOnly, &AdNetworkManager::InterstitialAdClickedDemandOnlyEvent);
  onInstance(K::InterstitialAdOpenedDemandOnly, &AdNetworkManager::InterstitialAdOpenedDemandOnlyEvent);
  onInstance(K::InterstitialAdClosedDemandOnly, &AdNetworkManager::InterstitialAdClosedDemandOnlyEvent);
  onInstanceError(K::InterstitialAdLoadFailedDemandOnly,
                  &AdNetworkManager::InterstitialAdLoadFailedDemandOnlyEvent);
  onInstanceError(K::InterstitialAdShowFailedDemandOnly,
                  &AdNetworkManager::InterstitialAdShowFailedDemandOnlyEvent);
  on(K::BannerAdLoaded, &AdNetworkManager::BannerAdLoadedEvent);
  on(K::BannerAdClicked, &AdNetworkManager::BannerAdClickedEvent);
  on(K::BannerAdScreenPresented, &AdNetworkManager::BannerAdScreenPresentedEvent);
  on(K::BannerAdScreenDismissed, &AdNetworkManager::BannerAdScreenDismissedEvent);
  on(K::BannerAdLeftApplication, &AdNetworkManager::BannerAdLeftApplicationEvent);
  onError(K::BannerAdLoadFailed, &AdNetworkManager::BannerAdLoadFailedEvent);
  on(K::OfferwallOpened, &AdNetworkManager::OfferwallOpenedEvent);
  on(K::OfferwallClosed, &AdNetworkManager::OfferwallClosedEvent);
  onError(K::OfferwallShowFailed, &AdNetworkManager::OfferwallShowFailedEvent);
  onError(K::GetOfferwallCreditsFailed, &AdNetworkManager::GetOfferwallCreditsFailedEvent);
  ads.Subscribe(K::OfferwallAdCredited, *this,
                [this](const AdEvent& e) { OfferwallAdCreditedEvent(e.credits); });
  onFlag(K::OfferwallAvailable, &AdNetworkManager::OfferwallAvailableEvent);
  ads.Subscribe(K::ImpressionSuccess, *this,
                [this](const AdEvent& e) { ImpressionSuccessEvent(e.impression); });
}

void AdNetworkManager::Describe(Describer<AdNetworkManager>& d) {
  d.Field("isTestingActive", &AdNetworkManager::isTestingActive);
  d.Field("dontInitAdNetwork", &AdNetworkManager::dontInitAdNetwork);
  d.Field("IsStatusAllowed", &AdNetworkManager::IsStatusAllowed);
  d.Field("StatText", &AdNetworkManager::StatText);
  d.Field("appKey", &AdNetworkManager::appKey);
  d.Field("TestAdNetworkKey_android", &AdNetworkManager::TestAdNetworkKey_android);
  d.Field("TestAdNetworkKey_ios", &AdNetworkManager::TestAdNetworkKey_ios);
  d.Operation("Initialized", &AdNetworkManager::Initialized);
  d.Operation("LoadInterstitial", &AdNetworkManager::LoadInterstitial);
  d.Operation("IsInterstitialAvailable", &AdNetworkManager::IsInterstitialAvailable);
  d.Operation("showInterstitial", &AdNetworkManager::showInterstitial);
  d.Operation("isRewardAvailabel", &AdNetworkManager::isRewardAvailabel);
  d.Operation("LoadReward", &AdNetworkManager::LoadReward);
  d.Operation("LoadBanner", &AdNetworkManager::LoadBanner);
  d.Operation("DestroyBanner", &AdNetworkManager::DestroyBanner);
}

WF_REGISTER_COMPONENT(AdNetworkManager, Component)

}  // namespace wf
