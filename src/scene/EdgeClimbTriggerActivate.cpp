/*
 * Answers a trigger entry by enabling the referenced BoxCollider; repeated entries write the same
 * state again, and a null reference makes the entry do nothing.
 */
#include "scene/EdgeClimbTriggerActivate.h"

#include "platform/core/TypeRegistry.h"
#include "platform/physics/BoxCollider.h"

namespace wf {

void EdgeClimbTriggerActivate::OnTriggerEnter(Collider&) {
  if (BoxCollider* trigger = triggerToActivate.Get()) trigger->SetEnabled(true);
}

void EdgeClimbTriggerActivate::Describe(Describer<EdgeClimbTriggerActivate>& d) {
  d.Field("triggerToActivate", &EdgeClimbTriggerActivate::triggerToActivate);
}

WF_REGISTER_COMPONENT(EdgeClimbTriggerActivate, Component)

}  // namespace wf
