// DemoReporter: every `interval` seconds of game time, writes one debug-log line per watched object
// with its position ("Rover at (1.0, 0.0, 2.5)"). A prop of the Demo scene: `wildfront sim --log`
// prints these lines, so a run without a window still shows what happened.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace wf {

template <class T>
class Describer;

class DemoReporter : public Component {
 public:
  float interval = 1;                   // game seconds between reports, > 0
  std::vector<Ref<SceneObject>> watch;  // objects reported; destroyed ones are skipped
  int reportsWritten = 0;

  void Start() override;

  static void Describe(Describer<DemoReporter>& d);

 private:
  Routine Report();
};

}  // namespace wf
