// Frame cost of dead bodies: the bundled Gameplay level with its three allies killed where they stand
// at the start (the level loop held off, so nothing else moves but the player's idle motor). The
// argument is how many game seconds pass after the deaths before the frames are timed: 0 times the
// fall, 30 the bodies lying on the terrain. `asleep` is the share of bone bodies asleep after the last
// timed frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/core/Asset.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/kit/NpcDamage.h"
#include "platform/kit/Ragdoll.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/Preferences.h"

namespace {

constexpr float kFrameStep = 0.05f;

void BM_GameplayDeadAllies(benchmark::State& state) {
  auto world = std::make_unique<wf::World>(11);
  world->GetSystem<wf::Preferences>().Install(wf::PreferenceStore::InMemory());
  wf::Diagnostics diagnostics;
  if (!world->scenes().LoadBuildList("build.json", diagnostics) ||
      !world->scenes().LoadNow("Gameplay", diagnostics))
    return state.SkipWithError("the level does not load");
  if (wf::SceneObject* starter = world->Find("Level Start")) starter->SetActive(false);
  world->Run(1, kFrameStep);
  std::vector<wf::Ragdoll*> ragdolls;
  for (wf::NpcDamage* npc : world->FindObjectsOfType<wf::NpcDamage>()) {
    npc->Die();
    ragdolls.push_back(npc->ragdoll());
  }
  if (ragdolls.empty()) return state.SkipWithError("the level has no allies");
  world->Run(static_cast<float>(state.range(0)), kFrameStep);
  for (auto _ : state)
    world->Step(kFrameStep);
  int bones = 0, asleep = 0;
  for (wf::Ragdoll* ragdoll : ragdolls)
    for (wf::Rigidbody* body : ragdoll->bodies()) {
      ++bones;
      asleep += body->IsSleeping() ? 1 : 0;
    }
  state.counters["asleep"] = bones ? static_cast<double>(asleep) / bones : 0;
}
BENCHMARK(BM_GameplayDeadAllies)->Arg(0)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
