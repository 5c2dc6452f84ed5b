// GorillaAI: drives one gorilla, the boss (isMainBoss) or a mini gorilla. Its state (currentState) is
// written by the GorillaStateManager beside it. The level manager places gorillas relative to the
// player with SetPositionAndRotation + SetPositionalOffset and advances the level on OnEscape.
//
// What is here so far: the placement pair, the state and quarry fields, and the escape event (a
// gorilla disabled while running away invokes OnEscape). Running, turning, leaping and fleeing are
// still to come.
#pragma once

#include "creatures/States.h"
#include "platform/core/Component.h"
#include "platform/core/EventList.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace wf {

template <class T>
class Describer;
class Transform;

class GorillaAI : public Component {
 public:
  EventList OnEscape;           // invoked when the gorilla is disabled while in RunAway
  bool isMainBoss = false;      // the boss feeds the HUD's boss health bar
  Ref<Transform> targetToKill;  // the quarry (the player or an NPC), set by the state scheduler
  States currentState = States::Idle;

  void Start() override;
  void OnDisable() override;

  // Copies `_transform`'s world position and rotation onto the gorilla.
  void SetPositionAndRotation(Transform* _transform);
  // Adds `_offset` to the gorilla's world position (world axes).
  void SetPositionalOffset(Vec3 _offset);

  static void Describe(Describer<GorillaAI>& d);
};

}  // namespace wf
