// AdNetworkManager over real frames and the SDK stand-in: every handler's log line and action, the key
// Initialized chooses, the status label, the pause forward, failures caught as "Ads error", and the
// subscriptions a destroyed manager leaves behind (none).
#include "ads/AdNetworkManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/AddIds.h"
#include "ads/AddsMain.h"
#include "ads/AdsTestKit.h"
#include "platform/app/Application.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Text.h"

namespace wf {
namespace {

using test::AdsWorld;
using test::CoinsMenuFake;
using K = AdEventKind;

// ---- Events as the SDK sends them -------------------------------------------------------------------

AdEvent Plain(K kind) {
  // The other builders start from this event, so a field they don't set keeps its AdEvent default.
  AdEvent e;
  e.kind = kind;
  return e;
}
AdEvent Flag(K kind, bool available) {
  AdEvent e = Plain(kind);
  e.available = available;
  return e;
}
AdEvent Failure(K kind, int code, std::string description) {
  // InstanceFailure builds on this one and adds only the instance name, so code and description
  // are filled in a single place.
  AdEvent e = Plain(kind);
  e.error = {code, std::move(description)};
  return e;
}
AdEvent ForInstance(K kind, std::string instance) {
  AdEvent e = Plain(kind);
  e.instanceName = std::move(instance);
  return e;
}
AdEvent InstanceFailure(K kind, std::string instance, int code, std::string description) {
  AdEvent e = Failure(kind, code, std::move(description));
  e.instanceName = std::move(instance);
  return e;
}
AdEvent Placement(K kind, std::string reward, int amount) {
  AdEvent e = Plain(kind);
  // The placement name is the same in each case because no expected line prints it: the rewarded
  // line shows the amount and the reward name, the clicked line only the reward name.
  e.placement = {"DefaultRewardedVideo", std::move(reward), amount};
  return e;
}
AdEvent Credits(int credits, int total) {
  AdEvent e = Plain(K::OfferwallAdCredited);
  // The expected line prints credits and totalCredits but not totalCreditsFlag: Credits(5, 15)
  // must read "current credits = 5 totalCredits = 15".
  e.credits = {{"credits", credits}, {"totalCredits", total}, {"totalCreditsFlag", 0}};
  return e;
}
AdEvent Impression() {
  AdEvent e = Plain(K::ImpressionSuccess);
  // This one event must give two lines, the ToString() form and then the allData JSON. The JSON
  // lists its keys alphabetically, the first form does not, so the two texts are spelled out
  // separately in the case.
  e.impression = {"banner", "net", "inst", "Home", 0.5};
  return e;
}

// A manager that leaves the SDK alone, beside the reward path's AddsMain and a main menu.
struct ManagerRun : AdsWorld {
  ManagerRun() {
    manager = &world.CreateObject("Ad Network").AddComponent<AdNetworkManager>();
    // Set before the first frame, since the manager reads it when it starts; otherwise its own
    // Init and loads would mix with the calls the tests count.
    manager->dontInitAdNetwork = true;
    AddsMain& main = world.CreateObject("Ads Main").AddComponent<AddsMain>();
    // Differs on purpose from the 7 that the rewarded event carries, so the coin total shows which
    // of the two amounts was paid.
    main.RewardCash = 40;
    world.CreateObject("Menu").AddComponent<CoinsMenuFake>();
    // One frame starts the components. From here on the manager holds its subscriptions, and an
    // event raised by a test reaches it.
    Frames(1);
  }
  AdNetworkManager* manager = nullptr;
};

TEST(AdNetworkManager, EveryHandlerWritesItsLineAndDoesItsAction) {
  // What must happen besides the log line, and in which order: an interstitial load after the
  // line, a load before it, or coins credited before it. None requires that neither the load count
  // nor the coins change.
  enum class Action { None, LoadAfterLine, LoadBeforeLine, CreditFirst };
  struct Case {
    const char* name;
    AdEvent event;
    std::vector<std::string> lines;
    Action action = Action::None;
  };
  const std::string t = "wildfront-ads: I got ";
  const std::string ti = "wildfront-ads-impression: I got ";
  // Texts are compared character for character, including uneven spacing such as "code :  520"
  // with two spaces beside "code: 1002" with one. Tidying a message in the manager therefore fails
  // its row here.
  const Case cases[] = {
      {"rewarded availability",
       Flag(K::RewardedVideoAvailabilityChanged, true),
       {t + "RewardedVideoAvailabilityChangedEvent, value = True"}},
      {"rewarded unavailable",
       Flag(K::RewardedVideoAvailabilityChanged, false),
       {t + "RewardedVideoAvailabilityChangedEvent, value = False"}},
      {"rewarded opened", Plain(K::RewardedVideoAdOpened), {t + "RewardedVideoAdOpenedEvent"}},
      {"rewarded closed", Plain(K::RewardedVideoAdClosed), {t + "RewardedVideoAdClosedEvent"}},
      {"rewarded started", Plain(K::RewardedVideoAdStarted), {t + "RewardedVideoAdStartedEvent"}},
      {"rewarded ended", Plain(K::RewardedVideoAdEnded), {t + "RewardedVideoAdEndedEvent"}},
      {"rewarded",
       Placement(K::RewardedVideoAdRewarded, "Gold", 7),
       {t + "RewardedVideoAdRewardedEvent, amount = 7 name = Gold"},
       Action::CreditFirst},
      {"rewarded show failed",
       Failure(K::RewardedVideoAdShowFailed, 520, "expired"),
       {t + "RewardedVideoAdShowFailedEvent, code :  520, description : expired"}},
      {"rewarded clicked",
       Placement(K::RewardedVideoAdClicked, "Gold", 7),
       {t + "RewardedVideoAdClickedEvent, name = Gold"}},
      {"demand-only rewarded loaded",
       ForInstance(K::RewardedVideoAdLoadedDemandOnly, "i1"),
       {t + "RewardedVideoAdLoadedDemandOnlyEvent for instance: i1"}},
      {"demand-only rewarded opened",
       ForInstance(K::RewardedVideoAdOpenedDemandOnly, "i1"),
       {t + "RewardedVideoAdOpenedDemandOnlyEvent for instance: i1"}},
      {"demand-only rewarded credits nothing",
       ForInstance(K::RewardedVideoAdRewardedDemandOnly, "i1"),
       {t + "RewardedVideoAdRewardedDemandOnlyEvent for instance: i1"}},
      {"demand-only rewarded closed",
       ForInstance(K::RewardedVideoAdClosedDemandOnly, "i1"),
       {t + "RewardedVideoAdClosedDemandOnlyEvent for instance: i1"}},
      {"demand-only rewarded clicked",
       ForInstance(K::RewardedVideoAdClickedDemandOnly, "i1"),
       {t + "RewardedVideoAdClickedDemandOnlyEvent for instance: i1"}},
      {"demand-only rewarded load failed",
       InstanceFailure(K::RewardedVideoAdLoadFailedDemandOnly, "i2", 3, "gone"),
       {t + "RewardedVideoAdLoadFailedDemandOnlyEvent for instance: i2, code :  3, description : gone"}},
      {"demand-only rewarded show failed",
       InstanceFailure(K::RewardedVideoAdShowFailedDemandOnly, "i2", 4, "late"),
       {t + "RewardedVideoAdShowFailedDemandOnlyEvent for instance: i2, code :  4, description : late"}},
      {"interstitial ready", Plain(K::InterstitialAdReady), {t + "InterstitialAdReadyEvent"}},
      {"interstitial show succeeded",
       Plain(K::InterstitialAdShowSucceeded),
       {t + "InterstitialAdShowSucceededEvent"}},
      {"interstitial clicked", Plain(K::InterstitialAdClicked), {t + "InterstitialAdClickedEvent"}},
      {"interstitial opened loads the next",
       Plain(K::InterstitialAdOpened),
       {t + "InterstitialAdOpenedEvent"},
       Action::LoadAfterLine},
      {"interstitial closed loads the next",
       Plain(K::InterstitialAdClosed),
       {t + "InterstitialAdClosedEvent"},
       Action::LoadAfterLine},
      {"interstitial load failed is not retried",
       Failure(K::InterstitialAdLoadFailed, 1002, "no ad to show"),
       {t + "InterstitialAdLoadFailedEvent, code: 1002, description : no ad to show"}},
      {"interstitial show failed loads first",
       Failure(K::InterstitialAdShowFailed, 520, "expired"),
       {t + "InterstitialAdShowFailedEvent, code :  520, description : expired"},
       Action::LoadBeforeLine},
      {"demand-only interstitial ready",
       ForInstance(K::InterstitialAdReadyDemandOnly, "i3"),
       {t + "InterstitialAdReadyDemandOnlyEvent for instance: i3"}},
      {"demand-only interstitial clicked",
       ForInstance(K::InterstitialAdClickedDemandOnly, "i3"),
       {t + "InterstitialAdClickedDemandOnlyEvent for instance: i3"}},
      {"demand-only interstitial opened",
       ForInstance(K::InterstitialAdOpenedDemandOnly, "i3"),
       {t + "InterstitialAdOpenedDemandOnlyEvent for instance: i3"}},
      {"demand-only interstitial closed",
       ForInstance(K::InterstitialAdClosedDemandOnly, "i3"),
       {t + "InterstitialAdClosedDemandOnlyEvent for instance: i3"}},
      {"demand-only interstitial load failed",
       InstanceFailure(K::InterstitialAdLoadFailedDemandOnly, "i4", 5, "none"),
       {t +
        "InterstitialAdLoadFailedDemandOnlyEvent for instance: i4, error code: 5,error description : none"}},
      {"demand-only interstitial show failed",
       InstanceFailure(K::InterstitialAdShowFailedDemandOnly, "i4", 6, "late"),
       {t + "InterstitialAdShowFailedDemandOnlyEvent for instance: i4, error code :  6,error description : "
            "late"}},
      {"banner loaded", Plain(K::BannerAdLoaded), {t + "BannerAdLoadedEvent"}},
      {"banner clicked", Plain(K::BannerAdClicked), {t + "BannerAdClickedEvent"}},
      {"banner screen presented", Plain(K::BannerAdScreenPresented), {t + "BannerAdScreenPresentedEvent"}},
      {"banner screen dismissed", Plain(K::BannerAdScreenDismissed), {t + "BannerAdScreenDismissedEvent"}},
      {"banner left the app", Plain(K::BannerAdLeftApplication), {t + "BannerAdLeftApplicationEvent"}},
      {"banner load failed",
       Failure(K::BannerAdLoadFailed, 1002, "no ad to show"),
       {t + "BannerAdLoadFailedEvent, code: 1002, description : no ad to show"}},
      {"offerwall opened", Plain(K::OfferwallOpened), {"I got OfferwallOpenedEvent"}},
      {"offerwall closed", Plain(K::OfferwallClosed), {"I got OfferwallClosedEvent"}},
      {"offerwall show failed",
       Failure(K::OfferwallShowFailed, 8, "busy"),
       {"I got OfferwallShowFailedEvent, code :  8, description : busy"}},
      {"offerwall credits failed",
       Failure(K::GetOfferwallCreditsFailed, 9, "offline"),
       {"I got GetOfferwallCreditsFailedEvent, code :  9, description : offline"}},
      {"offerwall credited",
       Credits(5, 15),
       {"I got OfferwallAdCreditedEvent, current credits = 5 totalCredits = 15"}},
      {"offerwall available",
       Flag(K::OfferwallAvailable, false),
       {"I got OfferwallAvailableEvent, value = False"}},
      {"impression",
       Impression(),
       {ti + "ImpressionSuccessEvent ToString(): adUnit: banner, adNetwork: net, instanceName: inst, "
             "placement: "
             "Home, revenue: 0.5",
        ti +
            "ImpressionSuccessEvent allData: "
            R"({"adNetwork":"net","adUnit":"banner","instanceName":"inst","placement":"Home","revenue":0.5})"}},
  };

  // Indexed by the numeric value of the event kind, so the kinds must run from 0 to
  // kAdEventKindCount - 1 without gaps.
  std::vector<bool> covered(kAdEventKindCount, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    covered[static_cast<int>(c.event.kind)] = true;
    // A new world per row, so coins start at 0 and no load or log line carries over from the row
    // before.
    ManagerRun run;
    // A snapshot taken at the moment a line is written. Final counts alone could not tell whether
    // the action came before or after its line.
    struct Written {
      std::string text;
      int loadsSoFar;
      int coinsSoFar;
    };
    std::vector<Written> written;
    // Registered after the startup frame, so startup lines do not enter the comparison with the
    // row's expected lines.
    run.world.log().AddListener([&](const LogSink::Line& line) {
      written.push_back({line.text, run.sdk().CallCount(AdOperation::LoadInterstitial), run.Coins()});
    });
    // The baseline for the load checks: rows compare against this count rather than a fixed
    // number, so a load during startup would not upset them.
    const int loadsBefore = run.sdk().CallCount(AdOperation::LoadInterstitial);
    // Raise only queues the event. The handler must run in the next frame, which is why nothing
    // may have been written yet at the check below.
    run.sdk().Raise(c.event);
    EXPECT_TRUE(written.empty()) << "an event was handled inside Raise";
    run.Frames(1);

    std::vector<std::string> texts;
    texts.reserve(written.size());
    for (const Written& w : written)
      texts.push_back(w.text);
    // An ASSERT because the switch below reads written[0]. Each row expects at least one line, so
    // equality guarantees that the element exists. A failure here ends the whole test, including
    // the coverage check after the loop.
    ASSERT_EQ(texts, c.lines);
    const int loadsAfter = run.sdk().CallCount(AdOperation::LoadInterstitial);
    // The snapshot and the final count together fix the order. With no earlier load, LoadAfterLine
    // sees 0 at the line and 1 at the end, while LoadBeforeLine sees 1 at both.
    switch (c.action) {
      case Action::None:
        EXPECT_EQ(loadsAfter, loadsBefore);
        EXPECT_EQ(run.Coins(), 0);
        break;
      case Action::LoadAfterLine:
        EXPECT_EQ(written[0].loadsSoFar, loadsBefore);
        EXPECT_EQ(loadsAfter, loadsBefore + 1);
        break;
      case Action::LoadBeforeLine:
        EXPECT_EQ(written[0].loadsSoFar, loadsBefore + 1);
        EXPECT_EQ(loadsAfter, loadsBefore + 1);
        break;
      case Action::CreditFirst:
        EXPECT_EQ(written[0].coinsSoFar, 40) << "the line comes after the credit";
        EXPECT_EQ(run.Coins(), 40) << "the game's RewardCash is paid, not the network's amount";
        EXPECT_EQ(loadsAfter, loadsBefore);
        break;
    }
  }
  // Makes the table complete: a kind added to AdEventKind without a row above fails here by name.
  for (int k = 0; k < kAdEventKindCount; ++k)
    EXPECT_TRUE(covered[k]) << "no case for " << ToString(static_cast<AdEventKind>(k));
}

// Each row gives the manager a build key, a test key and two switches, then compares the log, the
// SDK calls and the loaded ads with the one key that should have been used.
TEST(AdNetworkManager, InitializedChoosesTheKeyAndStopsAtAnEmptyOne) {
  struct Case {
    const char* name;
    std::string buildKey;
    bool testing;
    std::string testKey;
    bool dontInit;
    std::string initKey;  // what the SDK is initialised with; empty: not initialised
  };
  const Case cases[] = {
      {"the build's key", "0a1b2c3d", false, "feedbeef", false, "0a1b2c3d"},
      {"no key in the build", "", false, "feedbeef", false, ""},
      {"the test key", "0a1b2c3d", true, "feedbeef", false, "feedbeef"},
      {"an empty test key stops even with a build key", "0a1b2c3d", true, "", false, ""},
      {"initialisation left to the scene", "0a1b2c3d", false, "", true, ""},
  };
  // The key is a static shared by the whole test process, so the configured value is kept here and
  // put back after the loop. The loop uses only EXPECT checks, which do not return early and skip
  // the restore.
  const std::string buildKey = AddIds::adNetworkAppKey;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddIds::adNetworkAppKey = c.buildKey;
    AdsWorld run;
    AdNetworkManager& manager = run.world.CreateObject("Ad Network").AddComponent<AdNetworkManager>();
    // The switches and the test key must be in place before the first frame, because the manager
    // chooses its key when it starts.
    manager.isTestingActive = c.testing;
    manager.TestAdNetworkKey_android = c.testKey;
    manager.dontInitAdNetwork = c.dontInit;
    run.Frames(1);
    // Loads finish only after some game time; the banner and interstitial checks below need them
    // done.
    run.Seconds(1);

    std::vector<std::string> expected;
    // The three possible logs: nothing when the scene does the initialising, the validation and
    // engine version alone when the chosen key is empty, and those two followed by Init and
    // LoadBanner otherwise.
    if (!c.dontInit) {
      expected = {"wildfront-ads: ValidateIntegration",
                  "wildfront-ads: engine version " + std::string(Application::engineVersion())};
      if (!c.initKey.empty())
        expected.insert(expected.end(), {"wildfront-ads: Init", "wildfront-ads: LoadBanner"});
    }
    std::vector<std::string> lines;
    for (const std::string& line : run.LogLines())
      if (line.find("I got") == std::string::npos) lines.push_back(line);
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(run.sdk().CallCount(AdOperation::ValidateIntegration), c.dontInit ? 0 : 1);
    EXPECT_EQ(run.sdk().initialized(), !c.initKey.empty());
    EXPECT_EQ(run.sdk().CallCount(AdOperation::Init), c.initKey.empty() ? 0 : 1);
    EXPECT_EQ(run.sdk().CallCount(AdOperation::LoadInterstitial), c.initKey.empty() ? 0 : 1);
    EXPECT_EQ(run.sdk().CallCount(AdOperation::LoadBanner), c.initKey.empty() ? 0 : 1);
    EXPECT_EQ(run.sdk().banner().has_value(), !c.initKey.empty());
    EXPECT_EQ(run.sdk().IsInterstitialReady(), !c.initKey.empty());
    // Holds for an empty key too: with testing on and an empty test key, appKey must be ""
    // although the build has "0a1b2c3d". There is no fallback to the build's key.
    if (!c.dontInit) {
      EXPECT_EQ(manager.appKey, c.testing ? c.testKey : c.buildKey);
    }
    if (!c.initKey.empty()) {
      // Index 1 because ValidateIntegration is the recorded call before Init.
      EXPECT_EQ(run.sdk().calls()[1].argument, c.initKey);
    }
  }
  // Other tests in the same process compare this static with the configured key, so they would
  // fail on the last row's value.
  AddIds::adNetworkAppKey = buildKey;
}

TEST(AdNetworkManager, TheFirstToStartIsTheInstanceAndASecondStillInitialises) {
  AdsWorld run;
  AdNetworkManager& first = run.world.CreateObject("First").AddComponent<AdNetworkManager>();
  first.isTestingActive = true;
  first.TestAdNetworkKey_android = "0a1b2c3d";
  // This frame lets the first manager start alone, which settles who becomes Instance before the
  // second exists.
  run.Frames(1);
  AdNetworkManager& second = run.world.CreateObject("Second").AddComponent<AdNetworkManager>();
  second.isTestingActive = true;
  second.TestAdNetworkKey_android = "0a1b2c3d";
  run.Frames(1);
  EXPECT_EQ(AdNetworkManager::Instance.Get(), &first);
  // Being second does not stop a manager from initialising: each of the two calls Init once.
  EXPECT_EQ(run.sdk().CallCount(AdOperation::Init), 2);

  // Destroyed at once rather than at a later frame, so the next line can already expect Instance
  // to be empty.
  run.world.DestroyImmediate(first.object());
  EXPECT_EQ(AdNetworkManager::Instance.Get(), nullptr);  // the second does not take over
  AdNetworkManager& third = run.world.CreateObject("Third").AddComponent<AdNetworkManager>();
  // The third claims the empty Instance even though it leaves the SDK alone, and the Init count
  // stays at 2.
  third.dontInitAdNetwork = true;
  run.Frames(1);
  EXPECT_EQ(AdNetworkManager::Instance.Get(), &third);
  EXPECT_EQ(run.sdk().CallCount(AdOperation::Init), 2);
}

// Each row runs twice, with the label allowed and not allowed. The log line and the SDK call must
// be the same in both runs; only the label text may differ.
TEST(AdNetworkManager, TheStatusLabelShowsTheLastAdActionOnlyWhenAllowed) {
  struct Case {
    const char* name;
    bool ready;  // an interstitial and a rewarded video are loaded
    // A member function pointer lets one loop body drive the four different operations.
    void (AdNetworkManager::*operation)();
    std::string label;  // with IsStatusAllowed set
    std::string logged;
    // The call that must be recorded exactly once, whatever the label does. For the missing video
    // this is the availability query, since nothing is shown or loaded.
    AdOperation sdkCall;
  };
  const Case cases[] = {
      {"interstitial ready", true, &AdNetworkManager::showInterstitial, "Showing Interstitial", "",
       AdOperation::ShowInterstitial},
      {"interstitial not ready", false, &AdNetworkManager::showInterstitial, "Loading Interstitial",
       "wildfront-ads: Interstitial not ready", AdOperation::LoadInterstitial},
      {"rewarded video available", true, &AdNetworkManager::LoadReward, "showing Reward", "",
       AdOperation::ShowRewardedVideo},
      {"no rewarded video", false, &AdNetworkManager::LoadReward, "No Rewarded Video Available",
       "No Rewarded Video Available", AdOperation::IsRewardedVideoAvailable},
      {"banner", true, &AdNetworkManager::LoadBanner, "wildfront-ads: LoadBanner",
       "wildfront-ads: LoadBanner", AdOperation::LoadBanner},
      {"banner destroyed", true, &AdNetworkManager::DestroyBanner, "Banner Is Desroyed", "Banner Is Desroyed",
       AdOperation::DestroyBanner},
  };
  for (const Case& c : cases) {
    for (bool allowed : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (allowed ? ", status allowed" : ", status not allowed"));
      AdsWorld run;
      Text& label = run.world.CreateObject("Status").AddComponent<Text>();
      label.text = "before";
      AdNetworkManager& manager = run.world.CreateObject("Ad Network").AddComponent<AdNetworkManager>();
      manager.IsStatusAllowed = allowed;
      manager.StatText = &label;
      manager.isTestingActive = true;
      // An empty test key keeps the manager from initialising, so nothing is ever loaded; that is
      // how a row gets its "not ready" state.
      manager.TestAdNetworkKey_android = c.ready ? "0a1b2c3d" : "";
      run.Frames(1);
      run.Seconds(1);
      // Checks that the setup gave the state the row asks for. Without it, a load that had not
      // finished would show up as a wrong label instead.
      ASSERT_EQ(run.sdk().IsInterstitialReady(), c.ready);
      // Startup calls LoadBanner, which writes the label too when allowed. The label is reset, the
      // calls cleared and the log position noted, so that only the operation under test is
      // measured.
      label.text = "before";
      run.sdk().ClearCalls();
      const size_t logFrom = run.world.log().lines().size();

      (manager.*c.operation)();
      // DestroyBanner writes its label whatever IsStatusAllowed says, so its row expects the text
      // in both runs.
      const bool labelled = allowed || c.operation == &AdNetworkManager::DestroyBanner;
      EXPECT_EQ(label.text, labelled ? c.label : "before");
      std::vector<std::string> logged = run.LogLines(logFrom);
      // An empty logged text means that no line at all may be written, not that an empty line is.
      EXPECT_EQ(logged, c.logged.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.logged});
      // Pins the number of calls as well as the kind: a showInterstitial that finds nothing ready
      // asks for one load, not several.
      EXPECT_EQ(run.sdk().CallCount(c.sdkCall), 1);
    }
  }
}

