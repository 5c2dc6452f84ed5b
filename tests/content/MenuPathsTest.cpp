// The bundled scenes played through their own buttons: scenario press steps on the real menus, as a
// player's clicks would work them, with the click sound and every listener the scene binds.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/sim/ScenarioRunner.h"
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

}  // namespace
}  // namespace wf
