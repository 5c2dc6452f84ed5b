// load: hides its own scene object 4 s of game time after it starts (a start-up card that goes away
// by itself). While the time scale is 0 the 4 s do not pass.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Routine.h"

namespace wf {

template <class T>
class Describer;

class load : public Component {
 public:
  void Start() override;
  // Deactivates this component's object.
  void NOW();

  static constexpr float kDelay = 4.0f;  // game s

  static void Describe(Describer<load>& d);

 private:
  Routine Later();
};

}  // namespace wf
