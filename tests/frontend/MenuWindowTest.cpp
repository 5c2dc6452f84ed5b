// The real program from a first launch, full screen on a virtual X display (Xvfb), played with real X
// clicks (xdotool) at the places the bundled scenes lay their buttons out, scaled and letterboxed as
// the window does: the consent screen, the start-up card, the main menu, a rewarded video watched to
// its end, the shop (the assault rifle bought), the mode choice and back, Hard, the interstitial on the
// way into the level closed with its button, the loading bar, the level, and through the pause panel
// back to the menu for a second video. One run, looked at by the
// tests below: screenshots (ImageMagick's import of the window) against the scenes' own colours and
// rects, the program's stdout (--log) and the preference store it leaves.
//
// Starts Xvfb itself; skips only when no GL window appears at all (in CI that fails instead).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/PreferenceManager.h"
#include "frontend/AdOverlay.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/UiSystem.h"
#include "support/SceneUi.h"
#include "support/Screenshot.h"
#include "support/WindowPlay.h"
#include "support/Windows.h"
#include "support/XSession.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

const std::string kScenes = WF_SOURCE_DIR "/assets/scenes/";
// Not the canvas's shape: the canvas is scaled by 1.25 and letterboxed by 22.5 pixels top and bottom.
constexpr int kScreenWidth = 1200, kScreenHeight = 720;
// Generous for a sanitizer build under a software GL, which draws a few frames a second.
constexpr double kPatience = 90;  // real seconds for any one thing to appear

const test::SceneUi& Consent() {
  static const test::SceneUi ui(kScenes + "Consent.json");
  return ui;
}
const test::SceneUi& Menu() {
  static const test::SceneUi ui(kScenes + "MainMenu.json");
  return ui;
}
const test::SceneUi& Level() {
  static const test::SceneUi ui(kScenes + "Gameplay.json");
  return ui;
}

// Window pixels (top-left origin) of a canvas point, as the window scales the canvas.
Vec2 ToWindow(Vec2 canvas) {
  return UiSystem::CanvasToWindow(canvas, Vec2(kScreenWidth, kScreenHeight));
}

bool Near(const std::array<int, 3>& pixel, const Color& color, int tolerance) {
  const float channels[] = {color.r, color.g, color.b};
  for (int i = 0; i < 3; ++i)
    if (std::abs(pixel[i] - static_cast<int>(std::lround(channels[i] * 255))) > tolerance) return false;
  return true;
}

// Pixels of a canvas rect (shrunk by `inset` canvas pixels) in the screenshot near `color`.
struct Count {
  int matching = 0, total = 0;
  double share() const { return total ? static_cast<double>(matching) / total : 0; }
};
Count CountIn(const test::Screenshot& shot, const Rect& rect, const Color& color, float inset = 3,
              int tolerance = 20) {
  const Vec2 topLeft = ToWindow({rect.x + inset, rect.y + rect.height - inset});
  const Vec2 bottomRight = ToWindow({rect.x + rect.width - inset, rect.y + inset});
  Count count;
  for (int y = static_cast<int>(topLeft.y); y < static_cast<int>(bottomRight.y); ++y)
    for (int x = static_cast<int>(topLeft.x); x < static_cast<int>(bottomRight.x); ++x) {
      if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) continue;
      ++count.total;
      if (Near(shot.At(x, y), color, tolerance)) ++count.matching;
    }
  return count;
}

// The left end of a button, clear of its centred label.
Rect LeftEnd(const Rect& button) {
  return {button.x, button.y, std::min(button.width * 0.25f, 40.0f), button.height};
}

int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

// What the run saw. `failure` says where it could not go on (empty: it reached the level).
struct Played {
  std::string failure;
  std::string log;  // the program's stdout and stderr
  std::map<std::string, test::Screenshot> shots;
  std::vector<test::Screenshot> loading;  // every picture taken while the level loaded
  std::map<std::string, int> store;       // the preference store after the run
  int coinsAfterReward = -1, coinsAfterPurchase = -1;
  int coinsBeforeSecondVideo = -1, coinsAfterSecondVideo = -1;  // back in the menu from the level
  bool noWindow = false;
};

