// Joint: what every joint between two bodies shares: the connected body (the world when unset), the
// break force (0 breaks it at the next step, a broken joint stays broken and fires OnJointBreak once),
// and whether the two bodies still collide. FixedJoint and BallJoint say how the bodies are held.
#pragma once

#include <limits>
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/EventList.h"
#include "platform/core/Object.h"

namespace wf {

template <class T>
class Describer;
class Rigidbody;
class PhysicsWorld;
namespace detail {
struct JointState;
}

class Joint : public Component {
 public:
  Ref<Rigidbody> connectedBody;
  float breakForce = std::numeric_limits<float>::infinity();  // newtons, >= 0
  bool enableCollision = false;                               // let the two bodies collide with each other
  EventList OnJointBreak;                                     // invoked once, in the step the joint breaks

  Joint();
  ~Joint() override;

  bool broken() const { return broken_; }
  // The force the joint applied in the last step (newtons), 0 when not holding.
  float currentForce() const { return currentForce_; }

  static void Describe(Describer<Joint>& d);

 protected:
  friend class PhysicsWorld;
  PhysicsWorld* physics_ = nullptr;  // set while the joint is in the physics world
  std::unique_ptr<detail::JointState> state_;
  bool broken_ = false;
  float currentForce_ = 0;
};

}  // namespace wf
