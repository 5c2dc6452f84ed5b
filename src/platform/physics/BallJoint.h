// BallJoint: pins a point of its object's body (`anchor`, in the object's local space) to the same
// point of `connectedBody` (or to the world when it is unset), leaving the bodies free to turn about
// it. With `swingLimit`/`twistLimit` below 180 degrees the turn is bounded: the swing away from the
// rest direction (anchor towards the connected body) and the twist about it. Breaking works as on a
// FixedJoint: above `breakForce` it lets go for good, 0 breaks it at the next step. The NPC ragdolls
// hang their limbs on these so a dead body goes limp.
#pragma once

#include <limits>
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/EventList.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace wf {

template <class T>
class Describer;
class Rigidbody;
class PhysicsWorld;
namespace detail {
struct JointState;
}

class BallJoint final : public Component {
 public:
  Ref<Rigidbody> connectedBody;
  Vec3 anchor{0};                                             // the pivot in this object's local space
  float breakForce = std::numeric_limits<float>::infinity();  // newtons, >= 0
  bool enableCollision = false;                               // let the two bodies collide with each other
  float swingLimit = 180;                                     // degrees, (0, 180]: 180 leaves the swing free
  float twistLimit = 180;                                     // degrees, (0, 180]: 180 leaves the twist free
  EventList OnJointBreak;                                     // invoked once, in the step the joint breaks

  BallJoint();
  ~BallJoint() override;

  bool broken() const { return broken_; }
  // The force the joint applied in the last step (newtons), 0 when not holding.
  float currentForce() const { return currentForce_; }
  bool limited() const { return swingLimit < 180 || twistLimit < 180; }

  void OnEnable() override;
  void OnDisable() override;

  static void Describe(Describer<BallJoint>& d);

 private:
  friend class PhysicsWorld;
  PhysicsWorld* physics_ = nullptr;
  std::unique_ptr<detail::JointState> state_;
  bool broken_ = false;
  float currentForce_ = 0;
};

}  // namespace wf
