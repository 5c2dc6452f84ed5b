// DemoMover: moves its object at a constant velocity every frame. A prop of the Demo scene
// (assets/scenes/Demo.json), the small scene that scenario runs and their tests play without a player.
#pragma once

#include "platform/core/Component.h"

namespace wf {

template <class T>
class Describer;

class DemoMover : public Component {
 public:
  Vec3 velocity{0, 0, 1};  // units/s, world axes

  void Update() override;

  static void Describe(Describer<DemoMover>& d);
};

}  // namespace wf
