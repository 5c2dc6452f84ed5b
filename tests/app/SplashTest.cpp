// The start-up scene over the fixture StartUp (Splash with its notice and quit button, a card with a
// `load` component): the network check, the 2 s wait, the menu load, quitting from the background.
#include "app/Splash.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/AppTestKit.h"
#include "platform/app/ApplicationSystem.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

namespace wf {
namespace {

struct StartUp : test::AppLaunch {
  explicit StartUp(NetworkReachability network) {
    SetNetwork(network);
    Load("StartUp");
  }
  void SetNetwork(NetworkReachability network) { app().SetReachabilityOverride(network); }
  ApplicationSystem& app() { return world.GetSystem<ApplicationSystem>(); }
  bool AlertShown() { return Part("Alert").activeSelf(); }
  bool Loading() { return world.scenes().loading(); }
  // Frames until the menu load starts (or `limit` frames); returns how many ran.
  int FramesUntilTheLoadStarts(int limit) {
    int frames = 0;
    while (!Loading() && Scene() == "StartUp" && frames < limit) {
      Frames(1);
      ++frames;
    }
    return frames;
  }
};

TEST(Splash, AReachableNetworkLoadsTheMenuTwoSecondsAfterStart) {
  struct Case {
    const char* name;
    NetworkReachability network;
  };
  const Case cases[] = {{"local network", NetworkReachability::ReachableViaLocalAreaNetwork},
                        {"mobile data", NetworkReachability::ReachableViaCarrierDataNetwork}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartUp run(c.network);
    run.Frames(1);
    EXPECT_FALSE(run.AlertShown());
    EXPECT_EQ(run.app().sleepTimeout(), SleepTimeout::NeverSleep);
    const double started = run.world.time().time;  // the component started in that frame
    EXPECT_EQ(run.FramesUntilTheLoadStarts(100), 40);
    EXPECT_NEAR(run.world.time().time - started, 2.0, 1e-4);
    run.Frames(10);
    EXPECT_EQ(run.Scene(), "MainMenu");
  }
}

TEST(Splash, TheNoticeStaysUntilTheNetworkComesAndTheLoadStartsTwoSecondsLater) {
  StartUp run(NetworkReachability::NotReachable);
  run.Frames(1);
  EXPECT_TRUE(run.AlertShown());
  run.Frames(99);  // 5 s without a network
  EXPECT_TRUE(run.AlertShown());
  EXPECT_FALSE(run.Loading());
  EXPECT_EQ(run.Scene(), "StartUp");

  run.SetNetwork(NetworkReachability::ReachableViaLocalAreaNetwork);
  run.Frames(1);
  EXPECT_FALSE(run.AlertShown()) << "hidden on the first frame with a network";
  const double back = run.world.time().time;
  run.FramesUntilTheLoadStarts(100);
  EXPECT_NEAR(run.world.time().time - back, 2.0, 1e-4);
  run.Frames(10);
  EXPECT_EQ(run.Scene(), "MainMenu");
}

TEST(Splash, ANetworkThatDropsDuringTheWaitShowsTheNoticeButTheLoadGoesOn) {
  StartUp run(NetworkReachability::ReachableViaLocalAreaNetwork);
  run.Frames(10);
  run.SetNetwork(NetworkReachability::NotReachable);
  run.Frames(1);
  EXPECT_TRUE(run.AlertShown());
  run.Frames(40);
  EXPECT_EQ(run.Scene(), "MainMenu");
}

TEST(Splash, GoingToTheBackgroundQuitsAndComingBackDoesNot) {
  StartUp run(NetworkReachability::ReachableViaLocalAreaNetwork);
  run.Frames(10);  // inside the 2 s wait
  run.app().SetPaused(true);
  EXPECT_TRUE(run.app().quitRequested());

  // Without the pause, neither the wait, the load nor a return from the background quits.
  StartUp calm(NetworkReachability::ReachableViaLocalAreaNetwork);
  calm.Frames(60);
  EXPECT_EQ(calm.Scene(), "MainMenu");
  EXPECT_FALSE(calm.app().quitRequested());
}

TEST(Splash, TheNoticesButtonQuits) {
  StartUp run(NetworkReachability::NotReachable);
  run.Frames(2);
  EXPECT_FALSE(run.app().quitRequested());
  ASSERT_TRUE(run.Press("Alert/Quit"));
  EXPECT_TRUE(run.app().quitRequested());
}

TEST(Splash, AMissingMenuSceneIsLogged) {
  StartUp run(NetworkReachability::ReachableViaLocalAreaNetwork);
  run.world.scenes().SetBuildList({"scenes/StartUp.json"});
  run.Frames(45);
  EXPECT_EQ(run.Scene(), "StartUp");
  EXPECT_EQ(run.world.log().Count("Splash: the build list has no scene named MainMenu"), 1);
}

TEST(Load, HidesItsObjectFourGameSecondsAfterItStarts) {
  StartUp run(NetworkReachability::NotReachable);  // stays on the start-up scene
  run.Frames(1);
  ASSERT_TRUE(run.Part("Card").activeSelf());
  run.world.time().timeScale = 0;
  run.Frames(100);  // 5 s of real time, none of game time
  EXPECT_TRUE(run.Part("Card").activeSelf()) << "paused time does not count";
  run.world.time().timeScale = 1;
  run.Frames(78);  // 3.9 s
  EXPECT_TRUE(run.Part("Card").activeSelf());
  run.Frames(2);
  EXPECT_FALSE(run.Part("Card").activeSelf());
}

}  // namespace
}  // namespace wf
