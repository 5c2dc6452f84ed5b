// DemoWalker: sends its object's NavAgent to `target` when it starts, and logs once when it arrives.
// Only the Demo scene uses it, to show navigation working without a window.
#pragma once

#include "platform/core/Component.h"

namespace wf {

template <class T>
class Describer;
class NavAgent;

class DemoWalker : public Component {
 public:
  Vec3 target{0};  // world position to walk to
  bool arrived = false;

  void Start() override;
  void Update() override;

  static void Describe(Describer<DemoWalker>& d);

 private:
  NavAgent* agent_ = nullptr;
};

}  // namespace wf
