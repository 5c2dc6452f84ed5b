// The bundled scenes played through their own buttons: scenario press steps on the real menus, as a
// player's clicks would work them, with the click sound and every listener the scene binds.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/sim/ScenarioRunner.h"
#include "support/RunProgram.h"
#include "support/ScenarioOutput.h"

namespace wf {
namespace {

test::ScenarioOutput RunInline(const std::string& text) {
  ScenarioRunner runner;
  test::ScenarioOutput run;
  if (!runner.LoadText(text, "inline.json", WF_SOURCE_DIR "/tests/fixtures/sim")) {
    run.err = runner.diagnostics().ToString();
    return run;
  }
  std::ostringstream out, err;
  run.code = runner.Run(out, err);
  run.Parse(out.str(), err.str());
  return run;
}

TEST(MenuPaths, PressingTheShopButtonPlaysTheClickAndOpensTheShop) {
  const test::ScenarioOutput run = RunInline(R"({"scene": "MainMenu", "until": 0.6, "steps": [
    {"at": 0.5, "press": "Shop"},
    {"at": 0.5, "read": ["Game Manager:AudioSource.oneShotCount", "MainMenuUI.currentUIPanelInfo"]},
    {"at": 0.6, "read": ["Menu/Home:Transform.object.activeInHierarchy",
                         "Menu/Weapons:Transform.object.activeInHierarchy", "prefs.SelectedWeaponIndex"]}
  ]})");
  ASSERT_EQ(run.code, kScenarioPassed) << run.Dump();
  EXPECT_EQ(run.ReadAt(0.5, "Game Manager:AudioSource.oneShotCount"), 1) << "the click sound";
  EXPECT_EQ(run.ReadAt(0.5, "MainMenuUI.currentUIPanelInfo"), "WeaponSelection");
  EXPECT_EQ(run.ReadAt(0.6, "Menu/Home:Transform.object.activeInHierarchy"), false);
  EXPECT_EQ(run.ReadAt(0.6, "Menu/Weapons:Transform.object.activeInHierarchy"), true);
  EXPECT_EQ(run.ReadAt(0.6, "prefs.SelectedWeaponIndex"), 1) << "the shop started and showed weapon 0";
}

// `wildfront sim` on a first launch with no scene named, so it starts where `wildfront` does: every hop
// from the consent panel to the level is a press of a real button, and each has expectations that
// fail the run (exit 1) or stop it (a refused press, exit 2) when it breaks.
TEST(MenuPaths, AFirstLaunchPlayedThroughTheMenusCarriesTheShotgunBoughtWithAdCoinsIntoAHardWave) {
  const test::ProgramResult r =
      test::RunProgram("sim " WF_SOURCE_DIR "/tests/fixtures/sim/launch_to_hard_wave.json");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find(R"({"t":22,"path":"PlayerWeapons.CurrentWeaponItem.object.name","value":"Shotgun"})"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(R"("failed":0,"frames":)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(R"("scene":"Consent")"), std::string::npos) << "the run began at build index 0\n"
                                                                   << r.out;
}

// A later launch: the stored consent skips the panel to build index 1 at once, without telling the SDK
// again, and a rewarded video pays the same RewardCash as on the first.
TEST(MenuPaths, ALaterLaunchSkipsTheConsentPanelWithoutTheConsentCall) {
  const test::ScenarioOutput run = RunInline(R"({"until": 0.1, "prefs": {"UserConsent": 1}, "steps": [
    {"at": 0.05, "read": ["scene", "ads.calls", "prefs.UserConsent", "AddsMain.RewardCash"]}
  ]})");
  ASSERT_EQ(run.code, kScenarioPassed) << run.Dump();
  EXPECT_EQ(run.ReadAt(0.05, "scene"), Json({{"name", "StartUp"}, {"buildIndex", 1}}));
  EXPECT_EQ(run.ReadAt(0.05, "ads.calls"), Json::array()) << "no second consent call";
  EXPECT_EQ(run.ReadAt(0.05, "prefs.UserConsent"), 1);
  EXPECT_EQ(run.ReadAt(0.05, "AddsMain.RewardCash"), 50)
      << "the AddsMain kept from the consent scene pays what the menu's own would";
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
    ++count;
  return count;
}

// The ads on the same first launch, on the real clock so steps run while an ad is up and while the
// level is paused: an interstitial into the level and one out of it through the pause panel, then a
// rewarded video watched to its end in the menu, loaded for the second time, that pays once.
TEST(MenuPaths, InterstitialsCoverBothSceneChangesAndAWatchedVideoPaysItsCoinsOnce) {
  const test::ProgramResult r =
      test::RunProgram("sim " WF_SOURCE_DIR "/tests/fixtures/sim/ads_round_trip.json --log");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find(R"("failed":0,"frames":)"), std::string::npos) << r.out;
  EXPECT_EQ(Occurrences(r.out, "I got InterstitialAdOpenedEvent"), 2u) << r.out;
  EXPECT_EQ(Occurrences(r.out, R"("log":"Reward Ad")"), 1u) << r.out;
  EXPECT_EQ(Occurrences(r.out, "I got RewardedVideoAdRewardedEvent, amount = 1 name = Coins"), 1u) << r.out;
}

}  // namespace
}  // namespace wf
