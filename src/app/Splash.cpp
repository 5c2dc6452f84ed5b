#include "app/Splash.h"

#include "platform/app/Application.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace wf {

bool Splash::NetworkReachable() const {
  // The platform's report only (a route out by mobile data or a local network); nothing is dialled.
  return Application::internetReachability() != NetworkReachability::NotReachable;
}

void Splash::Start() {
  Screen::SetSleepTimeout(SleepTimeout::NeverSleep);
  if (NetworkReachable())
    StartRoutine(LoadRoutine(kMenuScene), "Load");
  else if (Alert)
    Alert->SetActive(true);
}

void Splash::Update() {
  if (!NetworkReachable()) {
    if (Alert) Alert->SetActive(true);  // also while the load goes on
  } else if (!load) {
    StartRoutine(LoadRoutine(kMenuScene), "Load");
  }
}

Routine Splash::LoadRoutine(std::string _scene) {
  load = true;
  if (Alert) Alert->SetActive(false);
  co_await Wait{kWait};
  operation = world().scenes().LoadSceneAsync(_scene);
  if (!operation) {
    // Without the menu in the build list the player would wait here for good: say why.
    Debug::Log("Splash: the build list has no scene named " + _scene);
    co_return;
  }
  while (!operation->isDone)
    co_await NextFrame{};
  if (operation->failed) Debug::Log("Splash: the scene " + _scene + " did not load");
}

void Splash::OnApplicationPause(bool _paused) {
  if (_paused) Application::Quit();
}

void Splash::Quit() {
  Application::Quit();
}

void Splash::Describe(Describer<Splash>& d) {
  d.Field("Alert", &Splash::Alert);
  d.ReadOnly("load", &Splash::load);
  d.Operation("Quit", &Splash::Quit);
}

WF_REGISTER_COMPONENT(Splash, Component)

}  // namespace wf