// Covers what happens when labels are allowed but StatText is null: the error is caught and
// logged, and the SDK call made before it still takes effect.
TEST(AdNetworkManager, AMissingStatusLabelIsCaughtAsAnAdsErrorAfterTheSdkCall) {
  AdsWorld run;
  AdNetworkManager& manager = run.world.CreateObject("Ad Network").AddComponent<AdNetworkManager>();
  manager.IsStatusAllowed = true;  // and no StatText
  manager.isTestingActive = true;
  manager.TestAdNetworkKey_android = "0a1b2c3d";
  run.Frames(1);  // Initialized's LoadBanner fails at its label
  // One failing operation gives one caught error. The count then grows to 2 with showInterstitial
  // below and stays there after DestroyBanner.
  EXPECT_EQ(run.world.log().Count("Ads error"), 1);
  // The banner needs game time to load before the SDK reports it.
  run.Seconds(1);
  EXPECT_TRUE(run.sdk().banner());  // the banner was asked for before the label failed
  manager.showInterstitial();
  EXPECT_EQ(run.world.log().Count("Ads error"), 2);
  // The interstitial is on screen although the label failed, so the show call came before the
  // label was written.
  EXPECT_NE(run.sdk().adOnScreen(), nullptr);
  manager.DestroyBanner();  // writes its label only when there is one
  EXPECT_EQ(run.world.log().Count("Ads error"), 2);
  EXPECT_FALSE(run.sdk().banner());
}

