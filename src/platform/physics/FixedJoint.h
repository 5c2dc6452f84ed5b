// FixedJoint: holds its object's body rigidly to `connectedBody` (or to the world when it is unset),
// in the relative pose they had when the joint went live. It breaks when the force it has to apply
// exceeds `breakForce`; a break force of 0 breaks it at the next step. A broken joint stays broken
// (broken() reads true, OnJointBreak fires once); destroying the component also lets go. The gorillas
// hold a seized NPC's leg with one.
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

class FixedJoint final : public Component {
 public:
  Ref<Rigidbody> connectedBody;
  float breakForce = std::numeric_limits<float>::infinity();  // newtons, >= 0
  bool enableCollision = false;                               // let the two bodies collide with each other
  EventList OnJointBreak;                                     // invoked once, in the step the joint breaks

  FixedJoint();
  ~FixedJoint() override;

  bool broken() const { return broken_; }
  // The force the joint applied in the last step (newtons), 0 when not holding.
  float currentForce() const { return currentForce_; }

  void OnEnable() override;
  void OnDisable() override;

  static void Describe(Describer<FixedJoint>& d);

 private:
  friend class PhysicsWorld;
  PhysicsWorld* physics_ = nullptr;
  std::unique_ptr<detail::JointState> state_;
  bool broken_ = false;
  float currentForce_ = 0;
};

}  // namespace wf
