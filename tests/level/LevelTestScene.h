// The level loop's test scene (tests/fixtures/level/scenes/Level.json) loaded into a fresh World over
// an in-memory preference store, with a stand-in animal that reports its disabling to the spawner as
// the animals do, and helpers to read the described private state.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "creatures/AIHealthManager.h"
#include "creatures/GorillaAI.h"
#include "creatures/GorillaStateManager.h"
#include "level/AnimalSpawnManager.h"
#include "level/LevelManager.h"
#include "platform/core/JsonCodec.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/prefs/Preferences.h"

namespace wf::test {

inline const std::string kLevelFixtures = std::string(WF_SOURCE_DIR) + "/tests/fixtures/level";

// A described field of `c` as JSON, private ones included (what a scenario reads).
template <class T>
Json ReadField(const T& c, const std::string& name) {
  const TypeInfo* type = TypeRegistry::Get().Find<T>();
  const FieldInfo* field = type ? type->FindField(name) : nullptr;
  EXPECT_NE(field, nullptr) << name;
  return field ? field->write(static_cast<const void*>(&c)) : Json();
}

struct LevelScene {
  // Loaded and live; Start runs at the first frame, so fields set before it count as scene data.
  explicit LevelScene(uint64_t seed = 1, int mode = 0, const char* scene = "scenes/Level.json")
      : world(seed) {
    store = PreferenceStore::InMemory();
    store->SetInt("GameRunFirstTime", 1);
    store->SetInt("Mode", mode);
    world.GetSystem<Preferences>().Install(store);
    world.assets().SetRoot(kLevelFixtures);
    Diagnostics diagnostics;
    loaded = world.scenes().LoadNow(scene, diagnostics);
    EXPECT_TRUE(loaded) << diagnostics.ToString();
    level = world.FindObjectOfType<LevelManager>();
    spawner = world.FindObjectOfType<AnimalSpawnManager>();
    if (SceneObject* b = world.Find("Boss")) {
      boss = b->GetComponent<GorillaAI>();
      bossSchedule = b->GetComponent<GorillaStateManager>();
    }
    player = world.Find("Player");
  }
  ~LevelScene() {
    // Tearing the scene down disables every animal; no new level may start from those reports.
    if (level) level->playerWon = true;
  }

  void Frames(int count, float dt = 0.1f) {
    for (int i = 0; i < count; ++i)
      world.Step(dt);
  }
  void Seconds(float seconds) { world.Run(seconds, 0.1f); }

  int Private(const std::string& name) const { return ReadField(*level, name).get<int>(); }
  int GorillaCount() const { return static_cast<int>(world.FindObjectsOfType<GorillaAI>(true).size()); }
  // Kills every listed attacker that is still alive, in list order.
  void KillWave() {
    for (const Ref<SceneObject>& entry : spawner->attackersOfCurrentWave)
      if (SceneObject* o = entry.Get())
        if (AIHealthManager* h = o->GetComponent<AIHealthManager>(); h && h->isAlive) h->GetDamage(1000);
  }

  World world;
  std::shared_ptr<PreferenceStore> store;
  bool loaded = false;
  LevelManager* level = nullptr;
  AnimalSpawnManager* spawner = nullptr;
  GorillaAI* boss = nullptr;
  GorillaStateManager* bossSchedule = nullptr;
  SceneObject* player = nullptr;
};

}  // namespace wf::test
