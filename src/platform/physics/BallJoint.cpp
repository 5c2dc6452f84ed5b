/*
 * Keeps the joint registered with the PhysicsWorld while its component is enabled. OnEnable hands
 * it over, and OnDisable or the destructor, whichever finds physics_ still set, takes it out
 * again. Describe exposes the pivot and the two angle limits to loading and reports limits outside
 * their range.
 */
#include "platform/physics/BallJoint.h"

#include <string>

#include "platform/core/TypeRegistry.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/detail/BulletBridge.h"

namespace wf {

BallJoint::BallJoint() = default;

BallJoint::~BallJoint() {
  if (physics_) physics_->RemoveJoint(*this);
}

void BallJoint::OnEnable() {
  world().GetSystem<PhysicsWorld>().AddJoint(*this);
}

void BallJoint::OnDisable() {
  if (physics_) physics_->RemoveJoint(*this);
}

void BallJoint::Describe(Describer<BallJoint>& d) {
  d.Field("anchor", &BallJoint::anchor);
  d.Field("swingLimit", &BallJoint::swingLimit);
  d.Field("twistLimit", &BallJoint::twistLimit);
  d.Validate([](const BallJoint& j, LoadContext& ctx) {
    // The negated test also catches NaN, which fails both comparisons; 180 passes, 0 is refused.
    if (!(j.swingLimit > 0 && j.swingLimit <= 180))
      ctx.Error("BallJoint swingLimit must be above 0 and at most 180 degrees, got " +
                std::to_string(j.swingLimit));
    if (!(j.twistLimit > 0 && j.twistLimit <= 180))
      ctx.Error("BallJoint twistLimit must be above 0 and at most 180 degrees, got " +
                std::to_string(j.twistLimit));
  });
}
WF_REGISTER_COMPONENT(BallJoint, Joint)

}  // namespace wf
