// Frame cost of gameplay without rendering (game logic, physics, navigation): the bot's arena
// (tests/fixtures/sim/bot_arena.json) during a Hard wave played by the bot, and with 10, 50 and 200
// live attackers spawned directly around a player who cannot die (training mode). Each case reports
// the live creature count next to its time, so the growth with the count can be read.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/core/Asset.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/kit/CreatureDamageReceiver.h"
#include "platform/prefs/Preferences.h"
#include "platform/sim/BotPlayer.h"

namespace {

constexpr float kFrameStep = 0.05f;
// Beside the bundled assets, in the source tree.
const char* kArena = "../tests/fixtures/sim/bot_arena.json";
const char* kWolf = "../tests/fixtures/sim/bot_wolf.json";

std::unique_ptr<wf::World> LoadArena(int mode, bool training) {
  auto world = std::make_unique<wf::World>(11);
  world->GetSystem<wf::Preferences>().Install(wf::PreferenceStore::InMemory());
  world->GetSystem<wf::Preferences>().SetInt("Mode", mode);
  world->GetSystem<wf::Preferences>().SetInt("Game Type", training ? 1 : 0);
  wf::Diagnostics diagnostics;
  const std::string arena = (wf::AssetDatabase::DefaultRoot() / kArena).lexically_normal().string();
  if (!world->scenes().LoadNow(arena, diagnostics)) return nullptr;
  return world;
}

int LiveCreatures(wf::World& world) {
  return static_cast<int>(world.FindObjectsOfType<wf::CreatureDamageReceiver>().size());
}

// The arena's level loop on Hard, the bot playing: waves come and fall.
void BM_ArenaHardWaveWithBot(benchmark::State& state) {
  auto world = LoadArena(2, false);
  if (!world) return state.SkipWithError("the arena does not load");
  wf::BotPlayer bot(*world);
  for (int i = 0; i < 40; ++i) {  // the first wave is out
    bot.BeforeStep();
    world->Step(kFrameStep);
    bot.AfterStep();
  }
  int64_t creatures = 0;
  for (auto _ : state) {
    bot.BeforeStep();
    world->Step(kFrameStep);
    state.PauseTiming();
    bot.AfterStep();
    creatures += LiveCreatures(*world);
    state.ResumeTiming();
  }
  state.counters["creatures"] = static_cast<double>(creatures) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ArenaHardWaveWithBot)->Unit(benchmark::kMillisecond)->Iterations(1200);

// N attackers spawned on rings round the player, all chasing and biting; the level loop is off.
void BM_ArenaLiveAnimals(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  auto world = LoadArena(2, true);
  if (!world) return state.SkipWithError("the arena does not load");
  if (wf::SceneObject* starter = world->Find("Starter")) starter->SetActive(false);
  wf::Diagnostics diagnostics;
  std::shared_ptr<wf::Template> wolf = world->assets().LoadTemplate(kWolf, diagnostics);
  if (!wolf) return state.SkipWithError("the wolf template does not load");
  for (int i = 0; i < count; ++i) {
    const float angle = static_cast<float>(i) * 2.39996f;  // golden angle: an even spread
    const float radius = 8.0f + 40.0f * std::sqrt(static_cast<float>(i + 1) / static_cast<float>(count));
    world->Instantiate(*wolf, wf::Vec3(radius * std::cos(angle), 0, radius * std::sin(angle)),
                       wf::IdentityRotation());
  }
  for (int i = 0; i < 20; ++i)
    world->Step(kFrameStep);
  for (auto _ : state)
    world->Step(kFrameStep);
  state.counters["creatures"] = LiveCreatures(*world);
}
BENCHMARK(BM_ArenaLiveAnimals)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
