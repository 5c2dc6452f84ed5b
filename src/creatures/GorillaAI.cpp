#include "creatures/GorillaAI.h"

#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"

namespace wf {

void GorillaAI::Start() {
  currentState = States::Idle;
}

void GorillaAI::OnDisable() {
  // Fleeing ends with the gorilla switching itself off; any other way off while fleeing counts too.
  if (currentState == States::RunAway) OnEscape.Invoke();
}

void GorillaAI::SetPositionAndRotation(Transform* _transform) {
  if (!_transform) return;
  transform().SetPositionAndRotation(_transform->position(), _transform->rotation());
}

void GorillaAI::SetPositionalOffset(Vec3 _offset) {
  transform().SetPosition(transform().position() + _offset);
}

void GorillaAI::Describe(Describer<GorillaAI>& d) {
  d.Field("OnEscape", &GorillaAI::OnEscape);
  d.Field("isMainBoss", &GorillaAI::isMainBoss);
  d.Field("targetToKill", &GorillaAI::targetToKill);
  d.Field("currentState", &GorillaAI::currentState);
}

WF_REGISTER_COMPONENT(GorillaAI, Component)

}  // namespace wf
