// Frame cost of gameplay without rendering (game logic, physics, navigation), one World::Step per
// iteration on the calling thread, the bot's own reading and input writing left out of the time:
//   - the bundled Gameplay level during Hard waves played by the bot, the real level loop running;
//   - the Gameplay level with 10, 50 and 200 live wolves spawned round a player who cannot die
//     (training "Game Type"), the level loop held off;
//   - the same two on the bot's small arena (tests/fixtures/sim/bot_arena.json).
// Each case reports the mean count of living creatures next to its time, so the growth with the count
// can be read, and the process's thread count after its frames (the navigation mesh is built on a few
// threads at load; frames run on one).
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>

#include "bot/BotPlayer.h"
#include "creatures/AIHealthManager.h"
#include "platform/core/Asset.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/nav/NavMeshSystem.h"
#include "platform/prefs/Preferences.h"

namespace {

constexpr float kFrameStep = 0.05f;
// Beside the bundled assets, in the source tree.
const char* kArena = "../tests/fixtures/sim/bot_arena.json";
const char* kArenaWolf = "../tests/fixtures/sim/bot_wolf.json";
const char* kGameplayWolf = "templates/creatures/wolf.json";

struct Level {
  const char* scene;               // a build-list name, or a file under the asset root
  const char* wolf;                // the attacker template spawned by the live-animal cases
  float innerRadius, outerRadius;  // units from the player over which those are spread
};
const Level kArenaLevel{kArena, kArenaWolf, 8, 48};
const Level kGameplayLevel{"Gameplay", kGameplayWolf, 8, 45};

std::unique_ptr<wf::World> Load(const Level& level, int mode, bool training) {
  auto world = std::make_unique<wf::World>(11);
  world->GetSystem<wf::Preferences>().Install(wf::PreferenceStore::InMemory());
  world->GetSystem<wf::Preferences>().SetInt("Mode", mode);
  world->GetSystem<wf::Preferences>().SetInt("Game Type", training ? 1 : 0);
  wf::Diagnostics diagnostics;
  if (!world->scenes().LoadBuildList("build.json", diagnostics)) return nullptr;
  std::string scene = level.scene;
  if (world->scenes().BuildIndexOf(scene) < 0)
    scene = (wf::AssetDatabase::DefaultRoot() / scene).lexically_normal().string();
  if (!world->scenes().LoadNow(scene, diagnostics)) return nullptr;
  return world;
}

int LivingCreatures(wf::World& world) {
  int living = 0;
  for (wf::AIHealthManager* health : world.FindObjectsOfType<wf::AIHealthManager>())
    living += health->isAlive ? 1 : 0;
  return living;
}

// Threads of this process now, from /proc; 0 where it cannot be read.
int ThreadCount() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "Threads:") {
      int threads = 0;
      status >> threads;
      return threads;
    }
    status.ignore(1 << 16, '\n');
  }
  return 0;
}

// The level loop on Hard, the bot playing: waves come and fall. Warms up until the first wave is out.
void HardWavesWithBot(benchmark::State& state, const Level& level) {
  auto world = Load(level, 2, false);
  if (!world) return state.SkipWithError("the level does not load");
  wf::BotPlayer bot(*world);
  auto frame = [&] {
    bot.BeforeStep();
    world->Step(kFrameStep);
    bot.AfterStep();
  };
  for (int i = 0; i < 40 || (LivingCreatures(*world) == 0 && i < 1200); ++i)
    frame();
  if (LivingCreatures(*world) == 0) return state.SkipWithError("no wave came out in a minute");
  int64_t creatures = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bot.BeforeStep();
    state.ResumeTiming();
    world->Step(kFrameStep);
    state.PauseTiming();
    bot.AfterStep();
    creatures += LivingCreatures(*world);
    state.ResumeTiming();
  }
  const wf::BotSummary summary = bot.Summary();
  state.counters["creatures"] = static_cast<double>(creatures) / static_cast<double>(state.iterations());
  state.counters["kills"] = summary.kills;
  state.counters["level"] = summary.levelsReached;
  state.counters["threads"] = ThreadCount();
}

// N attackers spread evenly round the player, all chasing and biting; the level loop is off.
void LiveAnimals(benchmark::State& state, const Level& level, const char* levelStarter) {
  const int count = static_cast<int>(state.range(0));
  auto world = Load(level, 2, true);
  if (!world) return state.SkipWithError("the level does not load");
  if (wf::SceneObject* starter = world->Find(levelStarter)) starter->SetActive(false);
  // Gameplay's armed allies would thin the pack out: the count must hold.
  if (wf::SceneObject* allies = world->Find("Allies")) allies->SetActive(false);
  wf::SceneObject* player = world->Find("Player");
  if (!player) return state.SkipWithError("the level has no Player");
  wf::Diagnostics diagnostics;
  std::shared_ptr<wf::Template> wolf = world->assets().LoadTemplate(level.wolf, diagnostics);
  if (!wolf) return state.SkipWithError("the wolf template does not load");
  const wf::NavMeshSystem& navigation = world->GetSystem<wf::NavMeshSystem>();
  const wf::Vec3 centre = player->transform().position();
  for (int i = 0; i < count; ++i) {
    const float angle = static_cast<float>(i) * 2.39996f;  // golden angle: an even spread
    const float radius =
        level.innerRadius + (level.outerRadius - level.innerRadius) *
                                std::sqrt(static_cast<float>(i + 1) / static_cast<float>(count));
    wf::Vec3 at = centre + wf::Vec3(radius * std::cos(angle), 0, radius * std::sin(angle));
    // On the ground wherever the level has relief or obstacles.
    if (wf::Vec3 ground; navigation.hasNavMesh() && navigation.FindNearestPoint(at, ground, 20)) at = ground;
    world->Instantiate(*wolf, at, wf::IdentityRotation());
  }
  for (int i = 0; i < 20; ++i)
    world->Step(kFrameStep);
  int64_t creatures = 0;
  for (auto _ : state) {
    world->Step(kFrameStep);
    state.PauseTiming();
    creatures += LivingCreatures(*world);
    state.ResumeTiming();
  }
  state.counters["creatures"] = static_cast<double>(creatures) / static_cast<double>(state.iterations());
  state.counters["threads"] = ThreadCount();
}

void BM_GameplayHardWaveWithBot(benchmark::State& state) {
  HardWavesWithBot(state, kGameplayLevel);
}
// 60 s of game time: waves, their fall and the next level's.
BENCHMARK(BM_GameplayHardWaveWithBot)->Unit(benchmark::kMillisecond)->Iterations(1200);

void BM_GameplayLiveAnimals(benchmark::State& state) {
  LiveAnimals(state, kGameplayLevel, "Level Start");
}
BENCHMARK(BM_GameplayLiveAnimals)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(600);

void BM_ArenaHardWaveWithBot(benchmark::State& state) {
  HardWavesWithBot(state, kArenaLevel);
}
BENCHMARK(BM_ArenaHardWaveWithBot)->Unit(benchmark::kMillisecond)->Iterations(1200);

void BM_ArenaLiveAnimals(benchmark::State& state) {
  LiveAnimals(state, kArenaLevel, "Starter");
}
BENCHMARK(BM_ArenaLiveAnimals)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
