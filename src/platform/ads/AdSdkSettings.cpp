// The "ads" section of a scene file's settings: how the ad SDK stand-in behaves in that scene.
//   "ads": {"fill": 0.5, "loadSeconds": 2, "interstitialSeconds": 3, "rewardedSeconds": 8,
//           "watchRewardedToEnd": false, "showFailure": {"code": 520, "description": "expired"},
//           "rewardName": "Coins", "rewardAmount": 1, "seed": 7}
// A scene without the section gets the defaults of AdSdkSettings.
#include "platform/ads/AdSdk.h"
#include "platform/core/SceneSettings.h"
#include "platform/core/TypeRegistry.h"

namespace wf {

// These names are the keys inside "showFailure" in a scene file, so renaming one breaks scenes
// that use it.
void AdError::Describe(Describer<AdError>& d) {
  d.Field("code", &AdError::code);
  d.Field("description", &AdError::description);
}
WF_REGISTER_STRUCT(AdError)

void AdSdkSettings::Describe(Describer<AdSdkSettings>& d) {
  d.Field("fill", &AdSdkSettings::fill);
  d.Field("loadSeconds", &AdSdkSettings::loadSeconds);
  d.Field("interstitialSeconds", &AdSdkSettings::interstitialSeconds);
  d.Field("rewardedSeconds", &AdSdkSettings::rewardedSeconds);
  d.Field("watchRewardedToEnd", &AdSdkSettings::watchRewardedToEnd);
  d.Field("showFailure", &AdSdkSettings::showFailure);
  d.Field("rewardName", &AdSdkSettings::rewardName);
  d.Field("rewardAmount", &AdSdkSettings::rewardAmount);
  d.Field("seed", &AdSdkSettings::seed);
  // Each check reports its own error and goes on, so one load can list several bad fields.
  d.ValidateStruct([](const AdSdkSettings& s, LoadContext& ctx) {
    auto check = [&ctx](bool ok, const char* field, const std::string& expected) {
      if (ok) return;
      auto at = ctx.At(field);
      ctx.Error(std::string(field) + ": expected " + expected);
    };
    // Written as the accepted range, so a NaN fails the comparison and is reported too.
    check(s.fill >= 0 && s.fill <= 1, "fill", "a chance from 0 (no load finds an ad) to 1 (every load does)");
    check(s.loadSeconds >= 0 && s.loadSeconds <= 30, "loadSeconds", "a time in seconds, 0 to 30");
    check(s.interstitialSeconds >= 0 && s.interstitialSeconds <= 30, "interstitialSeconds",
          "a time in seconds, 0 to 30");
    check(s.rewardedSeconds >= 0.5f && s.rewardedSeconds <= 120, "rewardedSeconds",
          "a video length in seconds, 0.5 to 120");
    // This check and the next make code and description come together: {"description": "expired"}
    // leaves the code at 0 and fails here, while {"code": 520} fails the next one.
    check(s.showFailure.code != 0 || s.showFailure.description.empty(), "showFailure",
          "a non-zero code with its description (code 0 means shows succeed)");
    check(s.showFailure.code == 0 || !s.showFailure.description.empty(), "showFailure",
          "a description for the failure's code");
    check(s.rewardAmount >= 0, "rewardAmount", "a reward amount, 0 or more");
  });
}
WF_REGISTER_STRUCT(AdSdkSettings)

WF_REGISTER_SCENE_SETTINGS("ads", [](World& world, const Json& section, LoadContext& ctx) {
  AdSdkSettings settings;
  // Settings are handed over only when the read succeeds; otherwise the SDK keeps those it had.
  // While an override is set they are stored but take effect only once it is cleared.
  if (Codec<AdSdkSettings>::Read(section, settings, ctx)) world.GetSystem<AdSdk>().SetSceneSettings(settings);
})

}  // namespace wf
