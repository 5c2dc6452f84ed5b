// Frame cost of the bundled main menu without rendering: one World::Step per iteration on the home
// panel, and on the weapon shop with its stand turning, as the menu's own buttons leave them.
#include <benchmark/benchmark.h>

#include <memory>

#include "menus/MainMenuUI.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"

namespace {

constexpr float kFrameStep = 0.05f;

std::unique_ptr<wf::World> LoadMenu() {
  auto world = std::make_unique<wf::World>(11);
  world->GetSystem<wf::Preferences>().Install(wf::PreferenceStore::InMemory());
  wf::Diagnostics diagnostics;
  if (!world->scenes().LoadBuildList("build.json", diagnostics)) return nullptr;
  if (!world->scenes().LoadNow("MainMenu", diagnostics)) return nullptr;
  world->Run(1.5f, kFrameStep);  // started, ads loaded
  return world;
}

void BM_MainMenuFrame(benchmark::State& state) {
  std::unique_ptr<wf::World> world = LoadMenu();
  if (!world) {
    state.SkipWithError("the MainMenu scene did not load");
    return;
  }
  if (state.range(0) == 1) {
    world->FindObjectOfType<wf::MainMenuUI>()->GotoWeaponSelection();
    world->Run(0.5f, kFrameStep);
  }
  for (auto _ : state)
    world->Step(kFrameStep);
  state.SetLabel(state.range(0) == 1 ? "shop" : "home");
}

}  // namespace

BENCHMARK(BM_MainMenuFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
