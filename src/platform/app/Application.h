// Application and Screen: the static facades the game uses for the device, over the current World's
// ApplicationSystem (Application::OpenURL(url), Screen::SetResolution(960, 540, true),
// Screen::SetSleepTimeout(SleepTimeout::NeverSleep)).
#pragma once

#include <string_view>

#include "platform/app/ApplicationSystem.h"

namespace wf {

namespace Application {
// Looked up again on each call, so the facade follows World::Current() when it changes and holds
// no reference to an earlier world's system.
inline ApplicationSystem& system() {
  return World::Current().GetSystem<ApplicationSystem>();
}
inline int targetFrameRate() {
  return system().targetFrameRate();
}
inline void SetTargetFrameRate(int framesPerSecond) {
  system().SetTargetFrameRate(framesPerSecond);
}
inline NetworkReachability internetReachability() {
  return system().internetReachability();
}
inline bool OpenURL(std::string_view url) {
  return system().OpenURL(url);
}
inline void Quit() {
  system().Quit();
}
// Calls a static member, so unlike its neighbours it does not go through system() and needs no
// current World.
inline std::string_view engineVersion() {
  return ApplicationSystem::EngineVersion();
}
inline bool isFocused() {
  return system().isFocused();
}
}  // namespace Application

namespace Screen {
// Screen keeps no state of its own; it shares the system that Application uses.
inline int width() {
  return Application::system().screenWidth();
}
inline int height() {
  return Application::system().screenHeight();
}
inline bool fullScreen() {
  return Application::system().fullScreen();
}
// Records a request for TakeResolutionRequest to hand over; width() and height() return the new
// numbers at once, before that happens.
inline void SetResolution(int width, int height, bool fullScreen) {
  Application::system().SetResolution(width, height, fullScreen);
}
inline int sleepTimeout() {
  return Application::system().sleepTimeout();
}
inline void SetSleepTimeout(int value) {
  Application::system().SetSleepTimeout(value);
}
}  // namespace Screen

}  // namespace wf
