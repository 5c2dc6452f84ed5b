// The ad entry points over the fixture scenes (tests/fixtures/ads): an interstitial or the "Big"
// promotional panel, the rewarded video's fallback, the fixed lines of every caught failure, AddCaller
// and TestLoadScene's buttons.
#include "ads/AddsCalling.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ads/AdNetworkManager.h"
#include "ads/AddCaller.h"
#include "ads/AdsTestKit.h"
#include "ads/TestLoadScene.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/Button.h"

namespace wf {
namespace {

using test::AdsWorld;

// Every object's own active flag, by path: what the player can see of the panel.
std::vector<std::string> ActiveObjects(World& world) {
  std::vector<std::string> out;
  // Uses each object's own flag, so a child still marked active under a hidden parent is listed as
  // well.
  for (SceneObject* object : world.AllObjects()) {
    std::string path = object->name();
    // Climbs to the root and puts each parent's name in front: "Content" becomes "Frame/Content"
    // and ends as "Big/Full/Frame/Content".
    for (Transform* t = object->transform().parent(); t; t = t->parent())
      path.insert(0, t->object().name() + "/");
    if (object->activeSelf()) out.push_back(path);
  }
  return out;
}

// "Big" or a part of it, active or not.
SceneObject* Part(World& world, std::string_view path) {
  // Splits at the first slash: "Big/Strip" gives the root "Big" and the rest "Strip". Without a
  // slash, substr takes the whole path and the root itself is returned. A missing root or part
  // gives null.
  const size_t slash = path.find('/');
  SceneObject* root = world.Find(path.substr(0, slash));
  if (!root || slash == std::string_view::npos) return root;
  Transform* part = root->transform().Find(path.substr(slash + 1));
  return part ? &part->object() : nullptr;
}

// The Level fixture with its manager started and every load finished, as the fill allows.
struct LevelRun : AdsWorld {
  explicit LevelRun(float fill) {
    AdSdkSettings settings;
    settings.fill = fill;
    settings.loadSeconds = 0.2f;
    settings.interstitialSeconds = 1;
    // Must come before Load, so that the loads the scene's manager starts already use this fill
    // and these times.
    sdk().SetSettingsOverride(settings);
    Load("Level");
    // Longer than the 0.2 s a load takes. The calls made during startup are then cleared, so tests
    // count only their own.
    Seconds(0.5f);
    sdk().ClearCalls();
  }
};

TEST(AddsCalling, AReadyInterstitialIsShownAndThePanelLeftAlone) {
  LevelRun run(1);
  ASSERT_TRUE(run.sdk().IsInterstitialReady());
  const std::vector<std::string> before = ActiveObjects(run.world);
  AddsCalling::showAds();
  EXPECT_EQ(run.sdk().CallCount(AdOperation::ShowInterstitial), 1);
  EXPECT_NE(run.sdk().adOnScreen(), nullptr);
  // The whole list is compared, so an object switched on or off anywhere in the scene would be
  // noticed, not just in the panel.
  EXPECT_EQ(ActiveObjects(run.world), before);
}

TEST(AddsCalling, WithoutAnInterstitialThePromotionPanelShowsAndNoLoadIsAsked) {
  LevelRun run(0);
  ASSERT_FALSE(run.sdk().IsInterstitialReady());
  AddsCalling::showAds();
  SceneObject* big = run.world.Find("Big");
  ASSERT_NE(big, nullptr);
  EXPECT_TRUE(big->transform().Find("Full")->object().activeSelf());
  EXPECT_TRUE(big->transform().Find("Full/Frame/Content")->object().activeSelf());
  EXPECT_FALSE(big->transform().Find("Strip")->object().activeSelf());
  EXPECT_FALSE(big->transform().Find("Full/Frame/Caption")->object().activeSelf());
  // Differs from the manager's own showInterstitial, which asks for a load when none is ready;
  // here the panel simply takes the ad's place.
  EXPECT_EQ(run.sdk().CallCount(AdOperation::LoadInterstitial), 0);
  EXPECT_EQ(run.sdk().CallCount(AdOperation::ShowInterstitial), 0);
  EXPECT_EQ(run.world.log().Count("Ads Error"), 0);
}

TEST(AddsCalling, ShowRewardWithoutAVideoDoesExactlyWhatShowAdsDoes) {
  struct Case {
    const char* name;
    float fill;
  };
  // With fill, the video is made unavailable by watching one: it is still reloading.
  for (const Case& c : {Case{"nothing loaded: the panel", 0}, Case{"an interstitial but no video", 1}}) {
    SCOPED_TRACE(c.name);
    // Runs one entry point in a world of its own and returns what can be observed as a list of
    // strings, so the two runs can be compared as a whole.
    auto outcome = [&c](bool reward) {
      LevelRun run(c.fill);
      if (c.fill > 0) {
        // Watching a video uses it up, and its replacement takes 0.2 s to load. No frame runs
        // before the call under test, so the video is missing while the interstitial is still
        // ready.
        run.sdk().SetPlayerClosesAds(true);
        run.sdk().ShowRewardedVideo();
        EXPECT_TRUE(run.sdk().CloseAd());
        run.sdk().SetPlayerClosesAds(false);
        run.sdk().ClearCalls();
      }
      EXPECT_FALSE(run.sdk().IsRewardedVideoAvailable());
      run.sdk().ClearCalls();
      const size_t logFrom = run.world.log().lines().size();
      if (reward)
        AddsCalling::ShowReward();
      else
        AddsCalling::showAds();
      // Covers the 1 s interstitial and the loads after it, so later effects are compared along
      // with the immediate ones.
      run.Seconds(3);
      std::vector<std::string> calls;
      // The availability query is left out because ShowReward has to ask it and showAds does not.
      // The remaining calls must match in order and argument.
      for (const AdCall& call : run.sdk().calls())
        if (call.operation != AdOperation::IsRewardedVideoAvailable)
          calls.push_back(std::string(ToString(call.operation)) + " " + call.argument);
      std::vector<std::string> seen = ActiveObjects(run.world);
      for (const std::string& line : run.LogLines(logFrom))
        seen.push_back("log: " + line);
      for (const std::string& call : calls)
        seen.push_back("sdk: " + call);
      seen.push_back("coins: " + std::to_string(run.Coins()));
      return seen;
    };
    const std::vector<std::string> shown = outcome(false);
    EXPECT_EQ(outcome(true), shown);
    // Equal outcomes could still both pay coins; this makes sure that neither fallback gives a
    // reward.
    EXPECT_EQ(shown.back(), "coins: 0");
  }
}

TEST(AddsCalling, EveryFailureIsCaughtWithItsOwnLine) {
  struct Case {
    const char* name;
    const char* scene;   // "" for an empty world
    const char* remove;  // an object the case takes away first
    void (*call)(World&);
    // The trailing space counts: "Ads Error " comes from ShowReward, LoadBanner and DestroyBanner,
    // "Ads Error" from showAds. A ShowReward that falls back to showAds with no panel therefore
    // gives the line without the space.
    const char* line;
  };
  const Case cases[] = {
      {"showAds with no manager", "", "", [](World&) { AddsCalling::showAds(); }, "Ads Error"},
      {"showAds with no panel", "Level", "Big", [](World&) { AddsCalling::showAds(); }, "Ads Error"},
      {"showAds with a panel laid out otherwise", "Level", "Big/Strip",
       [](World&) { AddsCalling::showAds(); }, "Ads Error"},
      {"ShowReward with no manager", "", "", [](World&) { AddsCalling::ShowReward(); }, "Ads Error "},
      {"ShowReward falling back with no panel", "Level", "Big", [](World&) { AddsCalling::ShowReward(); },
       "Ads Error"},
      {"LoadBanner with no manager", "", "", [](World&) { AddsCalling::LoadBanner(); }, "Ads Error "},
      {"DestroyBanner with no manager", "", "", [](World&) { AddsCalling::DestroyBanner(); }, "Ads Error "},
      {"AddCaller with no manager", "", "",
       [](World& w) { w.CreateObject("Caller").AddComponent<AddCaller>(); }, "Ads Error"},
      {"TestLoadScene's interstitial with no manager", "", "",
       [](World& w) { w.CreateObject("Test").AddComponent<TestLoadScene>().showInterstitial(); },
       "Ads Error"},
      {"TestLoadScene's reward with no manager", "", "",
       [](World& w) { w.CreateObject("Test").AddComponent<TestLoadScene>().showReward(); }, "Ads Error "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty scene name means a bare world with no manager. The Level runs use fill 0, so no
    // interstitial is ready and showAds has to go to the panel.
    std::unique_ptr<AdsWorld> run = *c.scene ? std::make_unique<LevelRun>(0) : std::make_unique<AdsWorld>();
    World* world = &run->world;
    if (*c.scene) {
      SceneObject* gone = Part(*world, c.remove);
      ASSERT_NE(gone, nullptr);
      // Removed at once, since no frame runs between here and the call.
      world->DestroyImmediate(*gone);
    }
    const size_t logFrom = world->log().lines().size();
    c.call(*world);  // returns normally
    // Exactly one line is allowed, so an error caught and logged at two levels would fail.
    EXPECT_EQ(run->LogLines(logFrom), std::vector<std::string>{c.line});
  }
}

TEST(AddCaller, AsksForAnAdEachTimeItIsEnabled) {
  LevelRun run(0);
  SceneObject* full = Part(run.world, "Big/Full");
  ASSERT_NE(full, nullptr);
  SceneObject* arrival = nullptr;  // inactive in the scene, so Find does not see it
  for (SceneObject* object : run.world.AllObjects())
    if (object->name() == "Ad On Arrival") arrival = object;
  ASSERT_NE(arrival, nullptr);
  for (int time = 1; time <= 2; ++time) {
    SCOPED_TRACE(time);
    // Hidden by hand in each round, so the check below proves that this enabling opened the panel,
    // not the one before.
    full->SetActive(false);
    arrival->SetActive(true);
    // Checked before any frame runs: the ad is asked for while the object is being enabled.
    EXPECT_TRUE(full->activeSelf());
    run.Frames(1);
    arrival->SetActive(false);
  }
  // One readiness query per enabling. Being loaded inactive with the scene and being switched off
  // add none.
  EXPECT_EQ(run.sdk().CallCount(AdOperation::IsInterstitialReady), 2);
}

TEST(TestLoadScene, ItsButtonsAskForAVideoAndLoadTheNamedScene) {
  AdsWorld run;
  run.Load("Boot");
  run.Load("Menu");
  run.Seconds(0.5f);
  ASSERT_TRUE(run.sdk().IsRewardedVideoAvailable());
  run.world.Find("Canvas/Coins For An Ad")->GetComponent<Button>()->Click();
  EXPECT_EQ(run.sdk().CallCount(AdOperation::ShowRewardedVideo), 1);
  run.world.Find("Canvas/Play")->GetComponent<Button>()->Click();
  // The scene change takes effect in the next frame, not inside the click.
  run.Frames(1);
  EXPECT_EQ(run.world.activeScene().name(), "Level");
}

}  // namespace
}  // namespace wf
