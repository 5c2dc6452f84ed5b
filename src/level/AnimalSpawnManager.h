// AnimalSpawnManager: creates the gameplay scene's creatures from templates (one per scene): a wave's
// attacker animals, prey that flees, and mini gorillas, each at a random spawn point at least 30 units
// from the player. It lists the wave's attackers and the prey in the scene, drops dead ones as the
// animals report being disabled, and tells the LevelManager when the wave's last attacker is gone.
#pragma once

#include <memory>
#include <vector>

#include "creatures/AnimalRoster.h"
#include "platform/core/Object.h"

namespace wf {

template <class T>
class Describer;
class Template;
class Transform;
class SceneObject;
class PlayerAvatar;
class LevelManager;

class AnimalSpawnManager : public AnimalRoster {
 public:
  static constexpr float kMinSpawnDistance = 30;  // units from the player; exactly 30 is accepted
  static constexpr int kMaxSpawnDraws = 64;       // draws before falling back to the farthest point

  std::shared_ptr<Template> miniGorillaPrefab;           // carries GorillaAI and AIHealthManager
  std::vector<std::shared_ptr<Template>> attackers;      // attacker animals; not empty
  std::vector<std::shared_ptr<Template>> others;         // prey animals; not empty
  std::vector<Ref<Transform>> spawnPoints;               // candidate spawn positions; not empty
  int maxOtherAnimalsInScene = 0;                        // cap on the entries of othersInScene
  std::vector<Ref<SceneObject>> attackersOfCurrentWave;  // spawn order; never cleared as a whole
  std::vector<Ref<SceneObject>> othersInScene;           // prey of every wave not yet removed

  void Start() override;

  void SpawnAnimals(int _attackersAmount, int _othersAmount);
  // A new mini gorilla at a spawn point, in no list; the level manager places it. Null when the
  // scene gives nothing to spawn.
  SceneObject* SpawnMiniGorilla();
  // An attacker was disabled: advance the level when it was the wave's last, then drop one dead entry.
  void UpdateAttackersListOfCurrentWave() override;
  // A prey animal was disabled: drop one dead entry.
  void UpdateOthersList() override;

  static void Describe(Describer<AnimalSpawnManager>& d);

 private:
  void SpawnAttacker(int _amount);
  void SpawnOthers(int _amount);
  SceneObject* Spawn(const std::shared_ptr<Template>& tmpl);
  Transform* PickSpawnPoint();

  Ref<PlayerAvatar> player;
  Ref<LevelManager> levelManager;
};

}  // namespace wf
