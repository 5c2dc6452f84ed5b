// The ads in the real program's window, on small fixture scenes (tests/fixtures/frontend/scenes/Ads*):
// each has an ad network manager and a trigger that asks for an interstitial or a rewarded video when
// the scene starts. Screenshots show the cards and the banner where the overlay puts them; under Xvfb a
// real click on the close button takes the card away, after the video's end with its reward and before
// it without; the bundled menu's own promotion is drawn below the banner. Skips only when no GL window
// can be made (in CI that fails instead).
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "frontend/AdOverlay.h"
#include "platform/prefs/PreferenceStore.h"
#include "support/RunProgram.h"
#include "support/Screenshot.h"
#include "support/WindowPlay.h"
#include "support/Windows.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

const std::string kFixture = WF_SOURCE_DIR "/tests/fixtures/frontend";
const std::string kOffscreen =
    "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 ";

fs::path TempDir(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("wf_ad_window_" + std::to_string(getpid()) + "_" + name);
  fs::create_directories(dir);
  return dir;
}

std::string Args(const fs::path& dir, const std::string& scene) {
  return " --prefs " + (dir / "prefs.db").string() + " --assets " + kFixture + " --scene scenes/" + scene +
         ".json";
}

// Loads the screenshot an offscreen run wrote; the run's folder goes either way.
bool Taken(const test::ProgramResult& ran, const fs::path& dir, const fs::path& png, test::Screenshot& shot) {
  const bool taken = ran.code == 0 && shot.Load(png.string());
  fs::remove_all(dir);
  return taken;
}

// A window pixel (top-left origin) of a canvas point (bottom-left origin): the window is the canvas.
std::array<int, 3> PixelAt(const test::Screenshot& shot, const Vec2& canvas) {
  return shot.At(static_cast<int>(canvas.x), shot.height - 1 - static_cast<int>(canvas.y));
}

bool Near(const std::array<int, 3>& pixel, const Color& color, int tolerance = 14) {
  const float channels[] = {color.r, color.g, color.b};
  for (int i = 0; i < 3; ++i)
    if (std::abs(pixel[i] - static_cast<int>(std::lround(channels[i] * 255))) > tolerance) return false;
  return true;
}

