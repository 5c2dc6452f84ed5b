/*
 * Describes the fields shared by the joint types to loading, with the broken flag and current
 * force exposed as read-only results.
 */
#include "platform/physics/Joint.h"

#include "platform/core/TypeRegistry.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/detail/BulletBridge.h"

namespace wf {

Joint::Joint() = default;
// Defined here since destroying state_ needs the full JointState, which the header only declares.
Joint::~Joint() = default;

void Joint::Describe(Describer<Joint>& d) {
  d.Field("connectedBody", &Joint::connectedBody);
  d.Field("breakForce", &Joint::breakForce);
  d.Field("enableCollision", &Joint::enableCollision);
  d.Field("OnJointBreak", &Joint::OnJointBreak);
  d.ReadOnly("broken", &Joint::broken_);
  d.ReadOnly("currentForce", &Joint::currentForce_);
  d.Validate([](const Joint& j, LoadContext& ctx) {
    // NaN is refused too, while the infinite default passes.
    if (!(j.breakForce >= 0))
      ctx.Error(j.Type()->name + " breakForce must be 0 or more (leave it out for unbreakable)");
  });
}
WF_REGISTER_COMPONENT(Joint, Component)

}  // namespace wf