Played Play() {
  Played played;
  const fs::path dir = fs::temp_directory_path() / ("wf_menu_window_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "cache");
  const fs::path prefs = dir / "prefs.db";
  // A first launch: a new store and cache folder, the network reported reachable so the start-up card
  // goes on to the menu.
  test::WindowLaunch launch(
      "--fullscreen --log --prefs " + prefs.string(),
      "WF_REACHABILITY=ReachableViaLocalAreaNetwork WILDFRONT_CACHE_DIR=" + (dir / "cache").string());
  launch.width = kScreenWidth;
  launch.height = kScreenHeight;
  test::WindowPlay play("menu_window", launch);
  auto out = [&] { return play.Log(); };
  auto finish = [&](const std::string& failure) {
    play.Stop();
    played.failure = failure;
    played.log = out();
    if (fs::exists(prefs)) {
      if (auto store = PreferenceStore::Open(prefs.string()))
        for (const char* key : {"UserConsent", "Weapon1", "SelectedWeaponIndex", "Mode"})
          played.store[key] = store->GetInt(key);
    }
    fs::remove_all(dir);
    return played;
  };

  // The balance as the store holds it while the game runs (-1: not readable).
  auto readCoins = [&] {
    auto store = PreferenceStore::Open(prefs.string());
    return store ? store->GetInt("TotalCoins") : -1;
  };

  std::string why;
  if (!play.Start(why)) {
    played.noWindow = true;
    return finish(why);
  }
  const std::string& id = play.id();
  // Raw RGB: quick enough to catch several frames of the loading bar.
  const fs::path shotFile = dir / "shot.rgb";
  // WF_WINDOW_SHOTS=DIR keeps every picture the run takes there as a numbered PNG, to look at them.
  const char* keep = std::getenv("WF_WINDOW_SHOTS");
  int taken = 0;
  auto screenshot = [&] {
    test::Screenshot shot;
    play.OnDisplay("import -window " + id + " -depth 8 rgb:" + shotFile.string());
    shot.LoadRgb(shotFile.string(), kScreenWidth, kScreenHeight);
    if (keep && *keep) {
      char name[32];
      std::snprintf(name, sizeof name, "%03d.png", ++taken);
      test::RunShell("convert -size " + std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) +
                     " -depth 8 rgb:" + shotFile.string() + " " + (fs::path(keep) / name).string());
    }
    return shot;
  };
  // The pointer rests on the left margin, clear of every button, so no hover tint is in a picture.
  const Vec2 rest = ToWindow({30, 270});
  auto pointAt = [&](Vec2 window) {
    play.X("mousemove --window " + id + " " + std::to_string(std::lround(window.x)) + " " +
           std::to_string(std::lround(window.y)));
  };
  auto click = [&](Vec2 canvas) {
    pointAt(ToWindow(canvas));
    play.X("click 1");
    pointAt(rest);
  };
  auto clickOn = [&](const test::SceneUi& ui, const std::string& path) { click(ui.RectOf(path).center()); };
  auto waitForOutput = [&](const std::string& text) {
    return test::WaitUntil([&] { return out().find(text) != std::string::npos; }, kPatience);
  };
  // Takes pictures until one passes `test`; that one is kept under `name`.
  auto waitForShot = [&](const std::string& name,
                         const std::function<bool(const test::Screenshot&)>& passes) {
    return test::WaitUntil(
        [&] {
          test::Screenshot shot = screenshot();
          if (shot.rgba.empty() || !passes(shot)) return false;
          played.shots[name] = std::move(shot);
          return true;
        },
        kPatience);
  };
  // Panels switch with a short entry animation: the clicks wait for it.
  auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(700)); };
  auto shows = [](const Rect& rect, const Color& color) {
    return [rect, color](const test::Screenshot& shot) { return CountIn(shot, rect, color).share() > 0.8; };
  };

  // The consent screen's buttons come up a moment after it loads.
  const std::string kContinue = "Canvas/Consent Panel/Continue Button";
  if (!waitForShot("consent", shows(LeftEnd(Consent().RectOf(kContinue)), Consent().ColorOf(kContinue))))
    return finish("the consent screen's continue button never showed");
  clickOn(Consent(), kContinue);
  if (!waitForOutput("scene 'MainMenu'")) return finish("the main menu never loaded");
  // The menu's ads load a second after it starts; then its picture.
  if (!waitForOutput("RewardedVideoAvailabilityChangedEvent, value = True"))
    return finish("no rewarded video became available in the menu");
  pointAt(rest);
  settle();
  played.shots["menu"] = screenshot();

  // Coins for an ad: the video is watched to its end, then closed with its button.
  clickOn(Menu(), "Menu/Home/Coins For An Ad");
  if (!waitForShot("rewarded", shows(AdOverlay::CardRect(), AdOverlay::kRewardedCard)))
    return finish("the rewarded video's card never showed");
  if (!waitForOutput("RewardedVideoAdEndedEvent")) return finish("the rewarded video never ended");
  click(AdOverlay::CloseButtonRect().center());
  if (!waitForOutput("RewardedVideoAdClosedEvent")) return finish("the rewarded video's card did not close");
  settle();
  // Read now: in the level, kills pay coins too.
  played.coinsAfterReward = readCoins();

  // The shop: to the rifle, its picture, bought, its picture again.
  clickOn(Menu(), "Menu/Home/Shop");
  settle();
  clickOn(Menu(), "Menu/Weapons/Next");
  settle();
  played.shots["shop"] = screenshot();
  clickOn(Menu(), "Menu/Weapons/Buy");
  settle();
  played.shots["bought"] = screenshot();
  played.coinsAfterPurchase = readCoins();
  // Select goes on to the modes; back home, and PLAY to them again.
  clickOn(Menu(), "Menu/Weapons/Select");
  settle();
  clickOn(Menu(), "Menu/Modes/Back");
  settle();
  clickOn(Menu(), "Menu/Home/Play");
  settle();
  clickOn(Menu(), "Menu/Modes/Hard");

  // The interstitial on the way into the level; its close button comes after a few seconds.
  if (!waitForShot("interstitial", shows(AdOverlay::CardRect(), AdOverlay::kInterstitialCard)))
    return finish("no interstitial showed on the way into the level");
  if (!waitForShot("interstitial closable", shows(AdOverlay::CloseButtonRect(), AdOverlay::kCloseButton)))
    return finish("the interstitial's close button never showed");
  click(AdOverlay::CloseButtonRect().center());

  // The loading screen, pictured as fast as pictures come until the level is there.
  const Rect screen = Menu().RectOf("Menu/Loading");
  const Color backdrop = Menu().ColorOf("Menu/Loading");
  const Rect below{screen.x, screen.y, screen.width, 100};  // under the bar, clear of the banner and text
  test::WaitUntil(
      [&] {
        if (out().find("scene 'Gameplay'") != std::string::npos) return true;
        test::Screenshot shot = screenshot();
        if (!shot.rgba.empty() && CountIn(shot, below, backdrop).share() > 0.9)
          played.loading.push_back(std::move(shot));
        return false;
      },
      kPatience);
  if (!waitForOutput("scene 'Gameplay'")) return finish("the Gameplay level never loaded");
  // The level runs: its HUD shows the player's health bar.
  const std::string kHealth = "HUD/Player Health/Fill";
  if (!waitForShot("level", [&](const test::Screenshot& shot) {
        return CountIn(shot, Level().RectOf(kHealth), Level().ColorOf(kHealth)).share() > 0.6;
      }))
    return finish("the level's HUD never showed");
  std::this_thread::sleep_for(std::chrono::seconds(2));
  played.shots["level later"] = screenshot();

  // Back to the menu through the pause panel (Esc, then its MAIN MENU button), past the interstitial
  // when one is ready, and a second video there: the menu loaded again pays each reward once.
  play.X("windowfocus --sync " + id + " key Escape");
  const std::string kPauseMenu = "HUD/Pause Panel/Menu Button";
  if (!waitForShot("paused", shows(LeftEnd(Level().RectOf(kPauseMenu)), Level().ColorOf(kPauseMenu))))
    return finish("Esc did not bring up the pause panel");
  clickOn(Level(), kPauseMenu);
  const auto count = [&](const std::string& text) { return Occurrences(out(), text); };
  test::WaitUntil(
      [&] {
        if (count("scene 'MainMenu'") >= 2) return true;
        const test::Screenshot shot = screenshot();
        if (shot.rgba.empty() ||
            CountIn(shot, LeftEnd(AdOverlay::CloseButtonRect()), AdOverlay::kCloseButton).share() < 0.9)
          return false;
        click(AdOverlay::CloseButtonRect().center());
        return false;
      },
      kPatience);
  if (count("scene 'MainMenu'") < 2) return finish("the pause panel's MAIN MENU never led to the menu");
  const std::string kAdButton = "Menu/Home/Coins For An Ad";
  if (!waitForShot("menu again", shows(LeftEnd(Menu().RectOf(kAdButton)), Menu().ColorOf(kAdButton))))
    return finish("the menu did not show again");
  // Its ads are ready again once its banner has loaded, a second of game time after it starts (the video
  // stays loaded from the first visit).
  if (!test::WaitUntil(
          [&] {
            const std::string log = out();
            const size_t menu = log.rfind("scene 'MainMenu'");
            return menu != std::string::npos && log.find("BannerAdLoadedEvent", menu) != std::string::npos;
          },
          kPatience))
    return finish("the menu's ads did not load again");
  played.coinsBeforeSecondVideo = readCoins();
  clickOn(Menu(), kAdButton);
  if (!waitForShot("rewarded again", shows(AdOverlay::CardRect(), AdOverlay::kRewardedCard)))
    return finish("the second rewarded video's card never showed");
  if (!test::WaitUntil([&] { return count("RewardedVideoAdEndedEvent") >= 2; }, kPatience))
    return finish("the second rewarded video never ended");
  click(AdOverlay::CloseButtonRect().center());
  if (!test::WaitUntil([&] { return count("RewardedVideoAdClosedEvent") >= 2; }, kPatience))
    return finish("the second rewarded video's card did not close");
  settle();
  played.coinsAfterSecondVideo = readCoins();
  return finish("");
}

