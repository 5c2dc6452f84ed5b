// What the window shows of the ad SDK, driven by a real SDK over real frames: the banner strip, the
// interstitial's card and its late close button, the rewarded video's countdown, and where clicks go.
#include "frontend/AdOverlay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/FontAtlas.h"
#include "frontend/UiPainter.h"
#include "platform/core/World.h"

namespace wf {
namespace {

bool SameColor(const Color& a, const Color& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
// Whether some quad of that colour covers the point.
bool Painted(const std::vector<UiVertex>& v, const Color& color, const Vec2& point) {
  // Six vertices make one quad, and i + 5 keeps the last read inside the list. Drawing order is
  // ignored: the banner under a rewarded video's shade still counts as painted, as the last case
  // below expects.
  for (size_t i = 0; i + 5 < v.size(); i += 6) {
    if (!SameColor(v[i].color, color)) continue;
    // Vertices 0 and 2 must be the low and the high corner; with the order reversed no point would
    // lie inside a quad.
    const Vec2 lo = v[i].position, hi = v[i + 2].position;
    if (point.x >= lo.x && point.x <= hi.x && point.y >= lo.y && point.y <= hi.y) return true;
  }
  return false;
}

struct OverlayRun {
  OverlayRun() : sdk(world.GetSystem<AdSdk>()), painter(font) {
    std::string error;
    font.Load(FontAtlas::DefaultPath(), error);
    AdSdkSettings settings;
    settings.loadSeconds = 0.1f;
    settings.interstitialSeconds = 2;
    settings.rewardedSeconds = 3;
    sdk.SetSettingsOverride(settings);
    sdk.SetPlayerClosesAds(true);
    sdk.Init("0a1b2c3d");
    sdk.LoadInterstitial();
    // 0.3 s is more than the 0.1 s load time, so the interstitial is ready to show once the
    // constructor returns.
    world.Run(0.3f);
  }
  std::vector<UiVertex> Paint() const {
    std::vector<UiVertex> out;
    AdOverlay(painter).Paint(sdk, out);
    return out;
  }
  int Events(AdEventKind kind) const {
    int n = 0;
    for (const AdEvent& e : seen)
      n += e.kind == kind;
    return n;
  }
  void Listen() {
    // The cast needs the event kinds to run from 0 without gaps. The callback holds this, so the
    // object must stay where it is; events before the call are not recorded.
    for (int k = 0; k < kAdEventKindCount; ++k)
      sdk.Subscribe(static_cast<AdEventKind>(k), listener, [this](const AdEvent& e) { seen.push_back(e); });
  }

  // Declaration order matters: sdk is a reference obtained from world, and painter is built on
  // font, so each must come after what it uses. The font is loaded later, in the constructor's
  // body.
  World world;
  AdSdk& sdk;
  FontAtlas font;
  UiPainter painter;
  Object listener;
  std::vector<AdEvent> seen;
};

TEST(AdOverlay, DrawsWhatTheSdkShows) {
  struct Case {
    const char* name;
    bool banner;
    int kind;           // 0 nothing full-screen, 1 interstitial, 2 rewarded video
    float after;        // seconds the ad has been up
    bool close;         // the close button shows
    std::string state;  // the card's last line
    std::string closeLabel;
  };
  // Times follow from the settings above: after 0.5 s of 2 an interstitial has 1.5 s left, shown
  // rounded up as 2; after 1 s of 3 a video has 2 left. 2.1 and 3.1 lie just past the two ends.
  const Case cases[] = {
      {"the banner alone", true, 0, 0, false, "", ""},
      {"an interstitial at first", false, 1, 0.5f, false, "You can close this in 2 s", ""},
      {"an interstitial that can be closed", false, 1, 2.1f, true,
       "Wildfront on Hard: the boss gorilla is waiting.", "CLOSE  X"},
      {"a rewarded video under way", false, 2, 1.0f, true, "Reward in 2 s", "SKIP (NO REWARD)"},
      {"a rewarded video watched", true, 2, 3.1f, true, "Reward earned!", "CLOSE  X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OverlayRun run;
    if (c.banner) run.sdk.LoadBanner(AdBannerSize::Banner, AdBannerPosition::Top);
    run.world.Run(0.2f);
    if (c.kind == 1) run.sdk.ShowInterstitial();
    if (c.kind == 2) run.sdk.ShowRewardedVideo();
    run.world.Run(c.after);
    const std::vector<UiVertex> drawn = run.Paint();

    const Rect strip = AdOverlay::BannerRect({});
    EXPECT_EQ(Painted(drawn, AdOverlay::kBanner, strip.center()), c.banner);
    EXPECT_GT(strip.y, 400) << "the banner sits at the top";
    const Vec2 centre = AdOverlay::CardRect().center();
    // (5, 5) lies in the canvas corner, clear of the card, so only the full-screen shade can cover
    // it.
    EXPECT_EQ(Painted(drawn, AdOverlay::kShade, Vec2(5, 5)), c.kind != 0);
    EXPECT_EQ(Painted(drawn, AdOverlay::kInterstitialCard, centre), c.kind == 1);
    EXPECT_EQ(Painted(drawn, AdOverlay::kRewardedCard, centre), c.kind == 2);
    EXPECT_EQ(Painted(drawn, AdOverlay::kCloseButton, AdOverlay::CloseButtonRect().center()), c.close);
    if (const AdOnScreen* ad = run.sdk.adOnScreen()) {
      EXPECT_EQ(AdOverlay::CardLines(*ad).back(), c.state);
      if (c.close) {
        EXPECT_EQ(AdOverlay::CloseLabel(*ad), c.closeLabel);
      }
    } else {
      EXPECT_EQ(c.kind, 0);
    }
    // The constructor does not check whether the font loaded; a failure shows up here.
    EXPECT_TRUE(run.font.loaded());
  }
}

TEST(AdOverlay, AFullScreenAdTakesEveryClickAndClosesOnlyByItsButton) {
  OverlayRun run;
  run.Listen();
  const Vec2 close = AdOverlay::CloseButtonRect().center();
  const Vec2 outside{10, 10};
  EXPECT_FALSE(AdOverlay::Click(run.sdk, outside)) << "with nothing up the game gets its clicks";

  run.sdk.ShowInterstitial();
  run.world.Run(1);
  EXPECT_TRUE(AdOverlay::Click(run.sdk, close));  // not shown yet: a tap on the ad
  // Taken from the game but not counted as a tap: the two clicks so far yield the single
  // InterstitialAdClicked below.
  EXPECT_TRUE(AdOverlay::Click(run.sdk, outside));
  ASSERT_NE(run.sdk.adOnScreen(), nullptr);
  run.world.Run(1.1f);
  EXPECT_TRUE(AdOverlay::Click(run.sdk, close));
  EXPECT_EQ(run.sdk.adOnScreen(), nullptr);
  run.world.Run(0.1f);
  EXPECT_EQ(run.Events(AdEventKind::InterstitialAdClicked), 1);
  EXPECT_EQ(run.Events(AdEventKind::InterstitialAdClosed), 1);

  // A rewarded video skipped early earns nothing.
  run.sdk.ShowRewardedVideo();
  run.world.Run(1);
  EXPECT_TRUE(AdOverlay::Click(run.sdk, close));
  // Longer than the video's 3 s, so a reward still being timed after the skip would have come by
  // now.
  run.world.Run(5);
  EXPECT_EQ(run.Events(AdEventKind::RewardedVideoAdClosed), 1);
  EXPECT_EQ(run.Events(AdEventKind::RewardedVideoAdRewarded), 0);

  run.sdk.LoadBanner(AdBannerSize::Banner, AdBannerPosition::Top);
  run.world.Run(0.2f);
  EXPECT_TRUE(AdOverlay::Click(run.sdk, AdOverlay::BannerRect({}).center()));
  // Unlike a full-screen ad, a banner leaves clicks outside its strip to the game.
  EXPECT_FALSE(AdOverlay::Click(run.sdk, outside));
  run.world.Run(0.1f);
  EXPECT_EQ(run.Events(AdEventKind::BannerAdClicked), 1);
}

}  // namespace
}  // namespace wf
