// Splash: the start-up scene's component. It keeps the screen awake, shows the no-network notice
// (`Alert`) for as long as the platform reports no way out, and otherwise loads "MainMenu" after a
// 2 s pause; the load is started once and goes on even if the network drops meanwhile. Sending the app
// to the background (on the desktop: minimising the window) quits it while this scene runs.
//
// Timed routine: "Load" (2 s of game time, then the asynchronous load, then frame by frame until done).
#pragma once

#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"

namespace wf {

template <class T>
class Describer;
class SceneObject;
struct AsyncOperation;

class Splash : public Component {
 public:
  Ref<SceneObject> Alert;  // the no-network notice

  void Start() override;
  void Update() override;
  // Being paused quits; coming back does nothing.
  void OnApplicationPause(bool _paused) override;
  // For the notice's button.
  void Quit();

  static constexpr const char* kMenuScene = "MainMenu";
  static constexpr float kWait = 2.0f;  // game s between the network being there and the load

  static void Describe(Describer<Splash>& d);

 private:
  bool NetworkReachable() const;
  Routine LoadRoutine(std::string _scene);

  bool load = false;  // the menu load was started; never goes back
  std::shared_ptr<AsyncOperation> operation;
};

}  // namespace wf
