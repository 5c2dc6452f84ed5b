// Start-up as a later launch makes it, headless: the world and its store made, the build list's first
// scene loaded (the consent screen, which an earlier answer skips), the start-up card with the network
// reported reachable, its 2 s wait, the main menu's load and the menu's first frame. Frames are the
// fixed 0.05 s headless step and run back to back, so the time measured is the work alone; game_s
// says how much game time passed (the wait plus the frames of the load), frames how many were run.
//   taskset -c 3 build/default/bench/wildfront_bench --benchmark_filter=StartUp
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/app/ApplicationSystem.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"
#include "platform/sim/RunSetup.h"

namespace {

constexpr float kFrameStep = 0.05f;
constexpr int kFrameLimit = 400;  // 20 s of game time: far past any sound start-up

void BM_StartUpToMainMenu(benchmark::State& state) {
  double gameSeconds = 0;
  int frames = 0;
  int startUpAt = 0, loadingAt = 0;  // the frames after which the start-up card and the menu's load began
  for (auto _ : state) {
    startUpAt = loadingAt = 0;
    wf::RunSetup setup;
    setup.prefsInMemory = true;
    setup.beforeScene = [](wf::World& world) {
      world.GetSystem<wf::ApplicationSystem>().SetReachabilityOverride(
          wf::NetworkReachability::ReachableViaLocalAreaNetwork);
      world.GetSystem<wf::Preferences>().SetInt("UserConsent", 1);
    };
    wf::Diagnostics diagnostics;
    std::unique_ptr<wf::World> world = wf::StartRun(setup, diagnostics);
    if (!world) {
      state.SkipWithError("the build list's first scene did not load");
      return;
    }
    frames = 0;
    while (world->activeScene().name() != "MainMenu" && frames < kFrameLimit) {
      world->Step(kFrameStep);
      ++frames;
      if (world->activeScene().name() == "StartUp" && !startUpAt) startUpAt = frames;
      if (world->scenes().loading() && !loadingAt) loadingAt = frames;
    }
    if (frames == kFrameLimit) {
      state.SkipWithError("the main menu never came");
      return;
    }
    world->Step(kFrameStep);  // the menu's first frame: its components start
    ++frames;
    gameSeconds = world->time().time;
    state.PauseTiming();
    world.reset();  // tearing the world down is not start-up
    state.ResumeTiming();
  }
  state.counters["game_s"] = gameSeconds;
  state.counters["frames"] = frames;
  state.counters["card_at"] = startUpAt;
  state.counters["load_at"] = loadingAt;
}

}  // namespace

BENCHMARK(BM_StartUpToMainMenu)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(7);
