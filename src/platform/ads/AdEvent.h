// AdEvent: what the ad SDK reports back to the game: the kind of event and its data (a placement with
// its reward, an error, a demand-only instance name, an availability flag, an offerwall credits table,
// impression data). AdSdk delivers events on the main thread between frames; handlers get them by
// const reference for the call only.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace wf {

template <class T>
class Describer;

enum class AdEventKind {
  // Rewarded videos
  RewardedVideoAvailabilityChanged,
  RewardedVideoAdOpened,
  RewardedVideoAdClosed,
  RewardedVideoAdStarted,
  RewardedVideoAdEnded,
  RewardedVideoAdRewarded,
  RewardedVideoAdShowFailed,
  RewardedVideoAdClicked,
  // Rewarded videos loaded for one named instance ("demand only")
  RewardedVideoAdLoadedDemandOnly,
  RewardedVideoAdLoadFailedDemandOnly,
  RewardedVideoAdOpenedDemandOnly,
  RewardedVideoAdRewardedDemandOnly,
  RewardedVideoAdClosedDemandOnly,
  RewardedVideoAdShowFailedDemandOnly,
  RewardedVideoAdClickedDemandOnly,
  // Interstitials
  InterstitialAdReady,
  InterstitialAdLoadFailed,
  InterstitialAdShowSucceeded,
  InterstitialAdShowFailed,
  InterstitialAdClicked,
  InterstitialAdOpened,
  InterstitialAdClosed,
  // Interstitials for one named instance
  InterstitialAdReadyDemandOnly,
  InterstitialAdLoadFailedDemandOnly,
  InterstitialAdShowFailedDemandOnly,
  InterstitialAdClickedDemandOnly,
  InterstitialAdOpenedDemandOnly,
  InterstitialAdClosedDemandOnly,
  // Banners
  BannerAdLoaded,
  BannerAdLoadFailed,
  BannerAdClicked,
  BannerAdScreenPresented,
  BannerAdScreenDismissed,
  BannerAdLeftApplication,
  // Offerwall
  OfferwallOpened,
  OfferwallShowFailed,
  OfferwallClosed,
  OfferwallAdCredited,
  GetOfferwallCreditsFailed,
  OfferwallAvailable,
  // Every ad shown
  ImpressionSuccess,
};
inline constexpr int kAdEventKindCount = static_cast<int>(AdEventKind::ImpressionSuccess) + 1;

// The event's name as written above ("InterstitialAdReady").
std::string_view ToString(AdEventKind kind);

// The SDK's own error codes; a scene's "showFailure" setting may report any other.
namespace AdErrorCode {
inline constexpr int NotInitialised = 1001;  // a load before Init, or after an Init with no key
inline constexpr int NoFill = 1002;          // the network had no ad for this request
inline constexpr int NotReady = 1003;        // show without a loaded ad
inline constexpr int AlreadyShowing = 1004;  // show while another full-screen ad is up
}  // namespace AdErrorCode

struct AdError {
  int code = 0;
  std::string description;

  static void Describe(Describer<AdError>& d);
};

// The rewarded video's placement: its name and the reward the network offers for it.
struct AdPlacement {
  std::string placementName;
  std::string rewardName;
  int rewardAmount = 0;
};

// What one shown ad earned, as networks report it per impression.
struct AdImpressionData {
  std::string adUnit;  // "interstitial", "rewarded_video", "banner"
  std::string adNetwork;
  std::string instanceName;
  std::string placement;
  double revenue = 0;  // in the network's currency unit
  // One line with the main fields: "adUnit: banner, adNetwork: ..."
  std::string ToString() const;
  // Every field as a JSON object.
  std::string AllData() const;
};

struct AdEvent {
  AdEventKind kind = AdEventKind::ImpressionSuccess;
  AdPlacement placement;     // rewarded and rewarded-clicked
  AdError error;             // the load and show failures
  std::string instanceName;  // the demand-only events
  bool available = false;    // availability changes
  // The offerwall's credit report: "credits", "totalCredits", "totalCreditsFlag".
  std::map<std::string, int, std::less<>> credits;
  AdImpressionData impression;  // ImpressionSuccess
};

}  // namespace wf
