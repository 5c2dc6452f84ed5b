#include "platform/physics/FixedJoint.h"

#include <cmath>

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

void FixedJoint::Describe(Describer<FixedJoint>& d) {
  d.Field("connectedBody", &FixedJoint::connectedBody);
  d.Field("breakForce", &FixedJoint::breakForce);
  d.Field("enableCollision", &FixedJoint::enableCollision);
  d.Field("OnJointBreak", &FixedJoint::OnJointBreak);
  d.ReadOnly("broken", &FixedJoint::broken_);
  d.ReadOnly("currentForce", &FixedJoint::currentForce_);
  d.Validate([](const FixedJoint& j, LoadContext& ctx) {
    if (!(j.breakForce >= 0))
      ctx.Error("FixedJoint breakForce must be 0 or more (leave it out for unbreakable)");
  });
}
WF_REGISTER_COMPONENT(FixedJoint, Component)

}  // namespace wf
