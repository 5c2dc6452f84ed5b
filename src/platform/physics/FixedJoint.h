// FixedJoint: holds its object's body rigidly to `connectedBody` (or to the world when it is unset),
// in the relative pose they had when the joint went live. It breaks when the force it has to apply
// exceeds `breakForce`; a break force of 0 breaks it at the next step. A broken joint stays broken
// (broken() reads true, OnJointBreak fires once); destroying the component also lets go. The gorillas
// hold a seized NPC's leg with one.
#pragma once

#include "platform/physics/Joint.h"

namespace wf {

template <class T>
class Describer;

class FixedJoint final : public Joint {
 public:
  FixedJoint();
  ~FixedJoint() override;

  void OnEnable() override;
  void OnDisable() override;

  static void Describe(Describer<FixedJoint>& d);
};

}  // namespace wf
