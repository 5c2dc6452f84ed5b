#include "creatures/GorillaStateManager.h"

#include <algorithm>

#include "creatures/GorillaAI.h"
#include "creatures/StatesData.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/kit/NpcDamage.h"
#include "platform/kit/NpcDeathHook.h"
#include "platform/kit/PlayerAvatar.h"

namespace wf {

void GorillaStateManager::Start() {
  if (PlayerAvatar* player = FindObjectOfType<PlayerAvatar>()) playerTransform = &player->transform();
  gorillaAI = GetComponent<GorillaAI>();
  RegisterNpcDeathHook();
  UpdateOtherTargets();
}

void GorillaStateManager::RegisterNpcDeathHook() {
  // Once per process: the hook looks the scene up itself, so it serves every world and scheduler.
  static const int id = NpcDeathHooks::Add(&GorillaStateManager::OnNpcDeath);
  (void)id;
}

void GorillaStateManager::OnNpcDeath(NpcDamage& _dying) {
  World& scene = _dying.world();
  // Two independent searches: with several gorillas they need not be the same one.
  GorillaStateManager* scheduler = scene.FindObjectOfType<GorillaStateManager>();
  if (!scheduler) return;
  // A gorilla in the middle of seizing keeps its quarry; its throw refreshes the list.
  if (GorillaAI* gorilla = scene.FindObjectOfType<GorillaAI>();
      gorilla && gorilla->currentState != States::GrabThrowNpc)
    scheduler->UpdateOtherTargets();
  if (GorillaAI* gorilla = scene.FindObjectOfType<GorillaAI>();
      gorilla && gorilla->currentState == States::Attacking)
    scheduler->UpdateState();
}

void GorillaStateManager::DropDestroyedTargets() {
  std::erase_if(otherTargets, [](const Ref<Transform>& entry) { return !entry; });
}

void GorillaStateManager::UpdateOtherTargets() {
  DropDestroyedTargets();
  for (NpcDamage* npc : FindObjectsOfType<NpcDamage>()) {
    Transform* t = &npc->transform();
    auto found = std::find_if(otherTargets.begin(), otherTargets.end(),
                              [t](const Ref<Transform>& entry) { return entry.Get() == t; });
    if (npc->hitPoints > 0) {
      if (found == otherTargets.end()) otherTargets.emplace_back(t);
    } else if (found != otherTargets.end()) {
      otherTargets.erase(found);
    }
  }
  if (otherTargets.empty()) return;  // the scheduling step falls back to the player
  if (GorillaAI* gorilla = gorillaAI.Get())
    gorilla->targetToKill = otherTargets[world().random().Range(0, static_cast<int>(otherTargets.size()))];
}

void GorillaStateManager::Update() {
  GorillaAI* gorilla = gorillaAI.Get();
  if (!gorilla) return;
  DropDestroyedTargets();
  if (counter < stateChangeRate) counter += world().time().deltaTime;
  if (counter >= stateChangeRate) canChangeState = true;

  if (!otherTargets.empty()) {
    // With NPCs about the schedule moves on only from Idle (a throw ends in Idle).
    if (canChangeState && gorilla->currentState == States::Idle) UpdateState();
    return;
  }
  gorilla->targetToKill = playerTransform;
  if (attackPlayer) {
    // An air attack ends with the boss's landing, not with its time.
    if (gorilla->currentState != States::AirAttack && canChangeState) UpdateState();
  } else if (canChangeState) {
    gorilla->currentState = States::RunAway;
  }
}

void GorillaStateManager::UpdateState() {
  if (!data) return;
  const int count = static_cast<int>(data->states.size());
  if (count == 0) return;
  // A replacement schedule shorter than the old one restarts from its first entry.
  if (nextStateIndex < 0 || nextStateIndex >= count) nextStateIndex = 0;
  const StatesData::Data& entry = data->states[nextStateIndex];
  if (GorillaAI* gorilla = gorillaAI.Get()) gorilla->currentState = FilterState(entry.state);
  stateChangeRate = static_cast<float>(entry.duration);
  counter = 0;
  canChangeState = false;
  nextStateIndex = nextStateIndex < count - 1 ? nextStateIndex + 1 : 0;
}

States GorillaStateManager::FilterState(States _state) {
  GorillaAI* gorilla = gorillaAI.Get();
  // The player cannot be seized: a scheduled grab becomes one of the two attacks.
  if (_state == States::GrabThrowNpc && gorilla && playerTransform &&
      gorilla->targetToKill == playerTransform)
    return world().random().Range(0, 2) == 0 ? States::Attacking : States::AirAttack;
  return _state;
}

void GorillaStateManager::Describe(Describer<GorillaStateManager>& d) {
  d.Field("attackPlayer", &GorillaStateManager::attackPlayer);
  d.Field("canChangeState", &GorillaStateManager::canChangeState);
  d.ReadOnly("playerTransform", &GorillaStateManager::playerTransform);
  d.Field("otherTargets", &GorillaStateManager::otherTargets);
  d.ReadOnly("nextStateIndex", &GorillaStateManager::nextStateIndex);
  d.ReadOnly("stateChangeRate", &GorillaStateManager::stateChangeRate);
  d.ReadOnly("counter", &GorillaStateManager::counter);
  d.Field("data", &GorillaStateManager::data);
  d.ReadOnly("gorillaAI", &GorillaStateManager::gorillaAI);
  d.Operation("UpdateState", &GorillaStateManager::UpdateState);
  d.Operation("AttackPlayer", &GorillaStateManager::AttackPlayer);
  d.Operation("UpdateOtherTargets", &GorillaStateManager::UpdateOtherTargets);
}

WF_REGISTER_COMPONENT(GorillaStateManager, Component)

}  // namespace wf
