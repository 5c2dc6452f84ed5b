// AdNetworkManager: the game's wrapper of the ad SDK, one in each scene that shows ads. It initialises
// the SDK with the app key at start, wraps its load, readiness and show operations for AddsCalling,
// writes the last ad action to an optional status label, forwards the app's pause, and handles every
// SDK event: each handler writes one line to the debug log, the interstitial ones load the next ad, and
// the reward handler credits the reward through AddsMain.
//
// Subscriptions are made when the manager is enabled and removed when it is destroyed, so a manager of
// a scene loaded again does not add its handlers beside those of the one that went before.
#pragma once

#include <map>
#include <string>

#include "platform/ads/AdEvent.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace wf {

template <class T>
class Describer;
class Text;
class AdSdk;

class AdNetworkManager : public Component {
 public:
  bool isTestingActive = false;    // initialise with TestAdNetworkKey_android instead of the build's key
  bool dontInitAdNetwork = false;  // leave the SDK alone at start
  bool IsStatusAllowed = false;    // write the last ad action to StatText
  Ref<Text> StatText;              // optional status line

  // The manager AddsCalling uses: the first to start, until it is destroyed.
  static Ref<AdNetworkManager> Instance;

  std::string appKey;  // the key passed to the SDK, chosen by Initialized
  std::string TestAdNetworkKey_android;
  std::string TestAdNetworkKey_ios;  // kept for the iOS build; nothing reads it here

  // The prefix of the manager's log lines; the impression lines use their own.
  static constexpr const char* kTag = "wildfront-ads: ";
  static constexpr const char* kImpressionTag = "wildfront-ads-impression: ";

  void Start() override;
  void OnEnable() override;
  void OnDestroy() override;
  void OnApplicationPause(bool _paused) override;

  // Chooses the key and initialises the SDK, then loads an interstitial and the banner. An empty key
  // stops before the SDK is initialised.
  void Initialized();
  void LoadInterstitial();
  bool IsInterstitialAvailable();
  // Shows a ready interstitial, or asks for one.
  void showInterstitial();
  bool isRewardAvailabel();
  // Shows a rewarded video when one is available (the SDK loads them itself).
  void LoadReward();
  void LoadBanner();
  void DestroyBanner();

  // --- SDK event handlers --------------------------------------------------------------------------
  void RewardedVideoAvailabilityChangedEvent(bool _available);
  void RewardedVideoAdOpenedEvent();
  void RewardedVideoAdClosedEvent();
  void RewardedVideoAdStartedEvent();
  void RewardedVideoAdEndedEvent();
  void RewardedVideoAdRewardedEvent(const AdPlacement& _placement);
  void RewardedVideoAdShowFailedEvent(const AdError& _error);
  void RewardedVideoAdClickedEvent(const AdPlacement& _placement);
  void RewardedVideoAdLoadedDemandOnlyEvent(const std::string& _instanceId);
  void RewardedVideoAdOpenedDemandOnlyEvent(const std::string& _instanceId);
  void RewardedVideoAdRewardedDemandOnlyEvent(const std::string& _instanceId);
  void RewardedVideoAdClosedDemandOnlyEvent(const std::string& _instanceId);
  void RewardedVideoAdClickedDemandOnlyEvent(const std::string& _instanceId);
  void RewardedVideoAdLoadFailedDemandOnlyEvent(const std::string& _instanceId, const AdError& _error);
  void RewardedVideoAdShowFailedDemandOnlyEvent(const std::string& _instanceId, const AdError& _error);
  void InterstitialAdReadyEvent();
  void InterstitialAdShowSucceededEvent();
  void InterstitialAdClickedEvent();
  void InterstitialAdOpenedEvent();
  void InterstitialAdClosedEvent();
  void InterstitialAdLoadFailedEvent(const AdError& _error);
  void InterstitialAdShowFailedEvent(const AdError& _error);
  void InterstitialAdReadyDemandOnlyEvent(const std::string& _instanceId);
  void InterstitialAdClickedDemandOnlyEvent(const std::string& _instanceId);
  void InterstitialAdOpenedDemandOnlyEvent(const std::string& _instanceId);
  void InterstitialAdClosedDemandOnlyEvent(const std::string& _instanceId);
  void InterstitialAdLoadFailedDemandOnlyEvent(const std::string& _instanceId, const AdError& _error);
  void InterstitialAdShowFailedDemandOnlyEvent(const std::string& _instanceId, const AdError& _error);
  void BannerAdLoadedEvent();
  void BannerAdClickedEvent();
  void BannerAdScreenPresentedEvent();
  void BannerAdScreenDismissedEvent();
  void BannerAdLeftApplicationEvent();
  void BannerAdLoadFailedEvent(const AdError& _error);
  void OfferwallOpenedEvent();
  void OfferwallClosedEvent();
  void OfferwallShowFailedEvent(const AdError& _error);
  void GetOfferwallCreditsFailedEvent(const AdError& _error);
  void OfferwallAdCreditedEvent(const std::map<std::string, int, std::less<>>& _credits);
  void OfferwallAvailableEvent(bool _available);
  void ImpressionSuccessEvent(const AdImpressionData& _impressionData);

  static void Describe(Describer<AdNetworkManager>& d);

 private:
  AdSdk& sdk() const;
  // Writes to StatText; throws when there is no label, which the wrappers catch as any SDK failure.
  void SetStatus(const std::string& _line);
  void Subscribe();
};

}  // namespace wf
