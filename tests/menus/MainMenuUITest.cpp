// MainMenuUI over the fixture menu (tests/fixtures/menus): real frames, the scene's own buttons, and
// rewarded videos really watched through the ad SDK stand-in.
#include "menus/MainMenuUI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menus/MenuTestWorld.h"
#include "menus/WeaponSelectionUIBehaviour.h"
#include "platform/ads/AdSdk.h"
#include "platform/anim/Animator.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"

namespace wf {
namespace {

using test::MenuWorld;

// Boot (AddsMain), then the menu with its videos loaded.
struct MenuRun : MenuWorld {
  // Boot gets one frame before Menu loads, so its start code has run by then. The half second
  // leaves time for a rewarded video to become available, which the reward test asserts straight
  // after construction.
  MenuRun() {
    Load("Boot");
    Frames(1);
    Load("Menu");
    Seconds(0.5f);
  }
  // Joins the names of the visible panels with spaces; substr(7) drops the "Canvas/" prefix. Two
  // open panels would read "Home Weapons", so comparing with a single name also proves that the
  // other two are hidden.
  std::string ShownPanels() {
    std::string names;
    for (const char* panel : {"Canvas/Home", "Canvas/Modes", "Canvas/Weapons"})
      if (Shown(panel)) names += (names.empty() ? "" : " ") + std::string(panel).substr(7);
    return names;
  }
  // Reads the state that layer 0 is in now, not the last one requested. It has to be read soon
  // after a press, since the entry states give way to Idle within half a second.
  std::string EntryState() { return At("Canvas").GetComponent<Animator>()->GetCurrentStateName(0); }
};

TEST(MainMenuUI, AFreshInstallOpensOnHomeWithTheStartingCoinsShown) {
  MenuRun run;
  EXPECT_EQ(run.ShownPanels(), "Home");
  EXPECT_EQ(run.menu().currentUIPanelInfo, PanelInfo::Home);
  EXPECT_EQ(run.VisibleModels(), "");
  EXPECT_EQ(run.Pref("TotalCoins"), 1000);
  EXPECT_EQ(run.CoinsLabel(), "1000") << "whichever of the menu and the preference component started first";
  EXPECT_EQ(MainMenuUI::Instance.Get(), &run.menu());
}

struct PanelCase {
  std::string name;
  std::vector<std::string> presses;  // buttons pressed in order, one frame apart
  std::string panel;                 // the one panel shown afterwards
  PanelInfo info;
  std::string models;  // weapon models visible afterwards
  std::string entry;   // the animation state just entered
};

class PanelSwitches : public testing::TestWithParam<PanelCase> {};

TEST_P(PanelSwitches, ShowOnePanelAndOnlyTheShopShowsAWeapon) {
  const PanelCase& c = GetParam();
  MenuRun run;
  // A frame runs after the last press too, so the checks below see the menu after it has stepped
  // once with the final panel.
  for (const std::string& button : c.presses) {
    run.Press(button);
    run.Frames(1);
  }
  EXPECT_EQ(run.ShownPanels(), c.panel);
  EXPECT_EQ(run.menu().currentUIPanelInfo, c.info);
  // An empty string means no weapon model is visible. The rows that leave the shop thus prove that
  // the pistol is hidden again, not merely that it was shown.
  EXPECT_EQ(run.VisibleModels(), c.models);
  EXPECT_EQ(run.EntryState(), c.entry);
}

// The expectations describe the end of each path. Rows ending on Home expect the entry state of
// the panel just left, because going home brings in no state of its own here. ShopTwice checks
// that a reopened shop shows the pistol and its entry state again. The lambda turns the row's name
// into the test name, so names must be unique and free of spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(MainMenuUI, PanelSwitches,
                         testing::Values(PanelCase{"ShopOpens",
                                                   {"Canvas/Home/Shop"},
                                                   "Weapons",
                                                   PanelInfo::WeaponSelection,
                                                   "Pistol",
                                                   "WeaponSelectionIn"},
                                         PanelCase{"PlayOpensTheModes",
                                                   {"Canvas/Home/Play"},
                                                   "Modes",
                                                   PanelInfo::ModeSelection,
                                                   "",
                                                   "ModeSelectionIn"},
                                         PanelCase{"ShopThenBackHome",
                                                   {"Canvas/Home/Shop", "Canvas/Weapons/Back"},
                                                   "Home",
                                                   PanelInfo::Home,
                                                   "",
                                                   "WeaponSelectionIn"},
                                         PanelCase{"ShopThenSelectOpensTheModes",
                                                   {"Canvas/Home/Shop", "Canvas/Weapons/Next",
                                                    "Canvas/Weapons/Previous", "Canvas/Weapons/Select"},
                                                   "Modes",
                                                   PanelInfo::ModeSelection,
                                                   "",
                                                   "ModeSelectionIn"},
                                         PanelCase{"ModesThenBackHome",
                                                   {"Canvas/Home/Play", "Canvas/Modes/Back"},
                                                   "Home",
                                                   PanelInfo::Home,
                                                   "",
                                                   "ModeSelectionIn"},
                                         PanelCase{
                                             "ShopTwice",
                                             {"Canvas/Home/Shop", "Canvas/Weapons/Back", "Canvas/Home/Shop"},
                                             "Weapons",
                                             PanelInfo::WeaponSelection,
                                             "Pistol",
                                             "WeaponSelectionIn"}),
                         [](const testing::TestParamInfo<PanelCase>& info) { return info.param.name; });

TEST(MainMenuUI, TheEntryAnimationEndsInIdle) {
  MenuRun run;
  run.Press("Canvas/Home/Play");
  run.Frames(1);
  ASSERT_EQ(run.EntryState(), "ModeSelectionIn");
  // Half a second outlasts the entry animation, while the single frame above does not; both checks
  // together show that the state is entered first and then left.
  run.Seconds(0.5f);
  EXPECT_EQ(run.EntryState(), "Idle");
}

TEST(MainMenuUI, EachModeButtonStoresItsModeAndTheLastChoiceHolds) {
  MenuRun run;
  run.Press("Canvas/Home/Play");
  run.Frames(1);
  // Each press changes the stored value, so none can pass on what the previous one left behind.
  // The modes fall 2, 1, 0 and then rise to 2, which shows that a later choice overwrites in both
  // directions.
  const std::pair<const char*, int> buttons[] = {{"Hard", 2}, {"Medium", 1}, {"Easy", 0}, {"Hard", 2}};
  for (const auto& [button, mode] : buttons) {
    run.Press(std::string("Canvas/Modes/") + button);
    run.Frames(1);
    EXPECT_EQ(run.Pref("Mode"), mode) << button;
    EXPECT_EQ(run.ShownPanels(), "Modes") << "choosing a mode changes no panel by itself";
  }
}

TEST(MainMenuUI, AWatchedVideoRaisesTheLabelInTheFrameOfTheReward) {
  MenuRun run;
  AdSdk& sdk = run.world.GetSystem<AdSdk>();
  ASSERT_TRUE(sdk.IsRewardedVideoAvailable());
  std::string labelAtReward;
  // The listener samples the label while the reward line is being logged, before a later frame
  // could refresh it. If that line never appears the string stays empty, and the comparison with
  // "1075" (1000 + 75) fails as well.
  run.world.log().AddListener([&](const LogSink::Line& line) {
    if (line.text.find("I got RewardedVideoAdRewardedEvent") != std::string::npos)
      labelAtReward = run.CoinsLabel();
  });
  run.Press("Canvas/Home/Coins For An Ad");
  EXPECT_TRUE(run.world.log().Contains("Reward Ad"));
  ASSERT_NE(sdk.adOnScreen(), nullptr);
  EXPECT_EQ(run.Pref("TotalCoins"), 1000) << "nothing is paid before the video ends";
  // Long enough for the video to finish and close, as the next check confirms.
  run.Seconds(2.2f);
  EXPECT_EQ(sdk.adOnScreen(), nullptr);
  EXPECT_EQ(labelAtReward, "1075");
  EXPECT_EQ(run.Pref("TotalCoins"), 1075);
  EXPECT_EQ(run.CoinsLabel(), "1075");
}

TEST(MainMenuUI, ARewardAdWithNoAdManagerLogsAndChangesNothing) {
  MenuRun run;
  run.world.DestroyImmediate(run.At("Ad Network"));
  // Remembers where the log stands, so that lines from loading the scenes don't shift the indices
  // checked below.
  const size_t from = run.world.log().lines().size();
  run.Press("Canvas/Home/Coins For An Ad");
  run.Frames(2);
  std::vector<std::string> lines;
  for (size_t i = from; i < run.world.log().lines().size(); ++i)
    lines.push_back(run.world.log().lines()[i].text);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Reward Ad");
  EXPECT_EQ(lines[1], "Ads Error ") << "the facade's own line; nothing escapes it to the menu";
  // Zero is expected although the facade's line was just found: that one ends in a space, so this
  // count concerns the exact text without it.
  EXPECT_EQ(run.world.log().Count("Ads Error"), 0);
  EXPECT_EQ(run.Pref("TotalCoins"), 1000);
  EXPECT_EQ(run.CoinsLabel(), "1000");
}

TEST(MainMenuUI, AMenuLoadedAgainTakesOverAndARewardBetweenIsLost) {
  MenuRun run;
  MainMenuUI* first = &run.menu();
  ASSERT_EQ(MainMenuUI::Instance.Get(), first);

  run.Load("Level");
  run.Frames(1);
  // Loading Level has destroyed the first menu, so the pointer in first must not be used from here
  // on.
  EXPECT_EQ(MainMenuUI::Instance.Get(), nullptr);
  AdCashReceiver* receiver = AdCashReceiver::Instance();
  EXPECT_EQ(receiver, nullptr) << "a reward now has nowhere to go";

  run.Load("Menu");
  run.Frames(1);
  ASSERT_NE(MainMenuUI::Instance.Get(), nullptr);
  // Compares addresses as AdCashReceiver pointers, proving that rewards reach the new menu object
  // itself.
  EXPECT_EQ(AdCashReceiver::Instance(), static_cast<AdCashReceiver*>(MainMenuUI::Instance.Get()));
  // Pays directly, without a video. The total of 1025 shows that the 1000 coins outlived both
  // scene changes, and with no frame in between the label must be updated within this call.
  MainMenuUI::Instance->AdCash(25);
  EXPECT_EQ(run.Pref("TotalCoins"), 1025);
  EXPECT_EQ(run.CoinsLabel(), "1025");
}

}  // namespace
}  // namespace wf
