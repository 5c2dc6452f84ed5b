// ApplicationSystem: the application and device state of one World: screen size and the resolution the
// game asks for, the target frame rate, the sleep timeout, quitting, pause/focus, network reachability
// and opening web addresses. The game reaches it through the Application and Screen facades
// (Application.h); the front end and the program loop read and report through it directly.
//
// Reachability comes from the OS (see Reachability.h) unless overridden: SetReachabilityOverride (tests,
// scenarios) or the environment variable WF_REACHABILITY=NotReachable|ReachableViaLocalAreaNetwork|
// ReachableViaCarrierDataNetwork (to try the no-network path of a real run).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/Reachability.h"
#include "platform/app/UrlOpener.h"
#include "platform/core/World.h"

namespace wf {

namespace SleepTimeout {
inline constexpr int NeverSleep = -1;     // the screen never dims while the app runs
inline constexpr int SystemSetting = -2;  // the device's own setting
}  // namespace SleepTimeout

class ApplicationSystem : public WorldSystem {
 public:
  static constexpr SystemOrder kFrameOrder = SystemOrder::Application;
  explicit ApplicationSystem(World& world);

  // --- Screen ----------------------------------------------------------------------------------------
  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }
  bool fullScreen() const { return fullScreen_; }
  // The game asks for a rendering resolution. Without a front end the screen simply is what was asked;
  // a front end takes the request and reports what it got.
  void SetResolution(int width, int height, bool fullScreen);
  // For the front end: the request made since the last call, if any.
  bool TakeResolutionRequest(int& width, int& height, bool& fullScreen);
  // For the front end: the window's actual size.
  void ReportScreenSize(int width, int height, bool fullScreen);

  int targetFrameRate() const { return targetFrameRate_; }
  void SetTargetFrameRate(int framesPerSecond) {
    targetFrameRate_ = framesPerSecond;
  }  // <= 0: as fast as the display
  int sleepTimeout() const { return sleepTimeout_; }
  void SetSleepTimeout(int value) { sleepTimeout_ = value; }  // seconds, or a SleepTimeout constant

  // The engine's version string ("0.1.0"), as the build names it.
  static std::string_view EngineVersion();

  // --- Life cycle --------------------------------------------------------------------------------
  // Asks the program loop to end after the current frame.
  void Quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  bool isFocused() const { return !paused_; }
  bool paused() const { return paused_; }
  // The app went to the background (true) or came back (false): every live component gets
  // OnApplicationPause. A call that does not change the state sends nothing.
  void SetPaused(bool paused);

  // --- Network -----------------------------------------------------------------------------------
  NetworkReachability internetReachability();
  void SetReachabilityOverride(std::optional<NetworkReachability> value) { reachabilityOverride_ = value; }
  std::optional<NetworkReachability> reachabilityOverride() const { return reachabilityOverride_; }

  // --- Web addresses -----------------------------------------------------------------------------
  // Opens an http/https address with the handler program; anything else is refused with a log line.
  // Returns whether the handler was started.
  bool OpenURL(std::string_view url);
  // The handler program (default "xdg-open"), started as [program, url].
  void SetUrlOpenerProgram(std::string program);
  // Replaces the launcher (tests record the argument vector instead of starting anything).
  void SetUrlLauncher(UrlLauncher launcher) { launcher_ = std::move(launcher); }
  // Every address handed to the launcher, in order.
  const std::vector<std::string>& openedUrls() const { return openedUrls_; }

 private:
  World& world_;
  int screenWidth_ = 960;
  int screenHeight_ = 540;
  bool fullScreen_ = false;
  bool resolutionRequested_ = false;
  int targetFrameRate_ = -1;
  int sleepTimeout_ = SleepTimeout::SystemSetting;
  bool quitRequested_ = false;
  bool paused_ = false;
  std::optional<NetworkReachability> reachabilityOverride_;
  NetworkReachability cachedReachability_ = NetworkReachability::NotReachable;
  std::optional<std::chrono::steady_clock::time_point> cachedAt_;
  std::string openerProgram_ = "xdg-open";
  bool openerInjected_ = false;
  UrlLauncher launcher_;
  std::vector<std::string> openedUrls_;
};

}  // namespace wf
