// CameraShake: shakes its object, the holder between the camera and its parent, for a while. The
// gorilla's landing shock starts ShakeCamera(0.5, 0.3) on the scene's one CameraShake. The shake
// writes absolute local positions with depth 0, so the holder is expected to rest at its parent's
// origin; it puts the holder back at the position recorded at start when it ends.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Routine.h"

namespace wf {

template <class T>
class Describer;

class CameraShake : public Component {
 public:
  Vec3 originalPosition{0};  // the local position at start
  float timeCounter = 0;     // seconds into the running shake; shared by every shake of this component

  void Start() override;

  // A routine for the caller to start on this component: `_frequency` is the shake's duration in
  // seconds, `_amplitude` the largest offset on x and y (units). Starting one while another runs
  // restarts the shared count; both keep shaking and counting, so together they end sooner.
  Routine ShakeCamera(float _frequency, float _amplitude);

  static void Describe(Describer<CameraShake>& d);
};

}  // namespace wf
