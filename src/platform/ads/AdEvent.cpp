/*
 * Gives ad events and impression data their text forms. An event kind maps to a fixed name through
 * a switch, while impression data comes either as one readable line or as JSON with the same five
 * fields. The functions keep no state and do not depend on each other, so they can be called in
 * any order.
 */
#include "platform/ads/AdEvent.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

namespace wf {

// Returns views of string literals, which live as long as the program, so a caller may keep the
// result. Each name is spelled exactly like its enumerator. The switch has no default, so
// compilers that check enum switches can warn when a new kind is added without a name.
std::string_view ToString(AdEventKind kind) {
  switch (kind) {
    case AdEventKind::RewardedVideoAvailabilityChanged:
      return "RewardedVideoAvailabilityChanged";
    case AdEventKind::RewardedVideoAdOpened:
      return "RewardedVideoAdOpened";
    case AdEventKind::RewardedVideoAdClosed:
      return "RewardedVideoAdClosed";
    case AdEventKind::RewardedVideoAdStarted:
      return "RewardedVideoAdStarted";
    case AdEventKind::RewardedVideoAdEnded:
      return "RewardedVideoAdEnded";
    case AdEventKind::RewardedVideoAdRewarded:
      return "RewardedVideoAdRewarded";
    case AdEventKind::RewardedVideoAdShowFailed:
      return "RewardedVideoAdShowFailed";
    case AdEventKind::RewardedVideoAdClicked:
      return "RewardedVideoAdClicked";
    // The DemandOnly kinds keep the suffix in their names, so a log can tell them from the plain
    // events. The two sets do not match one to one: loaded and load failed exist only here, while
    // availability changed, started and ended exist only among the plain ones.
    case AdEventKind::RewardedVideoAdLoadedDemandOnly:
      return "RewardedVideoAdLoadedDemandOnly";
    case AdEventKind::RewardedVideoAdLoadFailedDemandOnly:
      return "RewardedVideoAdLoadFailedDemandOnly";
    case AdEventKind::RewardedVideoAdOpenedDemandOnly:
      return "RewardedVideoAdOpenedDemandOnly";
    case AdEventKind::RewardedVideoAdRewardedDemandOnly:
      return "RewardedVideoAdRewardedDemandOnly";
    case AdEventKind::RewardedVideoAdClosedDemandOnly:
      return "RewardedVideoAdClosedDemandOnly";
    case AdEventKind::RewardedVideoAdShowFailedDemandOnly:
      return "RewardedVideoAdShowFailedDemandOnly";
    case AdEventKind::RewardedVideoAdClickedDemandOnly:
      return "RewardedVideoAdClickedDemandOnly";
    case AdEventKind::InterstitialAdReady:
      return "InterstitialAdReady";
    case AdEventKind::InterstitialAdLoadFailed:
      return "InterstitialAdLoadFailed";
    case AdEventKind::InterstitialAdShowSucceeded:
      return "InterstitialAdShowSucceeded";
    case AdEventKind::InterstitialAdShowFailed:
      return "InterstitialAdShowFailed";
    case AdEventKind::InterstitialAdClicked:
      return "InterstitialAdClicked";
    case AdEventKind::InterstitialAdOpened:
      return "InterstitialAdOpened";
    case AdEventKind::InterstitialAdClosed:
      return "InterstitialAdClosed";
    // Here too the sets differ: InterstitialAdShowSucceeded has no DemandOnly counterpart.
    case AdEventKind::InterstitialAdReadyDemandOnly:
      return "InterstitialAdReadyDemandOnly";
    case AdEventKind::InterstitialAdLoadFailedDemandOnly:
      return "InterstitialAdLoadFailedDemandOnly";
    case AdEventKind::InterstitialAdShowFailedDemandOnly:
      return "InterstitialAdShowFailedDemandOnly";
    case AdEventKind::InterstitialAdClickedDemandOnly:
      return "InterstitialAdClickedDemandOnly";
    case AdEventKind::InterstitialAdOpenedDemandOnly:
      return "InterstitialAdOpenedDemandOnly";
    case AdEventKind::InterstitialAdClosedDemandOnly:
      return "InterstitialAdClosedDemandOnly";
    case AdEventKind::BannerAdLoaded:
      return "BannerAdLoaded";
    case AdEventKind::BannerAdLoadFailed:
      return "BannerAdLoadFailed";
    case AdEventKind::BannerAdClicked:
      return "BannerAdClicked";
    case AdEventKind::BannerAdScreenPresented:
      return "BannerAdScreenPresented";
    case AdEventKind::BannerAdScreenDismissed:
      return "BannerAdScreenDismissed";
    case AdEventKind::BannerAdLeftApplication:
      return "BannerAdLeftApplication";
    case AdEventKind::OfferwallOpened:
      return "OfferwallOpened";
    case AdEventKind::OfferwallShowFailed:
      return "OfferwallShowFailed";
    case AdEventKind::OfferwallClosed:
      return "OfferwallClosed";
    case AdEventKind::OfferwallAdCredited:
      return "OfferwallAdCredited";
    case AdEventKind::GetOfferwallCreditsFailed:
      return "GetOfferwallCreditsFailed";
    case AdEventKind::OfferwallAvailable:
      return "OfferwallAvailable";
    case AdEventKind::ImpressionSuccess:
      return "ImpressionSuccess";
  }
  // Reached only by a value that matches no case, such as an integer cast to the enum. Without it
  // the function would run off its end, which is undefined behaviour.
  return "unknown ad event";
}

// Inside the class this name hides the free ToString, so a call to that one from a member needs
// wf:: in front.
std::string AdImpressionData::ToString() const {
  // The placeholders are filled by position, so the arguments must stay in the order of the
  // labels. Values are not quoted or escaped: a placement containing a comma would read like an
  // extra field, so use AllData where the text is to be parsed.
  return fmt::format("adUnit: {}, adNetwork: {}, instanceName: {}, placement: {}, revenue: {}", adUnit,
                     adNetwork, instanceName, placement, revenue);
}

std::string AdImpressionData::AllData() const {
  // A list of pairs that each start with a string becomes a JSON object, not an array. The default
  // json type sorts its keys, so adNetwork comes out before adUnit whatever the order here.
  const nlohmann::json data = {{"adUnit", adUnit},
                               {"adNetwork", adNetwork},
                               {"instanceName", instanceName},
                               {"placement", placement},
                               {"revenue", revenue}};
  // Without an indent argument dump writes a single line. It escapes quotes and control
  // characters, and throws if a string is not valid UTF-8.
  return data.dump();
}

}  // namespace wf
