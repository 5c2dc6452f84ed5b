// The ad SDK stand-in over real frames: events between frames, loads and fill, full-screen ads that stop
// game time, rewarded videos watched or quit, show failures, subscriptions, the scene's "ads" section
// and its checks, the record of calls, and seeded runs.
#include "platform/ads/AdSdk.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Asset.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"

namespace wf {
namespace {

namespace fs = std::filesystem;
// The step of every frame here. Timed checks stop at least one such step before or after the
// moment they test, for example at 1.9 s and 2.1 s for an ad of 2 s, so rounding in the summed
// frames cannot decide the result.
constexpr float kFrame = 0.05f;

// Subscribes to every event and notes what arrived and on which frame.
class EventRecorder : public Component {
 public:
  // The event is held by value, so it can be examined long after the callback has returned. The
  // frame is the one it was delivered on, not the one of the call that caused it.
  struct Seen {
    AdEvent event;
    int64_t frame;
  };
  // Relies on the event kinds being numbered from 0 to kAdEventKindCount - 1 without gaps. It adds
  // one subscription per kind, all in the name of this component, which the subscription counts
  // further down have to include.
  void Listen(AdSdk& sdk) {
    for (int k = 0; k < kAdEventKindCount; ++k)
      sdk.Subscribe(static_cast<AdEventKind>(k), *this, [this](const AdEvent& e) {
        seen.push_back({e, World::Current().time().frameCount});
      });
  }
  std::vector<AdEventKind> Kinds() const {
    std::vector<AdEventKind> out;
    for (const Seen& s : seen)
      out.push_back(s.event.kind);
    return out;
  }
  // Gives the first event of the kind, or null. The pointer goes into seen, so it is valid only
  // until another event arrives or the list is cleared.
  const Seen* Find(AdEventKind kind) const {
    for (const Seen& s : seen)
      if (s.event.kind == kind) return &s;
    return nullptr;
  }
  int Count(AdEventKind kind) const {
    int n = 0;
    for (const Seen& s : seen)
      n += s.event.kind == kind;
    return n;
  }
  std::vector<Seen> seen;
};

// A world with an SDK whose settings are fixed by the test, and a recorder that listens before the
// test makes its first SDK call. The member order matters: sdk is a reference obtained from world,
// so world must be declared, and therefore constructed, first.
struct SdkRun {
  explicit SdkRun(AdSdkSettings settings = {}) : sdk(world.GetSystem<AdSdk>()) {
    sdk.SetSettingsOverride(settings);
    // The world owns the component; recorder is a plain pointer that is good for as long as the
    // "Recorder" object lives.
    recorder = &world.CreateObject("Recorder").AddComponent<EventRecorder>();
    recorder->Listen(sdk);
  }
  void Seconds(float seconds) { world.Run(seconds, kFrame); }
  void Frames(int count) {
    for (int i = 0; i < count; ++i)
      world.Step(kFrame);
  }
  // Initialised, with the first interstitial and rewarded video loaded, and the record cleared.
  void Ready() {
    // Init by itself also starts loading a rewarded video, so only the interstitial is requested
    // here. The two frames beyond the load time leave room for the loads to finish and their
    // events to be delivered before the record is cleared.
    sdk.Init("0a1b2c3d");
    sdk.LoadInterstitial();
    Seconds(sdk.settings().loadSeconds + 2 * kFrame);
    ASSERT_TRUE(sdk.IsInterstitialReady());
    ASSERT_TRUE(sdk.IsRewardedVideoAvailable());
    recorder->seen.clear();
    sdk.ClearCalls();
  }