TEST(AdNetworkManager, ThePauseIsLoggedAndPassedToTheSdk) {
  AdsWorld run;
  AdNetworkManager& manager = run.world.CreateObject("Ad Network").AddComponent<AdNetworkManager>();
  // Keeps startup calls out of the SDK's record, so the two pause calls are at indexes 0 and 1. It
  // also shows that the pause is forwarded by a manager that never initialised the SDK.
  manager.dontInitAdNetwork = true;
  run.Frames(1);
  ApplicationSystem& app = run.world.GetSystem<ApplicationSystem>();
  app.SetPaused(true);
  app.SetPaused(false);
  EXPECT_EQ(run.LogLines(), (std::vector<std::string>{"wildfront-ads: OnApplicationPause = True",
                                                      "wildfront-ads: OnApplicationPause = False"}));
  // An ASSERT because the next two lines index the calls. The SDK receives lowercase "true" and
  // "false", while the log lines say "True" and "False".
  ASSERT_EQ(run.sdk().CallCount(AdOperation::OnApplicationPause), 2);
  EXPECT_EQ(run.sdk().calls()[0].argument, "true");
  EXPECT_EQ(run.sdk().calls()[1].argument, "false");
}

TEST(AdNetworkManager, ADestroyedManagerLeavesNoSubscriptionAndEnablingAgainAddsNone) {
  ManagerRun run;
  const int subscribed = run.sdk().subscriptionCount();
  // One subscription for each event kind, so a forgotten one shows up here as well.
  EXPECT_EQ(subscribed, kAdEventKindCount);
  // A manager that subscribed again on enabling would raise the count and write the event's line
  // twice, which the two checks below would both catch.
  run.manager->SetEnabled(false);
  run.manager->SetEnabled(true);
  EXPECT_EQ(run.sdk().subscriptionCount(), subscribed);
  run.sdk().Raise(Plain(K::InterstitialAdReady));
  run.Frames(1);
  EXPECT_EQ(run.world.log().Count("wildfront-ads: I got InterstitialAdReadyEvent"), 1);

  run.world.Destroy(run.manager->object());
  // The subscriptions must be gone as soon as Destroy returns, before another frame runs.
  EXPECT_EQ(run.sdk().subscriptionCount(), 0);
  // Raised with no manager left to handle it. The count of 1 below is the line from the earlier
  // event, so it must not grow.
  run.sdk().Raise(Plain(K::InterstitialAdReady));
  run.Frames(1);
  EXPECT_EQ(run.world.log().Count("wildfront-ads: I got InterstitialAdReadyEvent"), 1);
  EXPECT_FALSE(run.world.log().Contains("without unsubscribing"))
      << "the manager left its subscriptions behind";
}

}  // namespace
}  // namespace wf
