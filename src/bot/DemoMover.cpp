/*
 * Shifts the object by velocity times the frame's delta time, so the default 1 unit/s covers 0.5
 * units in half a second.
 */
#include "bot/DemoMover.h"

#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace wf {

void DemoMover::Update() {
  transform().Translate(velocity * Time::deltaTime());
}

void DemoMover::Describe(Describer<DemoMover>& d) {
  d.Field("velocity", &DemoMover::velocity);
}

WF_REGISTER_COMPONENT(DemoMover, Component)

}  // namespace wf
