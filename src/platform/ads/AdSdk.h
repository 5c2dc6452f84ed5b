// AdSdk: the ad mediation SDK of one World. No ad network is reachable from this game's builds, so this
// is a local stand-in that behaves like one: initialise with an app key, load and show interstitials,
// rewarded videos that load themselves, a banner, consent and the app's pause, and events for all of it.
//
// - Events are queued and delivered on the main thread between frames (at the start of the next World
//   frame), never inside the call that caused them. A handler's own calls queue their events for the
//   frame after.
// - Its clock is real (unscaled) time, stopped while the app is paused: loads finish and videos play
//   while game time stands still. While a full-screen ad is up, game time stops (time scale 0) and comes
//   back when it closes, as when a phone's ad covers the game.
// - Behaviour comes from the "ads" section of a scene's settings (AdSdkSettings), or from an override
//   that tests and scenario runs set for every scene: fill, load time, show failures, how long ads stay
//   up and whether the player watches rewarded videos to the end. Every random draw comes from the SDK's
//   own seeded source, so a run is the same every time and does not disturb the game's random numbers.
// - Every call is recorded (calls()); Raise queues any event, for the ones the stand-in never makes by
//   itself (demand-only instances, offerwall credits).
// - Without a window (SetPlayerClosesAds(false), the default) the SDK closes full-screen ads itself as
//   the settings say. A window that draws the ads sets it and closes them on the player's click.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ads/AdEvent.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"

namespace wf {

template <class T>
class Describer;

// How the stand-in behaves. Read from the "ads" section of a scene's settings; fields left out keep
// these defaults.
struct AdSdkSettings {
  float fill = 1;                    // chance 0..1 that a load finds an ad
  float loadSeconds = 0.5f;          // real seconds, 0..30: how long a load takes to succeed or fail
  float interstitialSeconds = 3;     // real seconds, 0..30: until an interstitial's close button shows
  float rewardedSeconds = 8;         // real seconds, 0.5..120: the length of a rewarded video
  bool watchRewardedToEnd = true;    // false: the SDK's simulated player quits videos halfway, unrewarded
  AdError showFailure;               // code 0: shows succeed; else every show fails with this error
  std::string rewardName = "Coins";  // the placement's reward, as the network reports it
  int rewardAmount = 1;              // >= 0
  int seed = 1;                      // the SDK's own random source; a change reseeds it

  static void Describe(Describer<AdSdkSettings>& d);
};

enum class AdOperation {
  ValidateIntegration,
  Init,
  LoadInterstitial,
  IsInterstitialReady,
  ShowInterstitial,
  IsRewardedVideoAvailable,
  ShowRewardedVideo,
  LoadBanner,
  DestroyBanner,
  OnApplicationPause,
  SetConsent,
};
std::string_view ToString(AdOperation operation);

struct AdCall {
  AdOperation operation;
  std::string argument;  // "BANNER, Top", "true"; empty for most
  double time;           // the World's unscaled time of the call
};

enum class AdBannerSize {
  Banner,       // 320 x 50 points, the standard
  LargeBanner,  // 320 x 90
  Rectangle,    // 300 x 250
};
enum class AdBannerPosition { Top, Bottom };
std::string_view ToString(AdBannerSize size);
std::string_view ToString(AdBannerPosition position);

// A full-screen ad that is up, for the window that draws it.
struct AdOnScreen {
  enum class Kind { Interstitial, RewardedVideo };
  Kind kind = Kind::Interstitial;
  double shownSeconds = 0;  // real seconds since it opened
  float closeAfter = 0;     // seconds from opening until it can be closed (0: at once)
  float videoSeconds = 0;   // a rewarded video's length; 0 for interstitials
  bool rewardEarned = false;
};

struct AdBanner {
  AdBannerSize size = AdBannerSize::Banner;
  AdBannerPosition position = AdBannerPosition::Top;

  // Where the banner lies on a canvas of that size (pixels, origin bottom-left), centred on its edge:
  // the window draws it there, and it takes the clicks that land on it before the game's UI does.
  struct Area {
    float x = 0, y = 0, width = 0, height = 0;
  };
  Area CanvasArea(float canvasWidth, float canvasHeight) const;
};

class AdSdk final : public WorldSystem {
 public:
  static constexpr SystemOrder kFrameOrder = SystemOrder::Ads;
  explicit AdSdk(World& world);
  ~AdSdk() override;

