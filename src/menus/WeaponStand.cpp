/*
 * Turns its object a little on every update.
 */
#include "menus/WeaponStand.h"

#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace wf {

void WeaponStand::Update() {
  // Scaling by the frame time keeps the speed the same at any frame rate: 30 degrees per second
  // over 0.02 s is 0.6 degrees.
  transform().Rotate({0, degreesPerSecond * Time::deltaTime(), 0});
}

void WeaponStand::Describe(Describer<WeaponStand>& d) {
  d.Field("degreesPerSecond", &WeaponStand::degreesPerSecond);
}

WF_REGISTER_COMPONENT(WeaponStand, Component)

}  // namespace wf
