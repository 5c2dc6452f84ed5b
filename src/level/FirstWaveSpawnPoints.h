// FirstWaveSpawnPoints: where the first wave comes from. A player who has just arrived has not yet
// learnt to look round, so while level 1 is set up the scene's AnimalSpawnManager draws only from
// these points (in view of the player's start); once the first wave is out its own list is put back
// and every later wave comes from anywhere, as before.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace wf {

template <class T>
class Describer;
class Transform;
class AnimalSpawnManager;
class LevelManager;

class FirstWaveSpawnPoints : public Component {
 public:
  std::vector<Ref<Transform>> spawnPoints;  // the first wave's candidates; not empty

  void Start() override;
  void Update() override;

  static void Describe(Describer<FirstWaveSpawnPoints>& d);

 private:
  Ref<AnimalSpawnManager> spawner_;
  Ref<LevelManager> level_;
  std::vector<Ref<Transform>> allPoints_;  // the spawner's own list, put back after the first wave
};

}  // namespace wf
