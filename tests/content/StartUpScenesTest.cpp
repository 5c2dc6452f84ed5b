// The bundled start of the game, made as a plain `wildfront` makes it (the build list's first scene)
// and run for real frames: the consent screen of the first launch, the start-up scene's network check
// and its notice, and the way on to the main menu.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/GameManager.h"
#include "platform/app/ApplicationSystem.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"
#include "platform/sim/RunSetup.h"
#include "platform/ui/Button.h"
#include "support/BundledRun.h"

namespace wf {
namespace {

struct Launch : test::BundledRun {
  // `setup.scene` is left alone, which is what makes the run begin at the first scene of the build
  // list. The hook borrows the constructor's arguments by reference, so it may only run inside
  // `Start`.
  explicit Launch(NetworkReachability network, int storedConsent = 0) {
    RunSetup setup;
    setup.beforeScene = [&](World& w) {
      ApplicationSystem& app = w.GetSystem<ApplicationSystem>();
      app.SetReachabilityOverride(network);
      // Stands in for the system's browser: it keeps the last argument, the address, and reports
      // success, so nothing is opened. It holds `this` for as long as the application system keeps
      // it, so a Launch must stay where it was made.
      app.SetUrlLauncher([this](const std::vector<std::string>& argv, std::string&) {
        opened.push_back(argv.back());
        return true;
      });
      // With 0 the key is not written at all, which is the state of a first launch.
      if (storedConsent) w.GetSystem<Preferences>().SetInt("UserConsent", storedConsent);
    };
    Start(setup);
  }
  ApplicationSystem& app() { return world->GetSystem<ApplicationSystem>(); }

  std::vector<std::string> opened;
};

TEST(StartUpScenes, AFirstLaunchAcceptsTheConsentAndReachesTheMainMenu) {
  Launch run(NetworkReachability::ReachableViaLocalAreaNetwork);
  ASSERT_TRUE(run.world);
  EXPECT_EQ(run.world->activeScene().buildIndex(), 0);
  EXPECT_EQ(run.Scene(), "Consent");
  // Looking at 0.1 s and again at about 0.4 s brackets the moment the button appears, without
  // fixing the exact delay.
  run.Seconds(0.1f);
  ASSERT_TRUE(run.Part("Consent Panel")->activeInHierarchy());
  EXPECT_FALSE(run.Part("Consent Panel/Continue Button")->activeSelf()) << "revealed a moment later";
  run.Seconds(0.3f);
  ASSERT_TRUE(run.Part("Consent Panel/Continue Button")->activeInHierarchy());

  ASSERT_TRUE(run.Press("Consent Panel/Privacy Button"));
  ASSERT_EQ(run.opened.size(), 1u);
  // A search from the end that may only match at position 0 is a test for a prefix.
  EXPECT_EQ(run.opened[0].rfind("https://", 0), 0u) << run.opened[0];
  EXPECT_EQ(run.Scene(), "Consent");

  ASSERT_TRUE(run.Press("Consent Panel/Continue Button"));
  // The same value the later tests store in advance to skip this screen.
  EXPECT_EQ(PlayerPrefs::GetInt("UserConsent"), 1);
  ASSERT_TRUE(run.RunUntil("StartUp", 0.2f));
  EXPECT_EQ(run.world->activeScene().buildIndex(), 1);
  EXPECT_FALSE(run.Part("No Network Notice")->activeSelf());
  EXPECT_EQ(run.app().sleepTimeout(), SleepTimeout::NeverSleep);

  // Two seconds of the card, then the menu's load.
  run.Seconds(1.9f);
  // Just short of the two seconds the scene must still be there, so a card cut short fails here.
  EXPECT_EQ(run.Scene(), "StartUp");
  ASSERT_TRUE(run.RunUntil("MainMenu", 1.0f));
  EXPECT_EQ(run.world->activeScene().buildIndex(), 2);
  run.Seconds(0.1f);
  ASSERT_NE(GameManager::Instance(), nullptr);
  EXPECT_EQ(PlayerPrefs::GetInt("Volume"), 1) << "the menu's game manager turned the sound on";
}

TEST(StartUpScenes, ALaterLaunchSkipsTheConsentScreen) {
  Launch run(NetworkReachability::ReachableViaCarrierDataNetwork, 1);
  ASSERT_TRUE(run.world);
  ASSERT_TRUE(run.RunUntil("StartUp", 0.1f));
  // Leaves room for the two-second card and the load after it.
  EXPECT_TRUE(run.RunUntil("MainMenu", 2.5f));
}

TEST(StartUpScenes, WithoutANetworkTheNoticeStaysAndItsButtonQuits) {
  Launch run(NetworkReachability::NotReachable, 1);
  ASSERT_TRUE(run.world);
  ASSERT_TRUE(run.RunUntil("StartUp", 0.1f));
  // Long enough to pass both the two seconds after which a connected launch moves on and the 4 s
  // of the start-up line.
  run.Seconds(5);
  EXPECT_EQ(run.Scene(), "StartUp");
  ASSERT_TRUE(run.Part("No Network Notice")->activeInHierarchy());
  EXPECT_FALSE(run.Part("Checking")->activeSelf()) << "the start-up line goes after 4 s";
  // Checked before the press, so that the request afterwards can only come from the button.
  EXPECT_FALSE(run.app().quitRequested());
  ASSERT_TRUE(run.Press("No Network Notice/Quit Button"));
  EXPECT_TRUE(run.app().quitRequested());
}

}  // namespace
}  // namespace wf
