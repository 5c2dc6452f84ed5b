// AddsMain and the reward path over the fixture scenes (tests/fixtures/ads): Boot keeps AddsMain, Menu
// has the manager, the main menu's coins, a second AddsMain and the buttons, Level has no menu. Videos
// are really watched through the SDK stand-in.
#include "ads/AddsMain.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ads/AdNetworkManager.h"
#include "ads/AddsCalling.h"
#include "ads/AdsTestKit.h"
#include "platform/app/Application.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace wf {
namespace {

using test::AdsWorld;
using test::CoinsMenuFake;

// Boot, then the menu with its videos loaded.
struct MenuRun : AdsWorld {
  // Boot comes first so that its AddsMain is already the Instance when Menu brings a second one.
  // The half second of frames after that gives the menu's video time to load, which WatchAVideo
  // needs before it can press the button.
  MenuRun() {
    Load("Boot");
    Frames(1);
    Load("Menu");
    Seconds(0.5f);
  }
  // Like coinsLabel, this looks its object up anew on each call, because loading Menu again builds
  // new objects. Call either one only while Menu is the loaded scene.
  CoinsMenuFake& menu() { return *world.Find("Canvas")->GetComponent<CoinsMenuFake>(); }
  std::string coinsLabel() { return world.Find("Canvas/Coins")->GetComponent<Text>()->text; }
  // Presses the menu's coins-for-an-ad button and lets the video play to its end (2 s in the fixture).
  void WatchAVideo() {
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller's own
    // checks still run afterwards.
    ASSERT_TRUE(sdk().IsRewardedVideoAvailable());
    ASSERT_TRUE(world.Find("Canvas/Coins For An Ad")->GetComponent<Button>()->Click());
    ASSERT_NE(sdk().adOnScreen(), nullptr);
    // 2.2 s is the 2 s video plus four frames of 0.05 s, enough for it to close by itself.
    Seconds(2.2f);
    ASSERT_EQ(sdk().adOnScreen(), nullptr);
  }
};

TEST(AddsMain, TheFirstIsKeptAcrossLoadsAndALaterOneRemovesItself) {
  AdsWorld run;
  // Starting from SystemSetting means the NeverSleep expected below has to come from loading Boot.
  run.world.GetSystem<ApplicationSystem>().SetSleepTimeout(SleepTimeout::SystemSetting);
  run.Load("Boot");
  run.Frames(1);
  EXPECT_EQ(Screen::sleepTimeout(), SleepTimeout::NeverSleep);
  AddsMain* first = AddsMain::Instance.Get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->RewardCash, 50);

  // Set back once more, otherwise the check after Menu would pass on the value Boot left behind.
  run.world.GetSystem<ApplicationSystem>().SetSleepTimeout(SleepTimeout::SystemSetting);
  run.Load("Menu");
  run.Frames(2);
  EXPECT_EQ(Screen::sleepTimeout(), SleepTimeout::NeverSleep) << "the removed one keeps the screen awake too";
  EXPECT_EQ(run.world.Find("Late Ads Main"), nullptr);
  EXPECT_EQ(AddsMain::Instance.Get(), first);
  EXPECT_EQ(run.world.FindObjectsOfType<AddsMain>().size(), 1u);
  run.Load("Level");
  run.Frames(1);
  EXPECT_EQ(AddsMain::Instance.Get(), first);
}

TEST(AddsMain, AVideoWatchedInTheMenuPaysRewardCashOnceAndShowsItAtOnce) {
  MenuRun run;
  ASSERT_EQ(run.Coins(), 0);
  // Checks the balance and label when the reward's log line arrives, not after the video, so a
  // payment or label that comes late fails here.
  run.world.log().AddListener([&run](const LogSink::Line& line) {
    if (line.text.find("I got RewardedVideoAdRewardedEvent") != std::string::npos) {
      EXPECT_EQ(run.Coins(), 50);
      EXPECT_EQ(run.coinsLabel(), "50") << "the label changes in the frame of the reward";
    }
  });
  run.WatchAVideo();
  EXPECT_EQ(run.Coins(), 50) << "the first AddsMain's RewardCash, not the removed one's";
  EXPECT_EQ(run.menu().credits, 1);
  EXPECT_EQ(run.coinsLabel(), "50");
  // The listener's checks run only if the line is logged, so this count also proves that they ran,
  // and ran once.
  EXPECT_EQ(
      run.world.log().Count("wildfront-ads: I got RewardedVideoAdRewardedEvent, amount = 1 name = Coins"), 1);
}

