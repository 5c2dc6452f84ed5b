#include "scene/CameraShake.h"

#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace wf {

// Overwrites any loaded originalPosition, and has to run before a shake ends, since ShakeCamera
// restores this value.
void CameraShake::Start() {
  originalPosition = transform().localPosition();
}

Routine CameraShake::ShakeCamera(float _frequency, float _amplitude) {
  timeCounter = 0;
  while (timeCounter < _frequency) {
    // Counted before the wait, so the first offset falls in the starting frame: 0.5 seconds at a
    // deltaTime of 0.25 gives two offsets, then the restore on the next resume.
    timeCounter += world().time().deltaTime;
    RandomSource& random = world().random();
    const float x = random.Range(-_amplitude, _amplitude);
    const float y = random.Range(-_amplitude, _amplitude);
    transform().SetLocalPosition(Vec3(x, y, 0));
    NextFrame next;
    co_await next;
  }
  transform().SetLocalPosition(originalPosition);
}

void CameraShake::Describe(Describer<CameraShake>& d) {
  d.Field("originalPosition", &CameraShake::originalPosition);
  d.Field("timeCounter", &CameraShake::timeCounter);
}

WF_REGISTER_COMPONENT(CameraShake, Component)

}  // namespace wf
