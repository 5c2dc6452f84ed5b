/*
 * Simulates an ad network on a clock of its own: calls change the state of an interstitial, a
 * rewarded video and a banner, and the results are reported as queued events. A load only notes a
 * due time; BeginFrame advances clock_, settles the loads that have come due with a random draw,
 * moves the ad on screen along and then lets Deliver empty the queue. Full-screen ads pass through
 * Open and Close, which share onScreen_, openedAt_ and the World's time scale. Init with a key has
 * to come before loads, and a show needs a load that has reached Ready in an earlier BeginFrame.
 */
#include "platform/ads/AdSdk.h"

#include <algorithm>
#include <exception>

namespace wf {

namespace {
// Clock comparisons: the clock is a sum of frame steps, so a due time can be missed by rounding.
constexpr double kClockEpsilon = 1e-6;
// A rewarded video that found no fill is asked for again after this many real seconds, as networks do.
constexpr double kRewardedRetrySeconds = 5;
constexpr const char* kNetworkName = "wildfront-local";
// Shared by the reward, click and impression events, so a handler can match them by placement
// name.
constexpr const char* kRewardedPlacement = "DefaultRewardedVideo";
constexpr const char* kInterstitialPlacement = "DefaultInterstitial";
}  // namespace

// Sizes are the points times 1.5, so 320 x 90 becomes 480 x 135. The origin is bottom-left, so a
// top banner is lowered by its own height: a Rectangle at the top of a 960 x 640 canvas gets x =
// (960 - 450) / 2 = 255 and y = 640 - 375 = 265. Nothing is clamped; a canvas narrower than the
// banner gives a negative x.
AdBanner::Area AdBanner::CanvasArea(float canvasWidth, float canvasHeight) const {
  // Phone banners are 320 x 50 points; the canvas is about one and a half phone widths across.
  float width = 480, height = 75;
  if (size == AdBannerSize::LargeBanner) height = 135;
  if (size == AdBannerSize::Rectangle) width = 450, height = 375;
  const float y = position == AdBannerPosition::Top ? canvasHeight - height : 0;
  return {(canvasWidth - width) * 0.5f, y, width, height};
}

std::string_view ToString(AdOperation operation) {
  switch (operation) {
    case AdOperation::ValidateIntegration:
      return "ValidateIntegration";
    case AdOperation::Init:
      return "Init";
    case AdOperation::LoadInterstitial:
      return "LoadInterstitial";
    case AdOperation::IsInterstitialReady:
      return "IsInterstitialReady";
    case AdOperation::ShowInterstitial:
      return "ShowInterstitial";
    case AdOperation::IsRewardedVideoAvailable:
      return "IsRewardedVideoAvailable";
    case AdOperation::ShowRewardedVideo:
      return "ShowRewardedVideo";
    case AdOperation::LoadBanner:
      return "LoadBanner";
    case AdOperation::DestroyBanner:
      return "DestroyBanner";
    case AdOperation::OnApplicationPause:
      return "OnApplicationPause";
    case AdOperation::SetConsent:
      return "SetConsent";
  }
  // Reached only by a value outside the enum. With no default case, compilers that check switches
  // can point out an enumerator added without a name.
  return "unknown ad operation";
}

// These spellings end up in the recorded argument of LoadBanner, as in "BANNER, Top"; changing one
// changes what calls() reports.
std::string_view ToString(AdBannerSize size) {
  switch (size) {
    case AdBannerSize::Banner:
      return "BANNER";
    case AdBannerSize::LargeBanner:
      return "LARGE";
    case AdBannerSize::Rectangle:
      return "RECTANGLE";
  }
  return "unknown banner size";
}

std::string_view ToString(AdBannerPosition position) {
  return position == AdBannerPosition::Top ? "Top" : "Bottom";
}

// random_ is seeded from settings_, which works because the header declares settings_ first;
// members are initialised in declaration order.
AdSdk::AdSdk(World& world) : world_(world), random_(static_cast<uint64_t>(settings_.seed)) {
  seededWith_ = settings_.seed;
}

AdSdk::~AdSdk() = default;

// ---- Operations -------------------------------------------------------------------------------------

void AdSdk::ValidateIntegration() {
  Record(AdOperation::ValidateIntegration);
}

// The call is recorded even when it has no effect. After the first non-empty key, further calls
// change nothing, so the rewarded load and the offerwall event are started once.
void AdSdk::Init(std::string_view appKey) {
  Record(AdOperation::Init, std::string(appKey));
  if (appKey.empty() || initialized_) return;
  // Set before the load below, because StartRewardedLoad does nothing while the SDK is
  // uninitialised.
  initialized_ = true;
  StartRewardedLoad(settings().loadSeconds);
  AdEvent offerwall;
  offerwall.kind = AdEventKind::OfferwallAvailable;
  offerwall.available = false;  // this network has no offerwall
  Queue(std::move(offerwall));
}

void AdSdk::LoadInterstitial() {
  Record(AdOperation::LoadInterstitial);
  if (!initialized_) {
    QueueError(AdEventKind::InterstitialAdLoadFailed, AdErrorCode::NotInitialised,
               "the SDK is not initialised");
    return;
  }
  if (interstitial_ != LoadState::None) return;  // one is loading or ready already
  interstitial_ = LoadState::Loading;
  // The load time is fixed here; settings changed while the load runs do not move its end.
  interstitialDoneAt_ = clock_ + settings().loadSeconds;
}

bool AdSdk::IsInterstitialReady() {
  Record(AdOperation::IsInterstitialReady);
  return interstitial_ == LoadState::Ready;
}

// The checks run in this order, so a show during another ad reports AlreadyShowing and keeps a
// loaded interstitial for later. Only a show that passes both checks uses the ad up.
void AdSdk::ShowInterstitial() {
  Record(AdOperation::ShowInterstitial);
  if (onScreen_) {
    QueueError(AdEventKind::InterstitialAdShowFailed, AdErrorCode::AlreadyShowing, "an ad is on screen");
    return;
  }
  if (interstitial_ != LoadState::Ready) {
    QueueError(AdEventKind::InterstitialAdShowFailed, AdErrorCode::NotReady, "no interstitial loaded");
    return;
  }
  interstitial_ = LoadState::None;  // an ad is shown once, whether the show works or not
  if (const AdError& failure = settings().showFailure; failure.code != 0) {
    QueueError(AdEventKind::InterstitialAdShowFailed, failure.code, failure.description);
    return;
  }
  Open(AdOnScreen::Kind::Interstitial);
  Queue(AdEventKind::InterstitialAdOpened);
  Queue(AdEventKind::InterstitialAdShowSucceeded);
  Queue(Impression("interstitial"));
}

bool AdSdk::IsRewardedVideoAvailable() {
  Record(AdOperation::IsRewardedVideoAvailable);
  return rewarded_ == LoadState::Ready;
}

void AdSdk::ShowRewardedVideo() {
  Record(AdOperation::ShowRewardedVideo);
  if (onScreen_) {
    QueueError(AdEventKind::RewardedVideoAdShowFailed, AdErrorCode::AlreadyShowing, "an ad is on screen");
    return;
  }
  if (rewarded_ != LoadState::Ready) {
    QueueError(AdEventKind::RewardedVideoAdShowFailed, AdErrorCode::NotReady, "no rewarded video loaded");
    return;
  }
  rewarded_ = LoadState::None;
  // Queued ahead of the failure or opened events below, so handlers hear that the video is gone
  // before they hear how the show went.
  SetRewardedAvailable(false);
  if (const AdError& failure = settings().showFailure; failure.code != 0) {
    QueueError(AdEventKind::RewardedVideoAdShowFailed, failure.code, failure.description);
    // A failed show never reaches Close, which otherwise starts the next load; without this no
    // rewarded video would become available again.
    StartRewardedLoad(settings().loadSeconds);
    return;
  }
  Open(AdOnScreen::Kind::RewardedVideo);
  Queue(AdEventKind::RewardedVideoAdOpened);
  Queue(AdEventKind::RewardedVideoAdStarted);
  Queue(Impression("rewarded_video"));
}

void AdSdk::LoadBanner(AdBannerSize size, AdBannerPosition position) {
  Record(AdOperation::LoadBanner, std::string(ToString(size)) + ", " + std::string(ToString(position)));
  if (!initialized_) {
    QueueError(AdEventKind::BannerAdLoadFailed, AdErrorCode::NotInitialised, "the SDK is not initialised");
    return;
  }
  // A banner on screen disappears at once, before its replacement has loaded, and stays away if
  // that load finds no fill. Calling again during a load restarts the wait with the new size and
  // position.
  banner_ = AdBanner{size, position};
  bannerShown_ = false;
  bannerLoading_ = true;
  bannerDoneAt_ = clock_ + settings().loadSeconds;
}

void AdSdk::DestroyBanner() {
  Record(AdOperation::DestroyBanner);
  // Clearing both flags also cancels a load in progress, so no banner event follows from it.
  bannerShown_ = false;
  bannerLoading_ = false;
}

void AdSdk::OnApplicationPause(bool paused) {
  Record(AdOperation::OnApplicationPause, paused ? "true" : "false");
  appPaused_ = paused;
}

void AdSdk::SetConsent(bool consent) {
  Record(AdOperation::SetConsent, consent ? "true" : "false");
  consent_ = consent;
}

// ---- Events -----------------------------------------------------------------------------------------

void AdSdk::Subscribe(AdEventKind kind, const Object& subscriber, Handler handler) {
  // Has to come before the duplicate check: keys are plain addresses, and a new object placed
  // where a destroyed subscriber lay would match the old entry and be ignored.
  DropDestroyedSubscribers();
  for (const Subscription& s : subscriptions_)
    if (s.kind == kind && s.key == &subscriber) return;
  // The key keeps the address for comparison after the object is gone, while the Ref tells whether
  // it still lives. Ids grow and are not reused, so Deliver can look up an entry after the list
  // has changed.
  subscriptions_.push_back(Subscription{kind, &subscriber, Ref<Object>(const_cast<Object*>(&subscriber)),
                                        std::move(handler), nextSubscriptionId_++});
}

// May be called from inside a handler: Deliver keeps ids and a copy of the running handler across
// the call, not iterators into this list.
void AdSdk::Unsubscribe(const Object& subscriber) {
  std::erase_if(subscriptions_, [&](const Subscription& s) { return s.key == &subscriber; });
}

// Filters instead of counting the whole list, because entries of destroyed subscribers stay until
// the next Subscribe or Deliver.
int AdSdk::subscriptionCount() const {
  return static_cast<int>(std::count_if(subscriptions_.begin(), subscriptions_.end(),
                                        [](const Subscription& s) { return bool(s.subscriber); }));
}

void AdSdk::Raise(AdEvent event) {
  Queue(std::move(event));
}

void AdSdk::DropDestroyedSubscribers() {
  // Collects each address once, so a subscriber left behind with three subscriptions gives one log
  // line, not three.
  std::vector<const Object*> dropped;
  for (const Subscription& s : subscriptions_)
    if (!s.subscriber && std::find(dropped.begin(), dropped.end(), s.key) == dropped.end())
      dropped.push_back(s.key);
  if (dropped.empty()) return;
  // Their handlers are never called (the subscriber is gone), but a subscriber that does not clean up
  // after itself is a bug worth seeing.
  for (size_t i = 0; i < dropped.size(); ++i)
    world_.log().Write(
        "Ad SDK: a subscriber was destroyed without unsubscribing; unsubscribe when it is destroyed",
        world_.time().time);
  std::erase_if(subscriptions_, [](const Subscription& s) { return !s.subscriber; });
}

void AdSdk::Deliver() {
  // Comes before the empty-queue return, so subscribers left behind are logged in frames without
  // events too.
  DropDestroyedSubscribers();
  if (queue_.empty()) return;
  // Events queued by the handlers below wait for the next frame.
  std::vector<AdEvent> events;
  // Leaves queue_ empty for what handlers add, so a handler that causes the event it listens to
  // runs once a frame instead of looping here.
  events.swap(queue_);
  for (const AdEvent& event : events) {
    // By id, looked up again before each call: a handler may destroy or unsubscribe a later one.
    std::vector<int> ids;
    // Collected anew for each event, in order of subscription. A handler added during one event
    // misses that event but can hear the next one of the same batch.
    for (const Subscription& s : subscriptions_)
      if (s.kind == event.kind && s.subscriber) ids.push_back(s.id);
    for (int id : ids) {
      auto it = std::find_if(subscriptions_.begin(), subscriptions_.end(),
                             [id](const Subscription& s) { return s.id == id; });
      if (it == subscriptions_.end() || !it->subscriber) continue;
      Handler handler = it->handler;  // the list may grow while it runs
      // One failing handler is logged and the rest still run; an exception that escaped would also
      // lose the remaining events, which are no longer in queue_.
      try {
        handler(event);
      } catch (const std::exception& e) {
        world_.log().Write(
            "Ad SDK: a handler of " + std::string(ToString(event.kind)) + " failed: " + e.what(),
            world_.time().time);
      } catch (...) {
        world_.log().Write("Ad SDK: a handler of " + std::string(ToString(event.kind)) + " failed",
                           world_.time().time);
      }
    }
  }
}

// ---- Behaviour --------------------------------------------------------------------------------------

void AdSdk::SetSceneSettings(const AdSdkSettings& sceneSettings) {
  settings_ = sceneSettings;
  // Compares the seed in effect, so under an override a scene's seed does not restart the
  // sequence. Two scenes that both use seed 1 carry on with one sequence.
  if (settings().seed != seededWith_) {
    seededWith_ = settings().seed;
    random_.Seed(static_cast<uint64_t>(seededWith_));
  }
}

void AdSdk::SetSettingsOverride(std::optional<AdSdkSettings> settings) {
  override_ = std::move(settings);
  // The parameter hides the method, hence this->. Setting an override with seed 7 over a scene
  // with seed 1 reseeds with 7; clearing it reseeds with 1.
  if (this->settings().seed != seededWith_) {
    seededWith_ = this->settings().seed;
    random_.Seed(static_cast<uint64_t>(seededWith_));
  }
}

// ---- The ad on screen -------------------------------------------------------------------------------

bool AdSdk::CloseAd() {
  if (!onScreen_ || clock_ - openedAt_ + kClockEpsilon < onScreen_->closeAfter) return false;
  Close();
  return true;
}

// Only reports the tap; the ad stays up and its timing goes on.
void AdSdk::ClickAd() {
  if (!onScreen_) return;
  if (onScreen_->kind == AdOnScreen::Kind::Interstitial) {
    Queue(AdEventKind::InterstitialAdClicked);
    return;
  }
  AdEvent clicked;
  clicked.kind = AdEventKind::RewardedVideoAdClicked;
  clicked.placement = AdPlacement{kRewardedPlacement, settings().rewardName, settings().rewardAmount};
  Queue(std::move(clicked));
}

void AdSdk::ClickBanner() {
  if (bannerShown_) Queue(AdEventKind::BannerAdClicked);
}

void AdSdk::Open(AdOnScreen::Kind kind) {
  AdOnScreen ad;
  ad.kind = kind;
  // An interstitial can be closed once its close button shows; a rewarded video at any time, but only
  // its end earns the reward.
  ad.closeAfter = kind == AdOnScreen::Kind::Interstitial ? settings().interstitialSeconds : 0;
  ad.videoSeconds = kind == AdOnScreen::Kind::RewardedVideo ? settings().rewardedSeconds : 0;
  onScreen_ = ad;
  openedAt_ = clock_;
  // Saved before it is zeroed, for Close to put back. Open relies on both show methods refusing
  // while an ad is up: a second Open would save 0 and the game would stay stopped.
  timeScaleBefore_ = world_.time().timeScale;
  world_.time().timeScale = 0;
}

void AdSdk::Close() {
  // Needs an ad on screen, which both callers check. The kind is copied first because the reset
  // destroys it.
  const AdOnScreen::Kind kind = onScreen_->kind;
  onScreen_.reset();
  // Only undo our own stop: if the game set a time scale of its own meanwhile, it stands.
  if (world_.time().timeScale == 0) world_.time().timeScale = timeScaleBefore_;
  if (kind == AdOnScreen::Kind::Interstitial) {
    Queue(AdEventKind::InterstitialAdClosed);
    return;
  }
  Queue(AdEventKind::RewardedVideoAdClosed);
  StartRewardedLoad(settings().loadSeconds);  // rewarded videos load themselves
}

void AdSdk::FinishVideo() {
  // Marks the reward as given, so BeginFrame calls this once per video. The ad itself stays up
  // until Close.
  onScreen_->rewardEarned = true;
  Queue(AdEventKind::RewardedVideoAdEnded);
  AdEvent rewarded;
  rewarded.kind = AdEventKind::RewardedVideoAdRewarded;
  rewarded.placement = AdPlacement{kRewardedPlacement, settings().rewardName, settings().rewardAmount};
  Queue(std::move(rewarded));
}

// ---- The frame --------------------------------------------------------------------------------------

void AdSdk::BeginFrame(float unscaledDt) {
  // Only the clock stops during a pause; the rest of the frame still runs, so queued events are
  // delivered.
  if (!appPaused_) clock_ += unscaledDt;
  // With a load due at 0.5, a clock that has summed to 0.4999999 counts as having arrived instead
  // of costing another frame.
  const double now = clock_ + kClockEpsilon;

  // Loads due in the same frame draw in a fixed order: interstitial, rewarded, banner. Reordering
  // these blocks would change which of them gets a fill for a given seed.
  if (interstitial_ == LoadState::Loading && now >= interstitialDoneAt_) {
    if (DrawFill()) {
      interstitial_ = LoadState::Ready;
      Queue(AdEventKind::InterstitialAdReady);
    } else {
      interstitial_ = LoadState::None;
      QueueError(AdEventKind::InterstitialAdLoadFailed, AdErrorCode::NoFill, "no ad to show");
    }
  }
  if (rewarded_ == LoadState::Loading && now >= rewardedDoneAt_) {
    if (DrawFill()) {
      rewarded_ = LoadState::Ready;
      SetRewardedAvailable(true);
    } else {
      // Stays in Loading and queues no event; with fill 0 this repeats every 5 seconds of the
      // SDK's clock.
      StartRewardedLoad(kRewardedRetrySeconds);
    }
  }
  if (bannerLoading_ && now >= bannerDoneAt_) {
    bannerLoading_ = false;
    if (DrawFill()) {
      bannerShown_ = true;
      Queue(AdEventKind::BannerAdLoaded);
      Queue(Impression("banner"));
    } else {
      QueueError(AdEventKind::BannerAdLoadFailed, AdErrorCode::NoFill, "no ad to show");
    }
  }

  if (onScreen_) {
    onScreen_->shownSeconds = clock_ - openedAt_;
    const bool video = onScreen_->kind == AdOnScreen::Kind::RewardedVideo;
    // Runs before the closing check below, so a video watched to its end queues Ended, Rewarded
    // and Closed in that order, within one frame.
    if (video && !onScreen_->rewardEarned && now - openedAt_ >= onScreen_->videoSeconds) FinishVideo();
    if (!playerClosesAds_) {
      // The simulated player closes an interstitial once it can, and a video at its end or halfway.
      const double shown = now - openedAt_;
      // With the defaults an interstitial closes at 3 seconds and a video at 8, once its reward is
      // earned; with watchRewardedToEnd false the 8-second video closes from 4 seconds on.
      const bool done = !video                          ? shown >= onScreen_->closeAfter
                        : settings().watchRewardedToEnd ? onScreen_->rewardEarned
                                                        : shown >= onScreen_->videoSeconds / 2;
      if (done) Close();
    }
  }

  // Last, so events from loads and closings settled above reach handlers in this same frame.
  Deliver();
}

// ---- Helpers ----------------------------------------------------------------------------------------

void AdSdk::Record(AdOperation operation, std::string argument) {
  // Stamped with the World's unscaled time rather than clock_, which stands still while the app is
  // paused. The list grows until ClearCalls.
  calls_.push_back(AdCall{operation, std::move(argument), world_.time().unscaledTime});
}

int AdSdk::CallCount(AdOperation operation) const {
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(),
                                        [operation](const AdCall& c) { return c.operation == operation; }));
}