TEST(AdWindow, ScreenshotsShowTheCardsAndTheBannerWhereTheOverlayPutsThem) {
  struct Case {
    const char* scene;
    const Color* card;  // at the card's centre; null: no full-screen ad
    bool closeButton;   // the rewarded video's skip button shows at once, the interstitial's later
  };
  const Case cases[] = {
      {"AdsInterstitialShot", &AdOverlay::kInterstitialCard, false},
      {"AdsRewardedShot", &AdOverlay::kRewardedCard, true},
      {"AdsBanner", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    const fs::path dir = TempDir(c.scene);
    const fs::path png = dir / "shot.png";
    // --after counts real seconds here (a driven run's game time stands still under a full-screen ad).
    // Three leave a busy machine time to open the card, and stay far short of the 20 s after which the
    // fixtures' interstitial may close or their video ends.
    const test::ProgramResult ran =
        test::RunProgram(Args(dir, c.scene) + " --screenshot " + png.string() + " --after 3", kOffscreen);
    test::Screenshot shot;
    if (!Taken(ran, dir, png, shot)) WF_SKIP_WITHOUT_WINDOW("no offscreen GL window:\n" << ran.out);
    ASSERT_EQ(shot.width, 960);
    const Vec2 centre = AdOverlay::CardRect().center();
    const Vec2 corner{8, 8};
    const Vec2 close = AdOverlay::CloseButtonRect().center() + Vec2(-80, 0);  // beside its label
    const Rect banner = AdOverlay::BannerRect({});
    const Vec2 bannerEdge{banner.x + 6, banner.y + 6};  // clear of its text
    if (c.card) {
      EXPECT_TRUE(Near(PixelAt(shot, centre), *c.card)) << ran.out;
      const auto [r, g, b] = PixelAt(shot, corner);
      EXPECT_TRUE(r < 50 && g < 50 && b < 50)
          << "the game is shaded behind the card: " << r << " " << g << " " << b;
      EXPECT_EQ(Near(PixelAt(shot, close), AdOverlay::kCloseButton), c.closeButton);
      EXPECT_FALSE(Near(PixelAt(shot, bannerEdge), AdOverlay::kBanner)) << "the banner is under the shade";
    } else {
      EXPECT_TRUE(Near(PixelAt(shot, bannerEdge), AdOverlay::kBanner)) << "the banner strip at the top";
      EXPECT_FALSE(Near(PixelAt(shot, centre), AdOverlay::kBanner));
      EXPECT_FALSE(Near(PixelAt(shot, Vec2(banner.x + 6, banner.y - 20)), AdOverlay::kBanner))
          << "and no lower";
    }
  }
}

TEST(AdWindow, ARealClickOnTheCloseButtonTakesTheCardAwayRewardedOnlyAfterTheVideosEnd) {
  struct Case {
    const char* name;
    const char* scene;
    const char* clickAfter;  // a log line the click also waits for (null: the close button alone)
    const char* closed;      // the log line of the card closing
    bool rewarded;           // "RewardState" (the AddsMain's reward testing) is written
  };
  const Case cases[] = {
      {"interstitial closed once its button shows", "AdsInterstitialClick", nullptr,
       "InterstitialAdClosedEvent", false},
      {"rewarded video closed after its end", "AdsRewardedClick", "RewardedVideoAdEndedEvent",
       "RewardedVideoAdClosedEvent", true},
      {"rewarded video skipped before its end", "AdsRewardedShot", nullptr, "RewardedVideoAdClosedEvent",
       false},
  };
  // The ads count game time, which lags the wall clock on a busy machine: every step waits for what the
  // program shows or says, however long its frames take.
  constexpr double kPatience = 90;
  const Vec2 close = AdOverlay::CloseButtonRect().center();
  const Vec2 closeLabelSide = close + Vec2(-80, 0);
  const Vec2 centre = AdOverlay::CardRect().center();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = TempDir(std::string("click_") + c.scene);
    std::string failure, out;
    test::Screenshot after;
    {
      test::WindowPlay play(std::string("ad_click_") + c.scene,
                            test::WindowLaunch("--log" + Args(dir, c.scene)));
      std::string why;
      if (!play.Start(why)) {
        fs::remove_all(dir);
        WF_SKIP_WITHOUT_WINDOW(why);
      }
      auto said = [&](const char* line) { return play.Log().find(line) != std::string::npos; };
      auto screenshot = [&] {
        test::Screenshot shot = play.Shot("shot");
        // Only the window at the canvas's size maps canvas points to its pixels.
        if (shot.width != 960 || shot.height != 540) return test::Screenshot{};
        return shot;
      };
      // Window and canvas share their size; xdotool counts from the top.
      const bool clickable = test::WaitUntil(
          [&] {
            if (c.clickAfter && !said(c.clickAfter)) return false;
            const test::Screenshot shot = screenshot();
            return !shot.rgba.empty() && Near(PixelAt(shot, closeLabelSide), AdOverlay::kCloseButton);
          },
          kPatience);
      if (!clickable) {
        failure = "the close button never showed";
      } else {
        play.X("mousemove --window " + play.id() + " " + std::to_string(static_cast<int>(close.x)) + " " +
               std::to_string(540 - static_cast<int>(close.y)));
        play.X("click 1");
        if (!test::WaitUntil([&] { return said(c.closed); }, kPatience)) failure = "the card never closed";
        // The picture once the game has drawn a frame without the card.
        test::WaitUntil(
            [&] {
              after = screenshot();
              if (after.rgba.empty()) return false;
              const auto [r, g, b] = PixelAt(after, Vec2(8, 8));
              return r + g + b > 150;
            },
            kPatience);
      }
      play.Stop();
      out = play.Log();
    }
    int rewardState = -1;
    if (auto store = PreferenceStore::Open((dir / "prefs.db").string()))
      rewardState = store->GetInt("RewardState");
    fs::remove_all(dir);
    if (!failure.empty() || after.rgba.empty()) {
      ADD_FAILURE() << (failure.empty() ? "no picture of the window after the click" : failure) << ":\n"
                    << out;
      continue;
    }
    EXPECT_FALSE(Near(PixelAt(after, centre), AdOverlay::kInterstitialCard)) << "the card is still up";
    EXPECT_FALSE(Near(PixelAt(after, centre), AdOverlay::kRewardedCard)) << "the card is still up";
    const auto [r, g, b] = PixelAt(after, Vec2(8, 8));
    EXPECT_GT(r + g + b, 150) << "the game shows again, unshaded";
    if (c.rewarded) {
      EXPECT_TRUE(rewardState == 1 || rewardState == 2) << rewardState << "\n" << out;
    } else {
      EXPECT_EQ(rewardState, 0) << out;
    }
  }
}

