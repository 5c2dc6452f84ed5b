// The game manager over the fixture scenes of tests/fixtures/app (Home, with the loading screen, the
// sound buttons and music; Next; Heavy, ten blocks of objects that load one block a frame):
// the sound setting, the pause mute, scene loads with their interstitial and bar, and the buttons.
#include "app/GameManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/AppTestKit.h"
#include "app/InterstitialAds.h"
#include "platform/app/ApplicationSystem.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Asset.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace wf {
namespace {

// Counts the interstitials asked for, or fails each request, in place of the ads for one test.
class RecordingInterstitials final : public InterstitialAds {
 public:
  explicit RecordingInterstitials(bool fail = false) : fail_(fail) {
    before_ = InterstitialAds::Register(this);
  }
  ~RecordingInterstitials() override { InterstitialAds::Register(before_); }
  void ShowInterstitial() override {
    ++requests;
    if (fail_) throw std::runtime_error("no ad network");
  }
  int requests = 0;

 private:
  bool fail_;
  InterstitialAds* before_ = nullptr;
};

// One launch of the app on the Home scene, over a store of its own or one an earlier launch left.
struct Launch : test::AppLaunch {
  using AppLaunch::AppLaunch;
  void Load(const std::string& scene = "Home") { AppLaunch::Load(scene); }
  GameManager& manager() { return *world.Find("Game Manager")->GetComponent<GameManager>(); }
  float MusicVolume() { return world.Find("Music")->GetComponent<AudioSource>()->volume; }
};

TEST(GameManager, StartAppliesTheStoredSoundSettingAndAFirstRunTurnsItOn) {
  struct Case {
    const char* name;
    int firstRun, volume;  // stored before the launch; firstRun 0 leaves both unwritten
    float heard;           // every source's volume after the first frame
  };
  const Case cases[] = {
      {"first run", 0, 0, 1.0f}, {"sound on before", 1, 1, 1.0f}, {"muted before", 1, 0, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Launch run;
    if (c.firstRun) {
      run.store->SetInt("FirstRun", c.firstRun);
      run.store->SetInt("Volume", c.volume);
    }
    run.Load();
    run.Frames(1);
    EXPECT_EQ(run.store->GetInt("FirstRun"), 1);
    EXPECT_EQ(run.store->GetInt("Volume"), c.heard == 1.0f ? 1 : 0);
    EXPECT_EQ(run.Part("Mute").activeSelf(), c.heard == 1.0f)
        << "the mute button shows while the sound is on";
    EXPECT_EQ(run.Part("Unmute").activeSelf(), c.heard == 0.0f);
    EXPECT_EQ(run.MusicVolume(), c.heard);
    EXPECT_FALSE(run.Part("Loading").activeSelf());
    EXPECT_EQ(run.world.time().timeScale, 1.0f);
    EXPECT_EQ(run.world.GetSystem<ApplicationSystem>().targetFrameRate(), 20);
    EXPECT_EQ(run.world.GetSystem<ApplicationSystem>().screenWidth(), 960);
    EXPECT_EQ(run.world.GetSystem<ApplicationSystem>().screenHeight(), 540);
  }
}

TEST(GameManager, MuteSilencesEverySourceAndSurvivesARestart) {
  std::shared_ptr<PreferenceStore> store;
  {
    Launch run;
    run.Load();
    run.Frames(1);
    ASSERT_TRUE(run.Press("Mute"));
    EXPECT_EQ(run.store->GetInt("Volume"), 0);
    EXPECT_FALSE(run.Part("Mute").activeSelf());
    EXPECT_TRUE(run.Part("Unmute").activeSelf());
    EXPECT_EQ(run.MusicVolume(), 0.0f) << "silenced at once, not a frame later";
    // A source that appears later (a creature, new music) is silent from its first frame on.
    AudioSource& growl = run.world.CreateObject("Growl").AddComponent<AudioSource>();
    run.Frames(1);
    EXPECT_EQ(growl.volume, 0.0f);
    EXPECT_EQ(run.MusicVolume(), 0.0f);
    store = run.store;
  }
  Launch again(store);
  again.Load();
  again.Frames(2);
  EXPECT_EQ(again.MusicVolume(), 0.0f);
  EXPECT_TRUE(again.Part("Unmute").activeSelf());
  ASSERT_TRUE(again.Press("Unmute"));
  again.Frames(1);
  EXPECT_EQ(again.store->GetInt("Volume"), 1);
  EXPECT_EQ(again.MusicVolume(), 1.0f);
  EXPECT_TRUE(again.Part("Mute").activeSelf());
}

TEST(GameManager, PauseSilencesEverySourceAndItsReleaseRestoresTheSetting) {
  Launch run;
  run.Load();
  run.Frames(1);
  ASSERT_EQ(run.MusicVolume(), 1.0f);
  // The player's avatar tells every listener when the game pauses.
  PlayerAvatarListener& listener = run.manager();
  listener.SetForceStopAudio(true);
  run.Frames(3);
  EXPECT_EQ(run.MusicVolume(), 0.0f);
  EXPECT_TRUE(run.Part("Mute").activeSelf()) << "the buttons keep their last state while paused";
  EXPECT_FALSE(run.Part("Unmute").activeSelf());
  EXPECT_EQ(run.store->GetInt("Volume"), 1) << "the pause stores nothing";
  listener.SetForceStopAudio(false);
  run.Frames(1);
  EXPECT_EQ(run.MusicVolume(), 1.0f);
}

TEST(GameManager, LoadSceneAsksForAnInterstitialExceptForIndexOne) {
  struct Case {
    const char* name;
    int index;
    const char* scene;
    int interstitials;
  };
  const Case cases[] = {{"index 1", 1, "Next", 0}, {"index 2", 2, "Heavy", 1}, {"index 0", 0, "Home", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingInterstitials ads;
    Launch run;
    run.Load();
    run.Frames(1);
    run.manager().LoadScene(c.index);
    EXPECT_EQ(ads.requests, c.interstitials) << "asked for before the wait";
    run.Frames(5);  // 0.25 s of the 0.3 s wait
    EXPECT_FALSE(run.Part("Loading").activeSelf());
    EXPECT_EQ(run.world.activeScene().buildIndex(), 0);
    run.Frames(1);
    EXPECT_TRUE(run.Part("Loading").activeSelf()) << "shown when the load starts";
    run.Frames(20);
    EXPECT_EQ(run.Scene(), c.scene);
    EXPECT_EQ(ads.requests, c.interstitials);
    if (c.index != 0) {
      EXPECT_EQ(run.world.Find("Canvas"), nullptr) << "the old scene is gone";
    }
    // The new scene's own manager, if it has one, is the Instance now.
    EXPECT_EQ(GameManager::Instance(), run.world.FindObjectOfType<GameManager>());
  }
}

TEST(GameManager, TheBarShowsTheProgressOverNineTenths) {
  RecordingInterstitials ads;
  Launch run;
  run.Load();
  run.Frames(1);
  Slider& bar = *run.Part("Loading/Bar").GetComponent<Slider>();
  Text& text = *run.Part("Loading/Text").GetComponent<Text>();
  // Heavy's blocks are built one a frame; while they are, the progress is 0.1 + 0.5 * built / 10.
  auto blocksBuilt = [&] {
    int built = 0;
    for (SceneObject* o : run.world.AllObjects())
      if (o->name().starts_with("Block ")) ++built;
    return built;
  };
  run.manager().LoadScene(2);
  std::vector<std::string> shown;
  int builtWhenHalf = -1;
  for (int frames = 0; run.Scene() == "Home" && frames < 60; ++frames) {
    // The routine writes the bar before this frame's loading step: it shows the progress as it is now.
    const int built = blocksBuilt();
    run.Frames(1);
    if (run.Scene() != "Home" || !run.Part("Loading").activeSelf()) continue;
    EXPECT_EQ(text.text, "LOADING " + std::to_string(std::lround(bar.value() * 100)));
    if (shown.empty() || shown.back() != text.text) shown.push_back(text.text);
    if (text.text == "LOADING 50") {
      EXPECT_NEAR(bar.value(), 0.5f, 1e-5f);
      builtWhenHalf = built;
    }
  }
  EXPECT_EQ(run.Scene(), "Heavy");
  EXPECT_EQ(builtWhenHalf, 7) << "a progress of 0.45 shows half the bar";
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), "LOADING 0") << "written in the frame the load starts";
}

TEST(GameManager, ALoadAskedForWhilePausedStartsOnlyWhenTimeRuns) {
  RecordingInterstitials ads;
  Launch run;
  run.Load();
  run.Frames(1);
  run.world.time().timeScale = 0;
  run.manager().LoadScene(1);
  run.Frames(40);  // 2 s of real time, no game time
  EXPECT_FALSE(run.Part("Loading").activeSelf());
  EXPECT_EQ(run.Scene(), "Home");
  run.world.time().timeScale = 1;
  run.Frames(6);
  EXPECT_TRUE(run.Part("Loading").activeSelf());
  run.Frames(10);
  EXPECT_EQ(run.Scene(), "Next");
}

TEST(GameManager, AFailedAdRequestIsLoggedAndTheLoadGoesOn) {
  {
    SCOPED_TRACE("a request that throws");
    RecordingInterstitials failing(true);
    Launch run;
    run.Load();
    run.Frames(1);
    run.manager().LoadScene(2);
    EXPECT_EQ(failing.requests, 1);
    EXPECT_EQ(run.world.log().Count("Exception"), 1);
    run.Frames(30);
    EXPECT_EQ(run.Scene(), "Heavy");
  }
  {
    // The ads' own facade: with no ad network manager in the scene it logs its own line, no more.
    SCOPED_TRACE("the ad facade without a network manager");
    Launch run;
    run.Load();
    run.Frames(1);
    run.manager().Adds();
    EXPECT_EQ(run.world.log().Count("Ads Error"), 1);
    EXPECT_EQ(run.world.log().Count("Exception"), 0);
  }
}

TEST(GameManager, ASecondLoadWhileOneIsUnderWayIsIgnored) {
  RecordingInterstitials ads;
  Launch run;
  run.Load();
  run.Frames(1);
  run.manager().LoadScene(2);
  run.Frames(2);
  run.manager().LoadScene(1);
  EXPECT_EQ(ads.requests, 1);
  run.Frames(30);
  EXPECT_EQ(run.Scene(), "Heavy");
  EXPECT_FALSE(run.world.scenes().loading());
}

TEST(GameManager, AnIndexTheBuildListLacksLeavesTheSceneAndHidesTheOverlay) {
  RecordingInterstitials ads;
  Launch run;
  run.Load();
  run.Frames(1);
  run.manager().LoadScene(7);
  run.Frames(10);
  EXPECT_EQ(run.Scene(), "Home");
  EXPECT_FALSE(run.Part("Loading").activeSelf());
  EXPECT_TRUE(run.world.log().Contains("GameManager: the build list has no scene at index 7"));
  run.manager().LoadScene(1);  // and the manager can still load
  run.Frames(10);
  EXPECT_EQ(run.Scene(), "Next");
}

TEST(GameManager, TheButtonsClickOpenWebAddressesAndQuit) {
  Launch run;
  run.Load();
  run.Frames(1);
  AudioSource* click = run.world.Find("Game Manager")->GetComponent<AudioSource>();
  ASSERT_NE(click, nullptr) << "the manager adds its own source at start";
  EXPECT_FALSE(click->playOnAwake);
  EXPECT_FALSE(click->loop);
  ASSERT_TRUE(run.Press("Click"));
  EXPECT_EQ(click->oneShotCount(), 1);
  ASSERT_TRUE(run.Press("Click"));
  EXPECT_EQ(click->oneShotCount(), 2) << "clicks play over each other";

  ASSERT_TRUE(run.Press("Link"));
  EXPECT_EQ(run.opened, std::vector<std::string>{"https://wildfront.example/news"});
  run.manager().Redirect("file:///etc/passwd");  // only web addresses are handed on
  EXPECT_EQ(run.opened.size(), 1u);

  EXPECT_FALSE(run.world.GetSystem<ApplicationSystem>().quitRequested());
  ASSERT_TRUE(run.Press("Quit"));
  EXPECT_TRUE(run.world.GetSystem<ApplicationSystem>().quitRequested());
}

TEST(GameManager, InstanceIsTheCurrentScenesManager) {
  Launch run;
  run.Load();
  run.Frames(1);
  GameManager* first = GameManager::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, &run.manager());
  run.Load("Heavy");  // no manager there
  EXPECT_EQ(GameManager::Instance(), nullptr) << "a destroyed manager reads as absent";
  run.Load("Next");
  run.Frames(1);
  EXPECT_EQ(GameManager::Instance(), run.world.FindObjectOfType<GameManager>());
  EXPECT_NE(GameManager::Instance(), nullptr);
}

}  // namespace
}  // namespace wf
