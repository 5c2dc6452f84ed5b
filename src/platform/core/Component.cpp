/*
 * Passes a component's requests on to its object and, through that, to the World, which does the
 * work. The object pointer starts null, so a constructor is too early for calls that need either.
 */
#include "platform/core/Component.h"

#include "platform/core/Asset.h"

namespace wf {

Component::~Component() = default;

Transform& Component::transform() const {
  return object_->transform();
}

World& Component::world() const {
  return object_->world();
}

// The flag changes before the World is told, and setting the same value again does nothing.
void Component::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  world().RefreshComponent(*this, object_->activeInHierarchy());
}

// Reads the state kept in live_ instead of working it out from the flags.
bool Component::isActiveAndEnabled() const {
  return live_;
}

SceneObject& Component::Instantiate(const Template& tmpl, const Vec3& position, const Quat& rotation) const {
  return world().Instantiate(tmpl, position, rotation);
}

void Component::Destroy(SceneObject& target, float delay) const {
  world().Destroy(target, delay);
}

void Component::Destroy(Component& target) const {
  world().Destroy(target);
}

RoutineHandle Component::StartRoutine(Routine routine, std::string name) {
  return world().StartRoutine(*this, std::move(routine), std::move(name));
}

void Component::StopRoutine(std::string_view name) {
  world().StopRoutines(*this, name, false);
}

void Component::StopRoutine(const RoutineHandle& routine) {
  world().StopRoutine(routine);
}

void Component::StopAllRoutines() {
  world().StopRoutines(*this);
}

}  // namespace wf