// The bundled menu's own promotion when WATCH AN AD is pressed before a video has loaded: its card drawn
// where the scene lays it out (read by the script), opaque, with its gold headline, and the ad banner
// that loads a moment later still whole above it.
TEST(AdWindow, TheMenusPromotionIsDrawnWhereItsCardLiesBelowTheBanner) {
  const fs::path dir = TempDir("promotion");
  const fs::path png = dir / "shot.png";
  const fs::path script = dir / "promotion.json";
  {
    std::ofstream out(script);
    out << R"({"scene": "MainMenu", "until": 3, "steps": [
      {"at": 0.3, "press": "Coins For An Ad"},
      {"at": 2.4, "read": ["Big/Full/Card:UiRect.anchoredPosition", "Big/Full/Card:UiRect.sizeDelta"]}]})";
  }
  const test::ProgramResult ran =
      test::RunProgram("--prefs " + (dir / "prefs.db").string() + " --script " + script.string() +
                           " --screenshot " + png.string() + " --after 2.5",
                       kOffscreen);
  test::Screenshot shot;
  if (!Taken(ran, dir, png, shot)) WF_SKIP_WITHOUT_WINDOW("no offscreen GL window:\n" << ran.out);
  ASSERT_EQ(shot.width, 960);
  // The card is anchored at the canvas centre with its pivot there too.
  auto read = [&](const std::string& field) {
    const std::string key = "\"path\":\"Big/Full/Card:UiRect." + field + "\",\"value\":[";
    const size_t at = ran.out.find(key);
    EXPECT_NE(at, std::string::npos) << ran.out;
    float a = 0, b = 0;
    if (at != std::string::npos) std::sscanf(ran.out.c_str() + at + key.size(), "%f,%f", &a, &b);
    return Vec2{a, b};
  };
  const Vec2 position = read("anchoredPosition"), size = read("sizeDelta");
  const Rect card{480 + position.x - size.x / 2, 270 + position.y - size.y / 2, size.x, size.y};
  ASSERT_GT(card.width, 0);

  const Color cardColour{0.07f, 0.12f, 0.09f, 1};
  EXPECT_TRUE(Near(PixelAt(shot, {card.x + 20, card.y + 12}), cardColour)) << "the card's own colour, opaque";
  int gold = 0;
  for (float x = card.x + 20; x < card.x + card.width - 20; x += 2)
    for (float y = card.y + card.height - 56; y < card.y + card.height - 16; y += 2)
      gold += Near(PixelAt(shot, {x, y}), Color{1, 0.84f, 0.35f, 1}, 40) ? 1 : 0;
  EXPECT_GT(gold, 150) << "the headline is drawn in gold";

  const Rect banner = AdOverlay::BannerRect({});
  EXPECT_LE(card.y + card.height, banner.y) << "the card ends below the banner";
  EXPECT_TRUE(Near(PixelAt(shot, {banner.x + 6, banner.y + 6}), AdOverlay::kBanner)) << "the banner is whole";
}

}  // namespace
}  // namespace wf