// The run, once for all the checks below.
Played played_;

// The run's stdout with where it stopped, for failure messages.
std::string Log() {
  return (played_.failure.empty() ? "" : played_.failure + "\n") + played_.log;
}
const test::Screenshot* Shot(const std::string& name) {
  auto it = played_.shots.find(name);
  return it == played_.shots.end() ? nullptr : &it->second;
}

void ClicksTakeTheFirstLaunchThroughEveryScreenIntoTheLevel() {
  EXPECT_EQ(played_.failure, "") << Log();
  // Each scene in turn, from the build list's first.
  size_t at = 0;
  for (const char* line : {"playing scene 'Consent'", "scene 'StartUp' (build index 1)",
                           "scene 'MainMenu' (build index 2)", "scene 'Gameplay' (build index 3)"}) {
    const size_t found = played_.log.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << " (in this order)\n" << Log();
    if (found != std::string::npos) at = found;
  }
  EXPECT_EQ(played_.store["UserConsent"], 1) << "continue gave consent";
  EXPECT_EQ(played_.store["Weapon1"], 1) << "the rifle is owned";
  EXPECT_EQ(played_.store["SelectedWeaponIndex"], 2) << "and carried into the level";
  EXPECT_EQ(played_.store["Mode"], 2) << "Hard";
}

