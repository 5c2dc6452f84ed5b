// EdgeClimbTriggerActivate: enables another trigger collider (the climb-over trigger of a ledge) when
// anything enters its own trigger. No filter, and nothing switches it off again.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace wf {

template <class T>
class Describer;
class BoxCollider;
class Collider;

class EdgeClimbTriggerActivate : public Component {
 public:
  Ref<BoxCollider> triggerToActivate;

  void OnTriggerEnter(Collider& other) override;

  static void Describe(Describer<EdgeClimbTriggerActivate>& d);
};

}  // namespace wf
