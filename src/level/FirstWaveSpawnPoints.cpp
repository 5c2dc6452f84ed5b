#include "level/FirstWaveSpawnPoints.h"

#include "level/AnimalSpawnManager.h"
#include "level/LevelManager.h"
#include "platform/core/LoadContext.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace wf {

void FirstWaveSpawnPoints::Start() {
  spawner_ = FindObjectOfType<AnimalSpawnManager>();
  level_ = FindObjectOfType<LevelManager>();
  AnimalSpawnManager* spawner = spawner_.Get();
  LevelManager* level = level_.Get();
  // Too late once the first wave is out (or with nothing to hand the spawner).
  if (!spawner || !level || level->currentLevel >= 1 || spawnPoints.empty()) {
    SetEnabled(false);
    return;
  }
  allPoints_ = spawner->spawnPoints;
  spawner->spawnPoints = spawnPoints;
}

void FirstWaveSpawnPoints::Update() {
  LevelManager* level = level_.Get();
  if (level && level->currentLevel < 1) return;
  // The first wave was spawned within the call that set up level 1, before this frame's update.
  if (AnimalSpawnManager* spawner = spawner_.Get()) spawner->spawnPoints = allPoints_;
  SetEnabled(false);
}

void FirstWaveSpawnPoints::Describe(Describer<FirstWaveSpawnPoints>& d) {
  d.Field("spawnPoints", &FirstWaveSpawnPoints::spawnPoints);
  d.Validate([](const FirstWaveSpawnPoints& f, LoadContext& ctx) {
    if (f.spawnPoints.empty()) ctx.Error("spawnPoints must name at least one spawn point");
  });
}

WF_REGISTER_COMPONENT(FirstWaveSpawnPoints, Component)

}  // namespace wf
