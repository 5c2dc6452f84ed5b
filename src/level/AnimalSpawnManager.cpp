#include "level/AnimalSpawnManager.h"

#include <fmt/format.h>

#include "creatures/AIHealthManager.h"
#include "level/LevelManager.h"
#include "platform/core/Asset.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/kit/PlayerAvatar.h"

namespace wf {

namespace {
// Removes the first entry that is dead or gone. One per call: each disabled creature reports once, so
// the count at a report equals the creatures not yet reported, the reporter included. A creature
// spawned this frame has not started, so its isAlive is still false: it is alive all the same, or a
// report with an empty list would drop one of the wave it just spawned.
void RemoveFirstDead(std::vector<Ref<SceneObject>>& list) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    SceneObject* creature = it->Get();
    AIHealthManager* health = creature ? creature->GetComponent<AIHealthManager>() : nullptr;
    if (!creature || (health && health->started() && !health->isAlive)) {
      list.erase(it);
      return;
    }
  }
}
}  // namespace

void AnimalSpawnManager::Start() {
  player = FindObjectOfType<PlayerAvatar>();
  levelManager = FindObjectOfType<LevelManager>();
}

void AnimalSpawnManager::SpawnAnimals(int _attackersAmount, int _othersAmount) {
  SpawnAttacker(_attackersAmount);
  SpawnOthers(_othersAmount);
}

void AnimalSpawnManager::SpawnAttacker(int _amount) {
  for (int i = 0; i < _amount; ++i) {
    const int index = world().random().Range(0, static_cast<int>(attackers.size()));
    if (index >= static_cast<int>(attackers.size())) return;  // no templates: nothing to spawn
    if (SceneObject* spawned = Spawn(attackers[index])) attackersOfCurrentWave.push_back(spawned);
  }
}

void AnimalSpawnManager::SpawnOthers(int _amount) {
  for (int i = 0; i < _amount; ++i) {
    // Drawn even when the cap blocks the spawn, so the random sequence does not depend on the cap.
    const int index = world().random().Range(0, static_cast<int>(others.size()));
    if (index >= static_cast<int>(others.size())) return;
    if (static_cast<int>(othersInScene.size()) < maxOtherAnimalsInScene)
      if (SceneObject* spawned = Spawn(others[index])) othersInScene.push_back(spawned);
  }
}

SceneObject* AnimalSpawnManager::SpawnMiniGorilla() {
  return Spawn(miniGorillaPrefab);
}

SceneObject* AnimalSpawnManager::Spawn(const std::shared_ptr<Template>& tmpl) {
  if (!tmpl) {
    world().log().Write("AnimalSpawnManager: a creature template is missing; nothing spawned",
                        world().time().time);
    return nullptr;
  }
  Transform* point = PickSpawnPoint();
  if (!point) return nullptr;
  return &Instantiate(*tmpl, point->position(), IdentityRotation());
}

Transform* AnimalSpawnManager::PickSpawnPoint() {
  const int count = static_cast<int>(spawnPoints.size());
  if (count == 0) {
    world().log().Write("AnimalSpawnManager: spawnPoints is empty; nothing spawned", world().time().time);
    return nullptr;
  }
  const PlayerAvatar* avatar = player.Get();
  const Vec3 playerPosition = avatar ? avatar->transform().position() : Vec3(0);
  RandomSource& random = world().random();
  for (int draw = 0; draw < kMaxSpawnDraws; ++draw) {
    Transform* point = spawnPoints[random.Range(0, count)].Get();
    if (point && Distance(point->position(), playerPosition) >= kMinSpawnDistance) return point;
  }
  // The draws assume some point is far enough; when none is (or luck ran out), the farthest will do.
  Transform* farthest = nullptr;
  float farthestDistance = -1;
  for (const Ref<Transform>& ref : spawnPoints) {
    Transform* point = ref.Get();
    if (!point) continue;
    const float distance = Distance(point->position(), playerPosition);
    if (distance > farthestDistance) farthest = point, farthestDistance = distance;
  }
  if (!farthest) {
    world().log().Write("AnimalSpawnManager: every spawn point is gone; nothing spawned",
                        world().time().time);
    return nullptr;
  }
  world().log().Write(
      fmt::format("AnimalSpawnManager: {} draws found no spawn point {} units or more from the "
                  "player; spawning at the farthest, '{}' ({:.2f} units away)",
                  kMaxSpawnDraws, kMinSpawnDistance, farthest->object().Path(), farthestDistance),
      world().time().time);
  return farthest;
}

void AnimalSpawnManager::UpdateAttackersListOfCurrentWave() {
  // The test comes before the removal, so the attacker reporting now still counts: 1 means it was the
  // last. A new wave is appended by the nested call before the removal below.
  if (attackersOfCurrentWave.size() < 2)
    if (LevelManager* level = levelManager.Get()) level->UpdateLevel();
  RemoveFirstDead(attackersOfCurrentWave);
}

void AnimalSpawnManager::UpdateOthersList() {
  RemoveFirstDead(othersInScene);
}

void AnimalSpawnManager::Describe(Describer<AnimalSpawnManager>& d) {
  d.Field("miniGorillaPrefab", &AnimalSpawnManager::miniGorillaPrefab);
  d.Field("attackers", &AnimalSpawnManager::attackers);
  d.Field("others", &AnimalSpawnManager::others);
  d.Field("spawnPoints", &AnimalSpawnManager::spawnPoints);
  d.Field("maxOtherAnimalsInScene", &AnimalSpawnManager::maxOtherAnimalsInScene);
  d.Field("attackersOfCurrentWave", &AnimalSpawnManager::attackersOfCurrentWave);
  d.Field("othersInScene", &AnimalSpawnManager::othersInScene);
  d.ReadOnly("player", &AnimalSpawnManager::player);
  d.ReadOnly("levelManager", &AnimalSpawnManager::levelManager);
  d.Operation("SpawnMiniGorilla", &AnimalSpawnManager::SpawnMiniGorilla);
  d.Operation("UpdateAttackersListOfCurrentWave", &AnimalSpawnManager::UpdateAttackersListOfCurrentWave);
  d.Operation("UpdateOthersList", &AnimalSpawnManager::UpdateOthersList);
  d.Validate([](const AnimalSpawnManager& s, LoadContext& ctx) {
    if (s.attackers.empty()) ctx.Error("attackers must list at least one template");
    if (s.others.empty()) ctx.Error("others must list at least one template");
    if (s.spawnPoints.empty()) ctx.Error("spawnPoints must list at least one transform");
  });
}

WF_REGISTER_COMPONENT(AnimalSpawnManager, Component)

}  // namespace wf
