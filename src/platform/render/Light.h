// Light: a directional sun, a spot (a flashlight) or a point light (a glow). The front end lights the
// scene with them; game code switches them on and off.
#pragma once

#include "platform/core/Component.h"

namespace wf {

template <class T>
class Describer;

enum class LightType { Directional, Spot, Point };

class Light : public Component {
 public:
  LightType type = LightType::Directional;
  Color color{1, 0.96f, 0.88f, 1};
  float intensity = 1;   // >= 0
  float range = 10;      // spot and point: units, > 0
  float spotAngle = 30;  // spot: full cone angle, degrees

  bool UsesFrameHooks() const override { return false; }
  static void Describe(Describer<Light>& d);
};

}  // namespace wf