  // --- Operations the game calls -------------------------------------------------------------------
  void ValidateIntegration();
  // Any non-empty key initialises; an empty one leaves the SDK uninitialised (loads fail).
  void Init(std::string_view appKey);
  void LoadInterstitial();
  bool IsInterstitialReady();
  void ShowInterstitial();
  bool IsRewardedVideoAvailable();
  void ShowRewardedVideo();
  // Shows the banner once it has loaded; a banner already there is replaced.
  void LoadBanner(AdBannerSize size, AdBannerPosition position);
  void DestroyBanner();
  // The app went to the background (true) or came back: the SDK's clock stops meanwhile.
  void OnApplicationPause(bool paused);
  void SetConsent(bool consent);

  // --- Events --------------------------------------------------------------------------------------
  using Handler = std::function<void(const AdEvent&)>;
  // Calls `handler` for every event of `kind` while `subscriber` lives. A second subscription of the
  // same kind by the same subscriber is ignored. A subscriber unsubscribes before it is destroyed; one
  // that does not is never called again, and the SDK logs that it was left behind.
  void Subscribe(AdEventKind kind, const Object& subscriber, Handler handler);
  // Removes every subscription of `subscriber`.
  void Unsubscribe(const Object& subscriber);
  // Subscriptions held, those of live subscribers only.
  int subscriptionCount() const;
  // Queues an event, delivered between frames like the SDK's own.
  void Raise(AdEvent event);

  // --- Behaviour -----------------------------------------------------------------------------------
  const AdSdkSettings& settings() const { return override_ ? *override_ : settings_; }
  // A scene's "ads" section (the scene loader calls it at every load).
  void SetSceneSettings(const AdSdkSettings& sceneSettings);
  // Settings that win over every scene's section until cleared (tests, scenario runs).
  void SetSettingsOverride(std::optional<AdSdkSettings> settings);
  // True when a window's player closes full-screen ads (CloseAd); false: the SDK closes them itself.
  void SetPlayerClosesAds(bool value) { playerClosesAds_ = value; }
  bool playerClosesAds() const { return playerClosesAds_; }

  // --- State, for the window and tests -------------------------------------------------------------
  bool initialized() const { return initialized_; }
  std::optional<bool> consent() const { return consent_; }
  // The interstitial or rewarded video on screen, or null.
  const AdOnScreen* adOnScreen() const { return onScreen_ ? &*onScreen_ : nullptr; }
  std::optional<AdBanner> banner() const {
    return bannerShown_ ? std::optional<AdBanner>(banner_) : std::nullopt;
  }
  // The player pressed the close button of the ad on screen. False (and nothing happens) when there is
  // none or its close button is not up yet. A rewarded video closed before its end earns nothing.
  bool CloseAd();
  // The player tapped the ad on screen or the banner.
  void ClickAd();
  void ClickBanner();

  const std::vector<AdCall>& calls() const { return calls_; }
  int CallCount(AdOperation operation) const;
  void ClearCalls() { calls_.clear(); }

  // --- World hooks ---------------------------------------------------------------------------------
  // Advances loads and the ad on screen, then delivers what is queued.
  void BeginFrame(float unscaledDt) override;

 private:
  enum class LoadState { None, Loading, Ready };
  struct Subscription {
    AdEventKind kind;
    const Object* key;
    Ref<Object> subscriber;
    Handler handler;
    int id;
  };

  void Record(AdOperation operation, std::string argument = {});
  void Queue(AdEvent event);
  void Queue(AdEventKind kind);
  void QueueError(AdEventKind kind, int code, std::string description);
  bool DrawFill();
  void StartRewardedLoad(double delay);
  void SetRewardedAvailable(bool available);
  void Open(AdOnScreen::Kind kind);
  void Close();
  void FinishVideo();
  AdEvent Impression(std::string adUnit) const;
  void Deliver();
  // Forgets the subscriptions of destroyed subscribers, with a log line for each such subscriber.
  void DropDestroyedSubscribers();

  World& world_;
  AdSdkSettings settings_;
  std::optional<AdSdkSettings> override_;
  RandomSource random_;
  int seededWith_ = 0;
  bool playerClosesAds_ = false;

  double clock_ = 0;  // real seconds while the app is not paused
  bool appPaused_ = false;
  bool initialized_ = false;
  std::optional<bool> consent_;

  LoadState interstitial_ = LoadState::None;
  double interstitialDoneAt_ = 0;
  LoadState rewarded_ = LoadState::None;
  double rewardedDoneAt_ = 0;
  bool rewardedAvailableReported_ = false;
  bool bannerLoading_ = false;
  bool bannerShown_ = false;
  double bannerDoneAt_ = 0;
  AdBanner banner_;

  std::optional<AdOnScreen> onScreen_;
  double openedAt_ = 0;
  float timeScaleBefore_ = 1;

  std::vector<AdEvent> queue_;
  std::vector<Subscription> subscriptions_;
  int nextSubscriptionId_ = 1;
  std::vector<AdCall> calls_;
};

}  // namespace wf
