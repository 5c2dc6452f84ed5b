/*
 * Holds the device state behind the game's facades: screen size, pause, network reachability and
 * opening links. Resolution changes pass through a one-shot request that is taken with
 * TakeResolutionRequest, while ReportScreenSize writes the actual size into the same fields.
 * Pausing is broadcast to active components, and reachability comes from an environment override
 * or a briefly cached OS query.
 */
#include "platform/app/ApplicationSystem.h"

#include <cstdlib>

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"

namespace wf {

ApplicationSystem::ApplicationSystem(World& world) : world_(world) {
  // An unrecognised value is logged and leaves the override empty, so internetReachability() still
  // asks the OS.
  if (const char* forced = std::getenv("WF_REACHABILITY")) {
    NetworkReachability value;
    if (ParseReachability(forced, value))
      reachabilityOverride_ = value;
    else
      world_.log().Write(std::string("WF_REACHABILITY: unknown value '") + forced +
                             "'; expected NotReachable, ReachableViaLocalAreaNetwork or "
                             "ReachableViaCarrierDataNetwork. Using the OS report.",
                         world_.time().time);
  }
}

std::string_view ApplicationSystem::EngineVersion() {
  return WF_ENGINE_VERSION;
}

void ApplicationSystem::SetResolution(int width, int height, bool fullScreen) {
  screenWidth_ = width;
  screenHeight_ = height;
  fullScreen_ = fullScreen;
  // Two calls before the request is taken merge into one, and the later size wins.
  resolutionRequested_ = true;
}

bool ApplicationSystem::TakeResolutionRequest(int& width, int& height, bool& fullScreen) {
  // Clearing the flag makes each request be delivered once; without one, the output arguments stay
  // untouched.
  if (!resolutionRequested_) return false;
  resolutionRequested_ = false;
  width = screenWidth_;
  height = screenHeight_;
  fullScreen = fullScreen_;
  return true;
}

void ApplicationSystem::ReportScreenSize(int width, int height, bool fullScreen) {
  // Does not raise resolutionRequested_, so a size reported here is not itself turned into a new
  // request.
  screenWidth_ = width;
  screenHeight_ = height;
  fullScreen_ = fullScreen;
}

void ApplicationSystem::SetPaused(bool paused) {
  // Handlers run only on a change, and paused_ is set before they do, so a handler repeating the
  // same call returns here.
  if (paused == paused_) return;
  paused_ = paused;
  // Collect first: a handler may deactivate, destroy or create objects (the start-up scene quits).
  std::vector<Ref<Component>> receivers;
  for (SceneObject* object : world_.AllObjects()) {
    if (!object->activeInHierarchy()) continue;
    for (const auto& component : object->components())
      if (component->isActiveAndEnabled()) receivers.emplace_back(component.get());
  }
  // Checked again because an earlier handler may have destroyed or disabled this one. Components
  // created during the loop are not in the list and get no call.
  for (const Ref<Component>& receiver : receivers)
    if (Component* c = receiver.Get(); c && c->isActiveAndEnabled()) c->OnApplicationPause(paused);
}

NetworkReachability ApplicationSystem::internetReachability() {
  if (reachabilityOverride_) return *reachabilityOverride_;
  // Polled every frame by the start-up scene; the route table need not be read that often.
  const auto now = std::chrono::steady_clock::now();
  // An empty cachedAt_ forces the first query. After that, a call 0.9 s later reuses the answer
  // and one 1.1 s later asks again.
  if (!cachedAt_ || now - *cachedAt_ > std::chrono::seconds(1)) {
    cachedReachability_ = detail::QueryOsReachability();
    cachedAt_ = now;
  }
  return cachedReachability_;
}

void ApplicationSystem::SetUrlOpenerProgram(std::string program) {
  openerProgram_ = std::move(program);
  // Also lifts the WF_TEST block in OpenURL, so a program set here is started under test too.
  openerInjected_ = true;
}

bool ApplicationSystem::OpenURL(std::string_view url) {
  std::string reason;
  // Checked before the test branch and the launcher, so refused URLs reach neither and are not
  // added to openedUrls_.
  if (!IsOpenableUrl(url, reason)) {
    world_.log().Write("OpenURL refused '" + std::string(url) + "': " + reason, world_.time().time);
    return false;
  }
  // The URL is an element of its own, not joined to the program name in one command string.
  const std::vector<std::string> argv{openerProgram_, std::string(url)};
  // Test binaries run with WF_TEST=1: a game test that presses a link button must not open a browser
  // on the developer's desktop. Injected launchers and programs still run.
  if (!launcher_ && !openerInjected_ && std::getenv("WF_TEST")) {
    world_.log().Write("OpenURL: not starting " + openerProgram_ + " under test for " + argv[1],
                       world_.time().time);
    // Recorded and reported as success, so a test sees the same result as a real launch.
    openedUrls_.push_back(argv[1]);
    return true;
  }
  std::string error;
  // An injected launcher replaces SpawnDetached entirely; a failure from either is logged and
  // leaves openedUrls_ unchanged.
  const bool started = launcher_ ? launcher_(argv, error) : SpawnDetached(argv, error);
  if (!started) {
    world_.log().Write("OpenURL failed for '" + argv[1] + "': " + error, world_.time().time);
    return false;
  }
  openedUrls_.push_back(argv[1]);
  return true;
}

}  // namespace wf