void AdSdk::Queue(AdEvent event) {
  queue_.push_back(std::move(event));
}

void AdSdk::Queue(AdEventKind kind) {
  AdEvent event;
  event.kind = kind;
  Queue(std::move(event));
}

void AdSdk::QueueError(AdEventKind kind, int code, std::string description) {
  AdEvent event;
  event.kind = kind;
  event.error = AdError{code, std::move(description)};
  Queue(std::move(event));
}

bool AdSdk::DrawFill() {
  // Always draw, so the sequence does not depend on the fill chosen.
  const float draw = random_.Value();
  // A fill of 1 is tested apart, so it holds even for a draw of exactly 1. At 0.5 a draw of 0.3
  // finds an ad and 0.7 does not; at 0 none does.
  return settings().fill >= 1 || draw < settings().fill;
}

void AdSdk::StartRewardedLoad(double delay) {
  if (!initialized_) return;
  rewarded_ = LoadState::Loading;
  rewardedDoneAt_ = clock_ + delay;
}

void AdSdk::SetRewardedAvailable(bool available) {
  // Reports changes only. The flag starts false, so a first load that finds no ad queues nothing,
  // and the first fill queues true.
  if (available == rewardedAvailableReported_) return;
  rewardedAvailableReported_ = available;
  AdEvent event;
  event.kind = AdEventKind::RewardedVideoAvailabilityChanged;
  event.available = available;
  Queue(std::move(event));
}

AdEvent AdSdk::Impression(std::string adUnit) const {
  AdEvent event;
  event.kind = AdEventKind::ImpressionSuccess;
  event.impression.placement = adUnit == "rewarded_video" ? kRewardedPlacement
                               : adUnit == "interstitial" ? kInterstitialPlacement
                                                          : "DefaultBanner";
  // Moved only after the placement above has been chosen, since that choice reads adUnit.
  event.impression.adUnit = std::move(adUnit);
  event.impression.adNetwork = kNetworkName;
  event.impression.instanceName = "Bidding";
  event.impression.revenue = 0;  // a stand-in earns nothing
  return event;
}

}  // namespace wf
