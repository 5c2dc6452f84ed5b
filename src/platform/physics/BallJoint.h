// BallJoint: pins a point of its object's body (`anchor`, in the object's local space) to the same
// point of `connectedBody` (or to the world when it is unset), leaving the bodies free to turn about
// it. With `swingLimit`/`twistLimit` below 180 degrees the turn is bounded: the swing away from the
// rest direction (anchor towards the connected body) and the twist about it. Breaking works as on a
// FixedJoint: above `breakForce` it lets go for good, 0 breaks it at the next step. The NPC ragdolls
// hang their limbs on these so a dead body goes limp.
#pragma once

#include "platform/core/Math.h"
#include "platform/physics/Joint.h"

namespace wf {

template <class T>
class Describer;

class BallJoint final : public Joint {
 public:
  Vec3 anchor{0};          // the pivot in this object's local space
  float swingLimit = 180;  // degrees, (0, 180]: 180 leaves the swing free
  float twistLimit = 180;  // degrees, (0, 180]: 180 leaves the twist free

  BallJoint();
  ~BallJoint() override;

  bool limited() const { return swingLimit < 180 || twistLimit < 180; }

  void OnEnable() override;
  void OnDisable() override;

  static void Describe(Describer<BallJoint>& d);
};

}  // namespace wf
