// GorillaStateManager: beside GorillaAI on every gorilla; walks the gorilla's schedule (a StatesData
// asset) in a cycle and writes the gorilla's state. The level manager starts the boss's full fight by
// setting attackPlayer and data, then calling UpdateState.
//
// It keeps the living kit NPCs (otherTargets) and draws the gorilla's quarry among them, falling back to
// the player; with no NPC and no order to attack the player it sends the gorilla fleeing. The kit calls
// in through the NPC death hook (registered once, at the first scheduler's start).
#pragma once

#include <memory>
#include <vector>

#include "creatures/States.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace wf {

template <class T>
class Describer;
class Transform;
class StatesData;
class GorillaAI;
class NpcDamage;

class GorillaStateManager : public Component {
  // Fields in their documented order; access changes along the way.
 public:
  bool attackPlayer = false;    // with no NPC quarry: keep to the schedule (true) or flee (false)
  bool canChangeState = false;  // the current entry's time is up

 private:
  Ref<Transform> playerTransform;

 public:
  std::vector<Ref<Transform>> otherTargets;  // living NPCs the gorilla may go after

 private:
  int nextStateIndex = 0;     // the entry the next UpdateState applies
  float stateChangeRate = 0;  // seconds the current entry lasts
  float counter = 0;          // seconds spent in the current entry

 public:
  std::shared_ptr<StatesData> data;  // the schedule

 private:
  Ref<GorillaAI> gorillaAI;

 public:
  void Start() override;
  // The scheduling step; it runs whether the gorilla is alive or dead.
  void Update() override;

  // Applies the next entry of the schedule. Nothing without a schedule or with an empty one.
  void UpdateState();
  // Refreshes otherTargets from the scene's NPCs and draws a new quarry among them.
  void UpdateOtherTargets();
  void SetStatesData(std::shared_ptr<StatesData> _data) { data = std::move(_data); }
  void AttackPlayer(bool _attackPlayer) { attackPlayer = _attackPlayer; }

  static void Describe(Describer<GorillaStateManager>& d);

 private:
  States FilterState(States _state);
  // Entries whose NPC was destroyed read as absent: they are dropped, never drawn.
  void DropDestroyedTargets();
  // The kit's NPC death hook: refresh the first scheduler's list, move an attacking gorilla on.
  static void OnNpcDeath(NpcDamage& _dying);
  static void RegisterNpcDeathHook();
};

}  // namespace wf