  World world;
  AdSdk& sdk;
  EventRecorder* recorder = nullptr;
};

TEST(AdSdk, EventsArriveOnTheNextFrameNeverInsideTheCall) {
  AdSdkSettings settings;
  settings.loadSeconds = 0;
  SdkRun run(settings);
  // Moves the world to frame 1, so that an event raised now and delivered by the next step carries
  // frame 2.
  run.Frames(1);
  run.sdk.LoadInterstitial();  // before Init: fails, but not inside the call
  EXPECT_TRUE(run.recorder->seen.empty());
  run.Frames(1);
  ASSERT_EQ(run.recorder->Kinds(), std::vector<AdEventKind>{AdEventKind::InterstitialAdLoadFailed});
  EXPECT_EQ(run.recorder->seen[0].event.error.code, AdErrorCode::NotInitialised);
  EXPECT_EQ(run.recorder->seen[0].frame, 2);

  run.recorder->seen.clear();
  run.sdk.Init("0a1b2c3d");
  run.sdk.LoadInterstitial();
  EXPECT_FALSE(run.sdk.IsInterstitialReady());  // even an instant load finishes between frames
  EXPECT_TRUE(run.recorder->seen.empty());
  run.Frames(1);
  EXPECT_TRUE(run.sdk.IsInterstitialReady());
  // The interstitial event answers LoadInterstitial; the offerwall and rewarded video events come
  // from Init alone. The comparison fixes their order as well.
  EXPECT_EQ(run.recorder->Kinds(),
            (std::vector<AdEventKind>{AdEventKind::OfferwallAvailable, AdEventKind::InterstitialAdReady,
                                      AdEventKind::RewardedVideoAvailabilityChanged}));
}

TEST(AdSdk, LoadsFinishAfterTheLoadTimeAsTheFillSays) {
  // One load outcome for both formats. An errorCode of 0 stands for success, and the checks below
  // derive from it whether an interstitial is ready and a banner is showing.
  struct Case {
    const char* name;
    float fill;
    bool init;
    AdEventKind interstitial;  // what the interstitial load reports
    AdEventKind banner;
    int errorCode;  // of the failures
    bool rewardedAvailable;
  };
  const Case cases[] = {
      {"full fill", 1, true, AdEventKind::InterstitialAdReady, AdEventKind::BannerAdLoaded, 0, true},
      {"no fill", 0, true, AdEventKind::InterstitialAdLoadFailed, AdEventKind::BannerAdLoadFailed,
       AdErrorCode::NoFill, false},
      {"not initialised", 1, false, AdEventKind::InterstitialAdLoadFailed, AdEventKind::BannerAdLoadFailed,
       AdErrorCode::NotInitialised, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdSdkSettings settings;
    settings.fill = c.fill;
    settings.loadSeconds = 1;
    SdkRun run(settings);
    if (c.init) run.sdk.Init("0a1b2c3d");
    run.sdk.LoadInterstitial();
    run.sdk.LoadBanner(AdBannerSize::Banner, AdBannerPosition::Top);
    // With a load time of 1 s, 0.9 s is too early and the further 0.2 s brings the total to 1.1 s.
    run.Seconds(0.9f);
    // Without Init the loads fail on the next frame instead of after the load time, so the check
    // for an early report does not apply to that case.
    if (c.init) {
      EXPECT_EQ(run.recorder->Find(c.interstitial), nullptr) << "a load reported before its time";
      EXPECT_FALSE(run.sdk.banner());
    }
    run.Seconds(0.2f);
    // These must be fatal, because the lines below dereference what Find returns.
    ASSERT_NE(run.recorder->Find(c.interstitial), nullptr);
    ASSERT_NE(run.recorder->Find(c.banner), nullptr);
    EXPECT_EQ(run.recorder->Find(c.interstitial)->event.error.code, c.errorCode);
    EXPECT_EQ(run.recorder->Find(c.banner)->event.error.code, c.errorCode);
    EXPECT_EQ(run.sdk.IsInterstitialReady(), c.errorCode == 0);
    EXPECT_EQ(run.sdk.banner().has_value(), c.errorCode == 0);
    EXPECT_EQ(run.sdk.IsRewardedVideoAvailable(), c.rewardedAvailable);
    // Availability starts as false and the event reports a change. A video that finds no fill
    // leaves it false, so no event is expected then.
    EXPECT_EQ(run.recorder->Count(AdEventKind::RewardedVideoAvailabilityChanged),
              c.rewardedAvailable ? 1 : 0);
  }
}

TEST(AdSdk, AnInterstitialStopsGameTimeUntilItClosesAndMustBeLoadedAgain) {
  AdSdkSettings settings;
  settings.interstitialSeconds = 2;
  SdkRun run(settings);
  run.Ready();
  // A scale other than 1 shows that closing the ad restores the earlier value and does not simply
  // set 1.
  run.world.time().timeScale = 0.5f;  // the game's own scale comes back afterwards
  run.sdk.ShowInterstitial();
  ASSERT_NE(run.sdk.adOnScreen(), nullptr);
  EXPECT_EQ(run.sdk.adOnScreen()->kind, AdOnScreen::Kind::Interstitial);
  const double gameTime = run.world.time().time;
  // The 2 s of the ad are counted in real frame time. Game time stands still while it shows, so an
  // ad measured in game time would never reach its end.
  run.Seconds(1.9f);
  // Exact equality is intended: no game time at all may pass under the ad.
  EXPECT_EQ(run.world.time().time, gameTime);
  EXPECT_NE(run.sdk.adOnScreen(), nullptr);
  run.Seconds(0.2f);
  EXPECT_EQ(run.sdk.adOnScreen(), nullptr);
  EXPECT_FLOAT_EQ(run.world.time().timeScale, 0.5f);
  run.Frames(2);
  EXPECT_GT(run.world.time().time, gameTime);
  EXPECT_EQ(
      run.recorder->Kinds(),
      (std::vector<AdEventKind>{AdEventKind::InterstitialAdOpened, AdEventKind::InterstitialAdShowSucceeded,
                                AdEventKind::ImpressionSuccess, AdEventKind::InterstitialAdClosed}));
  EXPECT_EQ(run.recorder->Find(AdEventKind::ImpressionSuccess)->event.impression.adUnit, "interstitial");
  EXPECT_FALSE(run.sdk.IsInterstitialReady());

  run.recorder->seen.clear();
  // The first show used up the loaded ad. This one must fail with an event on the next frame and
  // leave the time scale as it was.
  run.sdk.ShowInterstitial();  // nothing loaded
  run.Frames(1);
  ASSERT_EQ(run.recorder->Kinds(), std::vector<AdEventKind>{AdEventKind::InterstitialAdShowFailed});
  EXPECT_EQ(run.recorder->seen[0].event.error.code, AdErrorCode::NotReady);
  EXPECT_FLOAT_EQ(run.world.time().timeScale, 0.5f);
}

TEST(AdSdk, ARewardedVideoRewardsOnlyWhenWatchedToTheEnd) {
  // The expected events run from the show call to the arrival of the next video. The two lists
  // differ in Ended and Rewarded, which are missing when the viewer quits.
  struct Case {
    const char* name;
    bool watch;
    std::vector<AdEventKind> events;
  };
  using K = AdEventKind;
  const Case cases[] = {
      {"watched to the end",
       true,
       {K::RewardedVideoAvailabilityChanged, K::RewardedVideoAdOpened, K::RewardedVideoAdStarted,
        K::ImpressionSuccess, K::RewardedVideoAdEnded, K::RewardedVideoAdRewarded, K::RewardedVideoAdClosed,
        K::RewardedVideoAvailabilityChanged}},
      {"quit halfway",
       false,
       {K::RewardedVideoAvailabilityChanged, K::RewardedVideoAdOpened, K::RewardedVideoAdStarted,
        K::ImpressionSuccess, K::RewardedVideoAdClosed, K::RewardedVideoAvailabilityChanged}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdSdkSettings settings;
    settings.rewardedSeconds = 4;
    settings.watchRewardedToEnd = c.watch;
    settings.rewardName = "Gold";
    settings.rewardAmount = 25;
    SdkRun run(settings);
    run.Ready();
    run.sdk.ShowRewardedVideo();
    // The video counts as spent as soon as it is shown, not when it closes.
    EXPECT_FALSE(run.sdk.IsRewardedVideoAvailable());
    EXPECT_EQ(run.world.time().timeScale, 0);
    // A video of 4 s watched to the end closes at 4 s, and one that is quit closes halfway, at 2
    // s. The waits stop 0.1 s short of that, and the 0.2 s below crosses it.
    run.Seconds(c.watch ? 3.9f : 1.9f);
    EXPECT_NE(run.sdk.adOnScreen(), nullptr);
    EXPECT_EQ(run.recorder->Find(K::RewardedVideoAdRewarded), nullptr);
    run.Seconds(0.2f);
    EXPECT_EQ(run.sdk.adOnScreen(), nullptr);
    EXPECT_EQ(run.world.time().timeScale, 1);
    run.Seconds(run.sdk.settings().loadSeconds + 2 * kFrame);  // the next video loads itself
    EXPECT_EQ(run.recorder->Kinds(), c.events);
    EXPECT_TRUE(run.sdk.IsRewardedVideoAvailable());
    // Find returns null in the quit case, where there is no reward to examine; the list comparison
    // above has already settled whether one was due.
    if (const EventRecorder::Seen* rewarded = run.recorder->Find(K::RewardedVideoAdRewarded)) {
      EXPECT_EQ(rewarded->event.placement.rewardName, "Gold");
      EXPECT_EQ(rewarded->event.placement.rewardAmount, 25);
    }
    // Both ends of the list are availability changes: the first says the shown video is gone, the
    // last that its successor has loaded.
    EXPECT_FALSE(run.recorder->seen.front().event.available);
    EXPECT_TRUE(run.recorder->seen.back().event.available);
  }
}

TEST(AdSdk, AWindowsPlayerClosesAdsOnlyOnceTheirCloseButtonIsUp) {
  AdSdkSettings settings;
  settings.interstitialSeconds = 2;
  settings.rewardedSeconds = 3;
  SdkRun run(settings);
  // Turns off closing by time. Ads now stay until CloseAd succeeds, which the waits below run past
  // the ad lengths to show.
  run.sdk.SetPlayerClosesAds(true);
  run.Ready();

  run.sdk.ShowInterstitial();
  run.Seconds(1);
  // Refused at 1 s of a 2 s interstitial. A refused close must leave the ad up, as the check after
  // the longer wait confirms.
  EXPECT_FALSE(run.sdk.CloseAd());
  run.Seconds(5);  // the player takes their time: nothing closes by itself
  ASSERT_NE(run.sdk.adOnScreen(), nullptr);
  run.sdk.ClickAd();
  EXPECT_TRUE(run.sdk.CloseAd());
  // The time scale is restored inside CloseAd. The closed event, like the others, needs the next
  // frame.
  EXPECT_EQ(run.world.time().timeScale, 1);
  run.Frames(1);
  EXPECT_EQ(run.recorder->Count(AdEventKind::InterstitialAdClicked), 1);
  EXPECT_EQ(run.recorder->Count(AdEventKind::InterstitialAdClosed), 1);

  // Closed early: no reward. Closed after the end: the reward came at the end, before the close.
  run.sdk.ShowRewardedVideo();
  run.Seconds(1);
  // Unlike the interstitial, a rewarded video can be closed before its end, here at 1 s of 3 s, at
  // the cost of the reward.
  EXPECT_TRUE(run.sdk.CloseAd());
  // Waits for the next video to load itself, since the one just closed is spent and a second show
  // would otherwise find nothing.
  run.Seconds(run.sdk.settings().loadSeconds + 2 * kFrame);
  EXPECT_EQ(run.recorder->Count(AdEventKind::RewardedVideoAdRewarded), 0);
  run.sdk.ShowRewardedVideo();
  // Just past the end of the 3 s video: the reward has been delivered while the ad is still on
  // screen waiting for the player.
  run.Seconds(3.1f);
  ASSERT_NE(run.sdk.adOnScreen(), nullptr);
  EXPECT_TRUE(run.sdk.adOnScreen()->rewardEarned);
  EXPECT_EQ(run.recorder->Count(AdEventKind::RewardedVideoAdRewarded), 1);
  EXPECT_TRUE(run.sdk.CloseAd());
  run.Frames(1);
  // One close from the video left early and one from the video seen to its end.
  EXPECT_EQ(run.recorder->Count(AdEventKind::RewardedVideoAdClosed), 2);
  EXPECT_FALSE(run.sdk.CloseAd());  // nothing on screen
}

TEST(AdSdk, AShowFailureFromTheSettingsOpensNothingAndSpendsTheAd) {
  AdSdkSettings settings;
  // A non-zero code makes every show fail with this error, even though the ads have loaded
  // normally in Ready.
  settings.showFailure = {520, "ad expired"};
  SdkRun run(settings);
  run.Ready();
  run.sdk.ShowInterstitial();
  run.sdk.ShowRewardedVideo();
  // Checked before any frame runs: neither show may put an ad up or stop the game clock, even for
  // a moment.
  EXPECT_EQ(run.sdk.adOnScreen(), nullptr);
  EXPECT_EQ(run.world.time().timeScale, 1);
  run.Frames(1);
  for (AdEventKind kind : {AdEventKind::InterstitialAdShowFailed, AdEventKind::RewardedVideoAdShowFailed}) {
    const EventRecorder::Seen* failed = run.recorder->Find(kind);
    ASSERT_NE(failed, nullptr) << ToString(kind);
    EXPECT_EQ(failed->event.error.code, 520);
    EXPECT_EQ(failed->event.error.description, "ad expired");
  }
  EXPECT_EQ(run.recorder->Find(AdEventKind::InterstitialAdOpened), nullptr);
  EXPECT_EQ(run.recorder->Find(AdEventKind::RewardedVideoAdOpened), nullptr);
  // The failed show still used up the loaded interstitial, so the game has to request another.
  EXPECT_FALSE(run.sdk.IsInterstitialReady());
  run.Seconds(run.sdk.settings().loadSeconds + 2 * kFrame);
  EXPECT_TRUE(run.sdk.IsRewardedVideoAvailable());  // rewarded videos load again by themselves
  EXPECT_FALSE(run.sdk.IsInterstitialReady());      // interstitials wait to be asked
}

TEST(AdSdk, SubscriptionsAreOncePerSubscriberAndEndWithIt) {
  SdkRun run;
  AdSdk& sdk = run.sdk;
  int first = 0, second = 0, thrower = 0;
  SceneObject& a = run.world.CreateObject("A");
  SceneObject& b = run.world.CreateObject("B");
  SceneObject& c = run.world.CreateObject("C");
  sdk.Subscribe(AdEventKind::BannerAdClicked, a, [&](const AdEvent&) { ++first; });
  // Adds 100 rather than 1, so that the final value of first would reveal whether this handler ran
  // instead of, or in addition to, the one above.
  sdk.Subscribe(AdEventKind::BannerAdClicked, a, [&](const AdEvent&) { first += 100; });  // ignored
  // Subscribed between a and b, so that the exception is thrown before the handler of b has had
  // its turn.
  sdk.Subscribe(AdEventKind::BannerAdClicked, c, [&](const AdEvent&) {
    ++thrower;
    throw std::runtime_error("boom");
  });
  sdk.Subscribe(AdEventKind::BannerAdClicked, b, [&](const AdEvent&) { ++second; });
  const int recorderSubscriptions = kAdEventKindCount;
  // Four calls were made above, but the repeated one for a does not count, which leaves three
  // beside those of the recorder.
  EXPECT_EQ(sdk.subscriptionCount(), recorderSubscriptions + 3);

  AdEvent click;
  click.kind = AdEventKind::BannerAdClicked;
  sdk.Raise(click);
  run.Frames(1);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(thrower, 1);
  EXPECT_EQ(second, 1);  // a failing handler does not stop the next
  EXPECT_TRUE(run.world.log().Contains("Ad SDK: a handler of BannerAdClicked failed: boom"));

  sdk.Unsubscribe(a);
  run.world.DestroyImmediate(b);  // gone without unsubscribing
  // Of the three, only c is left: a unsubscribed, and b was dropped because its object no longer
  // exists.
  EXPECT_EQ(sdk.subscriptionCount(), recorderSubscriptions + 1);
  sdk.Raise(click);
  run.Frames(1);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  // A handler that threw is kept and called again for the next event.
  EXPECT_EQ(thrower, 2);
  EXPECT_EQ(run.recorder->Count(AdEventKind::BannerAdClicked), 2);
  EXPECT_EQ(run.world.log().Count(
                "Ad SDK: a subscriber was destroyed without unsubscribing; unsubscribe when it is destroyed"),
            1);
}

TEST(AdSdk, RecordsEveryCallWithItsArgument) {
  SdkRun run;
  AdSdk& sdk = run.sdk;
  sdk.ValidateIntegration();
  sdk.Init("");
  EXPECT_FALSE(sdk.initialized());
  sdk.Init("0a1b2c3d");
  EXPECT_TRUE(sdk.initialized());
  sdk.LoadBanner(AdBannerSize::Banner, AdBannerPosition::Top);
  sdk.DestroyBanner();
  sdk.OnApplicationPause(true);
  sdk.OnApplicationPause(false);
  sdk.SetConsent(true);
  EXPECT_EQ(sdk.consent(), true);
  sdk.IsRewardedVideoAvailable();
  // Writes each call as "Operation(argument)" so that order, names and arguments are compared
  // together. Several arguments share one string, as in "LoadBanner(BANNER, Top)". The plain
  // getters initialized() and consent() leave no entry, while IsRewardedVideoAvailable does.
  std::vector<std::string> record;
  for (const AdCall& call : sdk.calls())
    record.push_back(std::string(ToString(call.operation)) + "(" + call.argument + ")");
  EXPECT_EQ(record, (std::vector<std::string>{"ValidateIntegration()", "Init()", "Init(0a1b2c3d)",
                                              "LoadBanner(BANNER, Top)", "DestroyBanner()",
                                              "OnApplicationPause(true)", "OnApplicationPause(false)",
                                              "SetConsent(true)", "IsRewardedVideoAvailable()"}));
  // Counts calls and not successes: the Init that left initialized() false is included.
  EXPECT_EQ(sdk.CallCount(AdOperation::Init), 2);
  EXPECT_EQ(sdk.CallCount(AdOperation::LoadInterstitial), 0);
  run.Seconds(2);
  EXPECT_FALSE(sdk.banner()) << "a destroyed banner's load must not show it";
}

TEST(AdSdk, ThePausedAppStopsTheSdksClock) {
  AdSdkSettings settings;
  settings.loadSeconds = 1;
  SdkRun run(settings);
  run.sdk.Init("0a1b2c3d");
  run.sdk.LoadInterstitial();
  run.sdk.OnApplicationPause(true);
  // Three times the load time passes in frames, yet none of it counts towards the load while the
  // app is paused.
  run.Seconds(3);
  EXPECT_FALSE(run.sdk.IsInterstitialReady());
  run.sdk.OnApplicationPause(false);
  // The pause began right after the request, so the full 1 s is still to run; 1.1 s covers it.
  run.Seconds(1.1f);
  EXPECT_TRUE(run.sdk.IsInterstitialReady());
}

TEST(AdSdk, ASeedGivesTheSameFillEveryRun) {
  // Plays 24 loads in a fresh world and returns one letter for each, y for filled and n for not,
  // so that two runs can be compared as strings.
  auto outcomes = [](int seed) {
    AdSdkSettings settings;
    settings.fill = 0.5f;
    // With no load time, a single frame is enough to settle each request.
    settings.loadSeconds = 0;
    settings.seed = seed;
    SdkRun run(settings);
    run.sdk.Init("0a1b2c3d");
    std::string out;
    for (int i = 0; i < 24; ++i) {
      run.sdk.LoadInterstitial();
      run.Frames(1);
      out += run.sdk.IsInterstitialReady() ? 'y' : 'n';
      // A filled ad has to be shown and closed before the next request. Otherwise it would stay
      // ready, and the following letters would be y whatever the new draw gave.
      if (run.sdk.IsInterstitialReady()) {
        run.sdk.ShowInterstitial();
        while (run.sdk.adOnScreen())
          run.Frames(1);
      }
    }
    return out;
  };
  const std::string first = outcomes(7);
  EXPECT_EQ(outcomes(7), first);
  // Both letters must occur, because a fill that ignored the draw and gave 24 equal letters would
  // also repeat itself from run to run.
  EXPECT_NE(first.find('y'), std::string::npos);
  EXPECT_NE(first.find('n'), std::string::npos);
  EXPECT_NE(outcomes(8), first);
}

// ---- The scene's "ads" section ----------------------------------------------------------------------

fs::path SceneDir() {
  // The process id keeps test processes that run at the same time out of each other's files.
  // Within one process the same directory is used again, and files of the same name are
  // overwritten.
  fs::path dir = fs::temp_directory_path() / ("wf_ads_scene_" + std::to_string(getpid()));
  fs::create_directories(dir);
  return dir;
}

std::string SceneWithAds(const std::string& name, const std::string& section) {
  // An empty section leaves out the whole "settings" key, so "Plain" becomes {"kind": "scene",
  // "name": "Plain", "objects": []}. The section is inserted as raw JSON, which lets a test pass
  // something that is not an object.
  const std::string settings = section.empty() ? "" : R"("settings": {"ads": )" + section + "}, ";
  return R"({"kind": "scene", "name": ")" + name + R"(", )" + settings + R"("objects": []})";
}

TEST(AdSdk, TheScenesSectionSetsTheBehaviourAndALaterSceneWithoutOneTheDefaults) {
  const fs::path dir = SceneDir();
  // The stream is a temporary that is destroyed at the end of the statement, so the file is
  // written out and closed before the scene is loaded.
  std::ofstream(dir / "Stingy.json") << SceneWithAds(
      "Stingy", R"({"fill": 0.25, "loadSeconds": 2, "showFailure": {"code": 7, "description": "x"}})");
  std::ofstream(dir / "Plain.json") << SceneWithAds("Plain", "");
  World world;
  world.assets().SetRoot(dir);
  AdSdk& sdk = world.GetSystem<AdSdk>();
  Diagnostics diagnostics;
  ASSERT_TRUE(world.scenes().LoadNow("Stingy.json", diagnostics)) << diagnostics.ToString();
  EXPECT_FLOAT_EQ(sdk.settings().fill, 0.25f);
  EXPECT_FLOAT_EQ(sdk.settings().loadSeconds, 2);
  EXPECT_EQ(sdk.settings().showFailure.code, 7);
  // A key that the section does not mention keeps its default.
  EXPECT_FLOAT_EQ(sdk.settings().rewardedSeconds, AdSdkSettings{}.rewardedSeconds);

  AdSdkSettings fixed;
  fixed.fill = 0;
  // The override outranks the scene: the same file that gave 0.25 above now leaves fill at 0.
  sdk.SetSettingsOverride(fixed);
  ASSERT_TRUE(world.scenes().LoadNow("Stingy.json", diagnostics)) << diagnostics.ToString();
  EXPECT_FLOAT_EQ(sdk.settings().fill, 0);
  // Removes the override, so that the next load takes its settings from the scene again. Without
  // this, the check for defaults would see the fixed 0.
  sdk.SetSettingsOverride(std::nullopt);
  ASSERT_TRUE(world.scenes().LoadNow("Plain.json", diagnostics)) << diagnostics.ToString();
  // These are the defaults, not values left over from the Stingy scene, which had 0.25 and 7.
  EXPECT_FLOAT_EQ(sdk.settings().fill, 1);
  EXPECT_EQ(sdk.settings().showFailure.code, 0);
}

TEST(AdSdk, BadSettingsAreRefusedWithTheirPlace) {
  // The error is a part of the expected message and begins with the JSON path of the bad value, so
  // each case proves where the mistake is reported.
  struct Case {
    const char* name;
    const char* section;
    const char* error;
  };
  // The numeric cases lie just outside what is accepted, such as 31 s for an interstitial. A show
  // failure needs both its code and its description, so each half is also tried alone.
  const Case cases[] = {
      {"fill above one", R"({"fill": 1.5})", "/settings/ads/fill: fill: expected a chance from 0"},
      {"negative load time", R"({"loadSeconds": -1})",
       "/settings/ads/loadSeconds: loadSeconds: expected a time"},
      {"endless interstitial", R"({"interstitialSeconds": 31})", "/settings/ads/interstitialSeconds"},
      {"too short a video", R"({"rewardedSeconds": 0.1})", "/settings/ads/rewardedSeconds"},
      {"a failure without its description", R"({"showFailure": {"code": 3}})",
       "/settings/ads/showFailure: showFailure: expected a description"},
      {"a description without a code", R"({"showFailure": {"description": "x"}})",
       "/settings/ads/showFailure: showFailure: expected a non-zero code"},
      {"negative reward", R"({"rewardAmount": -5})", "/settings/ads/rewardAmount"},
      {"misspelt key", R"({"fil": 1})", "/settings/ads/fil"},
      {"not an object", R"(true)", "/settings/ads"},
  };
  const fs::path dir = SceneDir();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(dir / "Bad.json") << SceneWithAds("Bad", c.section);
    // A new world for every case, because Bad.json is rewritten each time under the same name and
    // neither loaded assets nor settings may carry over.
    World world;
    world.assets().SetRoot(dir);
    Diagnostics diagnostics;
    EXPECT_FALSE(world.scenes().LoadNow("Bad.json", diagnostics));
    EXPECT_NE(diagnostics.ToString().find(c.error), std::string::npos) << diagnostics.ToString();
    // A fill of 1 is the default, so a rejected section has left the settings untouched, including
    // in the case that asked for 1.5.
    EXPECT_FLOAT_EQ(world.GetSystem<AdSdk>().settings().fill, 1);  // nothing applied
  }
}

}  // namespace
}  // namespace wf
