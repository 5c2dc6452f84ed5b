// The "Big" promotional panel of the bundled MainMenu and Gameplay scenes, made as the game makes them
// and run for real frames: hidden at start, shown by the scenes' own buttons when no interstitial is
// ready (without asking the ad SDK for a load), and closed again by the mouse or the keyboard.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ads/AddsCalling.h"
#include "menus/KeyboardNavigation.h"
#include "menus/MainMenuUI.h"
#include "platform/ads/AdSdk.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/prefs/Preferences.h"
#include "platform/sim/RunSetup.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"
#include "support/BundledRun.h"

namespace wf {
namespace {

constexpr float kDt = 0.05f;

struct SceneRun : test::BundledRun {
  // `fill`: the ad SDK's chance that a load finds an ad; 0 keeps every interstitial from being ready.
  SceneRun(const std::string& scene, float fill) : BundledRun("Canvas", kDt) {
    RunSetup setup;
    setup.scene = scene;
    setup.beforeScene = [fill](World& w) {
      AdSdkSettings settings = w.GetSystem<AdSdk>().settings();
      settings.fill = fill;
      w.GetSystem<AdSdk>().SetSettingsOverride(settings);
    };
    Start(setup);
  }
  // What showAds turns on, and what the player sees of it.
  bool PanelUp() { return Shown("Big/Full") && Shown("Big/Full/Card/Content"); }
  bool PanelPartShown() { return At("Big/Full").activeSelf() || At("Big/Full/Card/Content").activeSelf(); }
  // A click where the button is drawn: whatever is drawn over it takes the click instead.
  bool ClickOn(const std::string& path) {
    const Rect r = world->GetSystem<UiSystem>().WorldRect(At(path));
    Button* clicked = world->GetSystem<UiSystem>().Click(r.center());
    world->Step(kDt);
    return clicked == At(path).GetComponent<Button>();
  }
  void Key(wf::Key key) { test::TapKey(*world, key, kDt); }
  AdSdk& sdk() { return world->GetSystem<AdSdk>(); }
};

TEST(PromotionPanel, IsHiddenThroughTheFirstSecondsOfEachScene) {
  for (const char* scene : {"MainMenu", "Gameplay"}) {
    SCOPED_TRACE(scene);
    SceneRun run(scene, 1);
    ASSERT_TRUE(run.world);
    for (int i = 0; i < 60; ++i) {
      EXPECT_TRUE(run.At("Big").activeSelf()) << "showAds looks for an active Big";
      ASSERT_FALSE(run.PanelPartShown()) << "frame " << i;
      run.world->Step(kDt);
    }
  }
}

// The scenes' own ways to an ad with none ready: each shows the promotion instead, and the SDK is not
// asked to load there (loads follow the SDK's start and its interstitial events).
bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The card sits on the 960 x 540 canvas and leaves the buttons of the level's end panels and both
// loading bars in sight: the panel comes up while they are shown. (The pause panel is closed before
// any of its buttons leave the level.)
TEST(PromotionPanel, ItsCardStaysOnTheCanvasClearOfTheEndPanelsButtonsAndTheLoadingBar) {
  struct Case {
    const char* scene;
    const char* loadingBar;
    const char* panels[2];  // whose buttons stay clear
  };
  const Case cases[] = {
      {"MainMenu", "Menu/Loading/Bar", {}},
      {"Gameplay", "HUD/Loading Screen/Bar", {"HUD/Game Over Panel", "HUD/Win Panel"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    SceneRun run(c.scene, 1);
    ASSERT_TRUE(run.world);
    run.world->Step(kDt);
    UiSystem& ui = run.world->GetSystem<UiSystem>();
    const Rect card = ui.WorldRect(run.At("Big/Full/Card"));
    EXPECT_GE(card.x, 0);
    EXPECT_GE(card.y, 0);
    EXPECT_LE(card.x + card.width, 960);
    EXPECT_LE(card.y + card.height, 540);
    EXPECT_GE(card.width, 480) << "room for its lines at a readable size";
    EXPECT_FALSE(Overlap(card, ui.WorldRect(run.At(c.loadingBar))));
    int buttons = 0;
    for (const char* panel : c.panels) {
      if (!panel) continue;
      for (Button* button : run.world->FindObjectsOfType<Button>(true)) {
        if (button->object().Path().rfind(std::string(panel) + "/", 0) != 0) continue;
        ++buttons;
        EXPECT_FALSE(Overlap(card, ui.WorldRect(*button))) << button->object().Path();
      }
    }
    if (c.panels[0]) {
      EXPECT_GE(buttons, 4) << "two on each end panel";
    }
  }
}

TEST(PromotionPanel, TheScenesButtonsShowItWhenNoInterstitialIsReadyAndAskForNoLoad) {
  struct Case {
    const char* name;
    const char* scene;
    const char* buttons[2];
  };
  const Case cases[] = {
      {"menu, Hard chosen", "MainMenu", {"Menu/Home/Play", "Menu/Modes/Hard"}},
      {"menu, coins for an ad", "MainMenu", {"Menu/Home/Coins For An Ad", nullptr}},
      {"level, main menu from the pause", "Gameplay", {nullptr, "HUD/Pause Panel/Menu Button"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneRun run(c.scene, 0);
    ASSERT_TRUE(run.world);
    run.Seconds(1.5f);  // the menu's loads have failed by now
    const int coins = run.world->GetSystem<Preferences>().GetInt("TotalCoins");
    if (std::string(c.scene) == "Gameplay") run.Key(Key::Escape);
    ASSERT_FALSE(run.sdk().IsInterstitialReady());
    run.sdk().ClearCalls();
    for (const char* button : c.buttons) {
      if (!button) continue;
      ASSERT_TRUE(run.ClickOn(button)) << button;
    }
    EXPECT_TRUE(run.PanelUp());
    EXPECT_GE(run.sdk().CallCount(AdOperation::IsInterstitialReady), 1) << "an interstitial was asked for";
    EXPECT_EQ(run.sdk().CallCount(AdOperation::LoadInterstitial), 0);
    EXPECT_EQ(run.sdk().adOnScreen(), nullptr);
    EXPECT_EQ(run.world->GetSystem<Preferences>().GetInt("TotalCoins"), coins) << "no coins without a video";
  }
}

TEST(PromotionPanel, ItsCloseButtonHidesItByMouseAndByKeyboard) {
  struct Case {
    const char* name;
    const char* scene;
    enum { Mouse, Enter, Escape } way;
  };
  const Case cases[] = {
      {"menu, mouse", "MainMenu", Case::Mouse},  {"menu, Enter", "MainMenu", Case::Enter},
      {"menu, Esc", "MainMenu", Case::Escape},   {"level, mouse", "Gameplay", Case::Mouse},
      {"level, Enter", "Gameplay", Case::Enter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneRun run(c.scene, 0);
    ASSERT_TRUE(run.world);
    run.Seconds(0.5f);
    AddsCalling::showAds();
    run.world->Step(kDt);
    ASSERT_TRUE(run.PanelUp());
    // While it is up the panel takes the clicks and keys meant for what lies under it.
    if (std::string(c.scene) == "MainMenu") {
      EXPECT_FALSE(run.ClickOn("Menu/Home/Play")) << "the panel covers the menu";
      EXPECT_EQ(run.world->FindObjectOfType<KeyboardNavigation>()->focused(),
                run.At("Big/Full/Card/Close").GetComponent<Button>());
    }
    switch (c.way) {
      case Case::Mouse:
        EXPECT_TRUE(run.ClickOn("Big/Full/Card/Close"));
        break;
      case Case::Enter:
        run.Key(Key::Return);
        break;
      case Case::Escape:
        run.Key(Key::Escape);
        break;
    }
    EXPECT_FALSE(run.Shown("Big/Full"));
    if (std::string(c.scene) == "MainMenu") {
      EXPECT_TRUE(run.Shown("Menu/Home")) << "the key closed the panel and pressed nothing under it";
      EXPECT_FALSE(run.Shown("Menu/Modes"));
    } else {
      EXPECT_EQ(run.world->time().timeScale, 1.0f) << "closing did not pause the level";
    }
    // A later request shows it again.
    AddsCalling::showAds();
    run.world->Step(kDt);
    EXPECT_TRUE(run.PanelUp());
  }
}

}  // namespace
}  // namespace wf