void EachWatchedVideoPaysWhatItsButtonPromisesOnce() {
  // The button's caption is the promise the player reads ("WATCH AN AD: +50 COINS").
  const std::string caption =
      Menu().FieldOf("Menu/Home/Coins For An Ad/Label", "Text", "text").get<std::string>();
  const size_t plus = caption.find('+');
  ASSERT_NE(plus, std::string::npos) << caption;
  const int promised = std::stoi(caption.substr(plus + 1));
  const int price =
      Menu()
          .FieldOf("Menu/Weapons/Weapon Stand/Turntable/Assault Rifle", "WeaponDetails", "price")
          .get<int>();
  EXPECT_EQ(played_.coinsAfterReward, PreferenceManager::kStartingCoins + promised) << Log();
  EXPECT_EQ(played_.coinsAfterPurchase, played_.coinsAfterReward - price);
  // The menu loaded a second time (from the level) still pays one video once.
  EXPECT_EQ(played_.coinsAfterSecondVideo, played_.coinsBeforeSecondVideo + promised) << Log();
  EXPECT_EQ(Occurrences(played_.log, "Reward Ad\n"), 2) << Log();
  EXPECT_EQ(Occurrences(played_.log, "RewardedVideoAdRewardedEvent"), 2) << Log();
}

void TheConsentAndMenuScreenshotsShowTheScenesButtonsWhereTheyAreLaidOut() {
  struct Case {
    const char* shot;
    const test::SceneUi* ui;
    const char* button;
  };
  const Case cases[] = {
      {"consent", &Consent(), "Canvas/Consent Panel/Continue Button"},
      {"consent", &Consent(), "Canvas/Consent Panel/Privacy Button"},
      {"menu", &Menu(), "Menu/Home/Shop"},
      {"menu", &Menu(), "Menu/Home/Sound On"},
      {"menu", &Menu(), "Menu/Home/Quit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.shot) + ": " + c.button);
    const test::Screenshot* shot = Shot(c.shot);
    ASSERT_NE(shot, nullptr) << Log();
    ASSERT_EQ(shot->width, kScreenWidth);
    ASSERT_EQ(shot->height, kScreenHeight);
    const Rect button = c.ui->RectOf(c.button);
    const Color color = c.ui->ColorOf(c.button);
    EXPECT_GT(CountIn(*shot, LeftEnd(button), color).share(), 0.9);
    // Just outside its rect, not the button's colour: it is drawn where it is laid out, at that size.
    const Rect outside{button.x - 14, button.y, 8, button.height};
    EXPECT_LT(CountIn(*shot, outside, color, 0).share(), 0.1);
  }
  // The coin balance is written in its label's rect.
  const test::Screenshot* menu = Shot("menu");
  ASSERT_NE(menu, nullptr);
  EXPECT_GT(
      CountIn(*menu, Menu().RectOf("Menu/Coins/Value"), Menu().ColorOf("Menu/Coins/Value", "Text"), 0, 24)
          .matching,
      40);
}

void TheShopShowsTheRiflesPriceUntilItIsBought() {
  const test::Screenshot* shop = Shot("shop");
  const test::Screenshot* bought = Shot("bought");
  ASSERT_TRUE(shop && bought) << Log();
  const Rect price = Menu().RectOf("Menu/Weapons/Buy/Price");
  const Color gold = Menu().ColorOf("Menu/Weapons/Buy/Price", "Text");
  EXPECT_GT(CountIn(*shop, price, gold, 0, 24).matching, 40) << "the price is written beside BUY";
  EXPECT_EQ(CountIn(*bought, price, gold, 0, 24).matching, 0) << "an owned weapon has no price";
  for (const char* button : {"Menu/Weapons/Previous", "Menu/Weapons/Next", "Menu/Weapons/Back"}) {
    SCOPED_TRACE(button);
    EXPECT_GT(CountIn(*shop, LeftEnd(Menu().RectOf(button)), Menu().ColorOf(button)).share(), 0.9);
  }
}

void TheAdCardsShowTheirColoursAndTheInterstitialsCloseButtonComesLater() {
  struct Case {
    const char* shot;
    Color card;
    bool closable;
  };
  const Case cases[] = {
      {"rewarded", AdOverlay::kRewardedCard, true},  // a video can be skipped at once
      {"interstitial", AdOverlay::kInterstitialCard, false},
      {"interstitial closable", AdOverlay::kInterstitialCard, true},
      {"rewarded again", AdOverlay::kRewardedCard, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shot);
    const test::Screenshot* shot = Shot(c.shot);
    ASSERT_NE(shot, nullptr) << Log();
    EXPECT_GT(CountIn(*shot, AdOverlay::CardRect(), c.card).share(), 0.5);
    EXPECT_EQ(CountIn(*shot, LeftEnd(AdOverlay::CloseButtonRect()), AdOverlay::kCloseButton).share() > 0.9,
              c.closable);
  }
}

void TheLoadingBarFillsAsTheLevelLoads() {
  ASSERT_FALSE(played_.loading.empty()) << "no picture of the loading screen\n" << Log();
  const Rect bar = Menu().RectOf("Menu/Loading/Bar");
  const Color fill = Menu().ColorOf("Menu/Loading/Bar", "Slider", "fillColor");
  const Color rest = Menu().ColorOf("Menu/Loading/Bar", "Slider", "backgroundColor");
  std::vector<double> filled;
  for (const test::Screenshot& shot : played_.loading) {
    const Count gold = CountIn(shot, bar, fill, 2, 24);
    const Count empty = CountIn(shot, bar, rest, 2, 24);
    // The bar is all fill or background: nothing else is drawn over it.
    EXPECT_GT(gold.matching + empty.matching, gold.total * 95 / 100);
    filled.push_back(gold.share());
  }
  EXPECT_TRUE(std::is_sorted(filled.begin(), filled.end())) << testing::PrintToString(filled);
  EXPECT_TRUE(std::any_of(filled.begin(), filled.end(), [](double f) { return f > 0.05 && f < 0.95; }))
      << "no picture caught the bar part-filled: " << testing::PrintToString(filled);
  EXPECT_GT(filled.back(), filled.front()) << "the fill grows: " << testing::PrintToString(filled);
}

void TheLevelIsDrawnOnlyAsItsStartLeavesIt() {
  // The scene holds its pause and end panels shown; the level's start hides them. Neither they nor the
  // loading screen show in the first picture with the HUD up, or two seconds later.
  const std::string hidden[] = {"HUD/Pause Panel/Resume Button", "HUD/Win Panel/Again Button",
                                "HUD/Game Over Panel/Retry Button"};
  for (const char* name : {"level", "level later"}) {
    SCOPED_TRACE(name);
    const test::Screenshot* level = Shot(name);
    ASSERT_NE(level, nullptr) << Log();
    const std::string health = "HUD/Player Health/Fill";
    EXPECT_GT(CountIn(*level, Level().RectOf(health), Level().ColorOf(health)).share(), 0.6);
    for (const std::string& button : hidden)
      EXPECT_LT(CountIn(*level, LeftEnd(Level().RectOf(button)), Level().ColorOf(button)).share(), 0.2)
          << button;
    EXPECT_LT(CountIn(*level, Menu().RectOf("Menu/Loading"), Menu().ColorOf("Menu/Loading")).share(), 0.2);
  }
}

// One run of the program (ctest runs each test in a process of its own, so one test holds them all),
// looked at in turn.
TEST(MenuWindow, AFirstLaunchPlayedWithRealClicksGoesFromConsentToTheLevelAsTheScenesDrawIt) {
  played_ = Play();
  if (played_.noWindow) WF_SKIP_WITHOUT_WINDOW(played_.failure);
  const std::pair<const char*, void (*)()> checks[] = {
      {"ClicksTakeTheFirstLaunchThroughEveryScreenIntoTheLevel",
       &ClicksTakeTheFirstLaunchThroughEveryScreenIntoTheLevel},
      {"EachWatchedVideoPaysWhatItsButtonPromisesOnce", &EachWatchedVideoPaysWhatItsButtonPromisesOnce},
      {"TheConsentAndMenuScreenshotsShowTheScenesButtonsWhereTheyAreLaidOut",
       &TheConsentAndMenuScreenshotsShowTheScenesButtonsWhereTheyAreLaidOut},
      {"TheShopShowsTheRiflesPriceUntilItIsBought", &TheShopShowsTheRiflesPriceUntilItIsBought},
      {"TheAdCardsShowTheirColoursAndTheInterstitialsCloseButtonComesLater",
       &TheAdCardsShowTheirColoursAndTheInterstitialsCloseButtonComesLater},
      {"TheLoadingBarFillsAsTheLevelLoads", &TheLoadingBarFillsAsTheLevelLoads},
      {"TheLevelIsDrawnOnlyAsItsStartLeavesIt", &TheLevelIsDrawnOnlyAsItsStartLeavesIt},
  };
  for (const auto& [name, check] : checks) {
    SCOPED_TRACE(name);
    check();
  }
}

}  // namespace
}  // namespace wf
