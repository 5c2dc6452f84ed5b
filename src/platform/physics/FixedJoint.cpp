/*
 * Registers the joint with the PhysicsWorld on enable and removes it on disable or destruction,
 * using physics_ to tell whether it is still in there; it adds no fields to those of Joint.
 */
#include "platform/physics/FixedJoint.h"

#include "platform/core/TypeRegistry.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/detail/BulletBridge.h"

namespace wf {

FixedJoint::FixedJoint() = default;

FixedJoint::~FixedJoint() {
  if (physics_) physics_->RemoveJoint(*this);
}

void FixedJoint::OnEnable() {
  world().GetSystem<PhysicsWorld>().AddJoint(*this);
}

void FixedJoint::OnDisable() {
  if (physics_) physics_->RemoveJoint(*this);
}

void FixedJoint::Describe(Describer<FixedJoint>&) {}  // every field is a Joint's
WF_REGISTER_COMPONENT(FixedJoint, Joint)

}  // namespace wf