TEST(AddsMain, ARewardOutsideTheMenuIsLost) {
  MenuRun run;
  run.Load("Level");
  run.Seconds(0.5f);
  // Level has no button for this, so the video is asked for directly.
  AddsCalling::ShowReward();
  ASSERT_NE(run.sdk().adOnScreen(), nullptr);
  run.Seconds(2.2f);
  // The logged event shows that the video did earn its reward, so the zero balance below means
  // that no menu was there to take it.
  EXPECT_EQ(
      run.world.log().Count("wildfront-ads: I got RewardedVideoAdRewardedEvent, amount = 1 name = Coins"), 1);
  EXPECT_EQ(run.Coins(), 0);
}

TEST(AddsMain, RewardTestingStoresOneOrTwoAndLeavesTheCoinsAlone) {
  MenuRun run;
  AddsMain::Instance->rewardTesting = true;
  std::set<int> states;
  // Both states have to turn up within eight videos: the set keeps one entry for each distinct
  // value, so the same state eight times over fails the comparison with {1, 2}.
  for (int video = 0; video < 8; ++video) {
    SCOPED_TRACE(video);
    // States repeat between videos, so each pass counts only the lines logged from here on; an
    // earlier "1" would otherwise be counted again.
    const size_t logFrom = run.world.log().lines().size();
    run.WatchAVideo();
    const int state = run.store->GetInt("RewardState");
    states.insert(state);
    int lines = 0;
    for (const std::string& line : run.LogLines(logFrom))
      lines += line == "============ " + std::to_string(state) + "===== Reward State";
    EXPECT_EQ(lines, 1);
    run.Seconds(0.3f);  // the next video loads
  }
  EXPECT_EQ(states, (std::set<int>{1, 2}));
  EXPECT_EQ(run.Coins(), 0);
  EXPECT_EQ(run.menu().credits, 0);
}

TEST(AddsMain, TheMenuLoadedThreeTimesCreditsOneRewardOnce) {
  MenuRun run;
  // MenuRun has loaded Menu once already, so two more rounds make three loads, each with a manager
  // of its own.
  for (int load = 0; load < 2; ++load) {
    run.Load("Level");
    run.Frames(1);
    run.Load("Menu");
    run.Seconds(0.5f);
  }
  // A live manager holds one subscription for each event kind. Had the two earlier managers stayed
  // subscribed, the count would be three times as high.
  EXPECT_EQ(run.sdk().subscriptionCount(), kAdEventKindCount) << "only the live manager's";
  EXPECT_FALSE(run.world.log().Contains("without unsubscribing"));
  run.WatchAVideo();
  EXPECT_EQ(run.Coins(), 50);
  EXPECT_EQ(run.menu().credits, 1);
  EXPECT_EQ(run.coinsLabel(), "50");
}

TEST(AddsMain, TwoManagersInOneSceneStillPayOnce) {
  MenuRun run;
  AdNetworkManager& extra = run.world.CreateObject("Second Ad Network").AddComponent<AdNetworkManager>();
  extra.dontInitAdNetwork = true;
  run.Frames(1);
  ASSERT_EQ(run.sdk().subscriptionCount(), 2 * kAdEventKindCount);
  run.WatchAVideo();
  // Both managers hear the one reward event and log it, hence 2, yet the balance has to be 50 and
  // not 100.
  EXPECT_EQ(
      run.world.log().Count("wildfront-ads: I got RewardedVideoAdRewardedEvent, amount = 1 name = Coins"), 2);
  EXPECT_EQ(run.Coins(), 50);
}

TEST(AddsMain, ItsButtonsReachTheEntryPoints) {
  MenuRun run;
  AddsMain& main = *AddsMain::Instance;
  main.AnyAdReward();
  EXPECT_EQ(run.sdk().CallCount(AdOperation::ShowRewardedVideo), 1);
  // 2.5 s outlasts the 2 s video, so the interstitial is asked for with no other ad on screen.
  run.Seconds(2.5f);
  main.AnyAdInterstitial();
  EXPECT_EQ(run.sdk().CallCount(AdOperation::ShowInterstitial), 1);
}

}  // namespace
}  // namespace wf
