// The cost the creature poses add to a rendered frame: CreaturePoser::Update over 50 and 200 walking
// creatures of the real templates, then one ObjectToWorld per mesh of a scene of about 4000 meshes,
// as the renderer asks for them; against the same lookups of the plain transform matrices, what the
// renderer paid before the poses.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "frontend/CreaturePoser.h"
#include "platform/anim/Animator.h"
#include "platform/core/Asset.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/render/MeshRenderer.h"

namespace {

using namespace wf;

// A scene of `creatures` walking or running creatures and plain meshes up to 4000 in all; false
// when a template does not load.
bool BuildScene(World& world, int creatures, std::vector<const Transform*>& drawn, benchmark::State& state) {
  const char* templates[] = {"wolf", "boar", "bear", "deer", "rabbit", "mini_gorilla"};
  std::vector<std::shared_ptr<Template>> loaded;
  for (const char* name : templates) {
    Diagnostics diagnostics;
    loaded.push_back(
        world.assets().LoadTemplate(std::string("templates/creatures/") + name + ".json", diagnostics));
    if (!loaded.back()) {
      state.SkipWithError(diagnostics.ToString().c_str());
      return false;
    }
  }
  for (int i = 0; i < creatures; ++i) {
    const int row = i / 20;  // rows of 20, 4 units apart
    SceneObject& creature = world.Instantiate(*loaded[static_cast<size_t>(i) % loaded.size()],
                                              Vec3(i % 20 * 4.0f, 0, row * 4.0f), IdentityRotation());
    // Only the animator runs: the poses, not the AI, are what is measured.
    for (const auto& component : creature.components())
      if (component.get() != &creature.transform() && !dynamic_cast<Animator*>(component.get()))
        component->SetEnabled(false);
    Animator& animator = *creature.GetComponent<Animator>();
    animator.SetBool(i % 2 ? "isWalking" : "isRunning", true);
  }
  // The rest of the 4000 meshes: scenery no animator drives.
  int meshes = static_cast<int>(world.FindObjectsOfType<MeshRenderer>().size());
  for (int i = 0; meshes < 4000; ++i, ++meshes) {
    SceneObject& rock = world.CreateObject("Rock");
    const int row = i / 64;  // rows of 64, 3 units apart
    rock.transform().SetPosition(Vec3(i % 64 * 3.0f, 0, row * 3.0f));
    rock.AddComponent<MeshRenderer>();
  }
  world.Run(1, 1.0f / 60);
  for (MeshRenderer* mesh : world.FindObjectsOfType<MeshRenderer>())
    drawn.push_back(&mesh->transform());
  return true;
}

void BM_CreaturePoserFrame(benchmark::State& state) {
  World world;
  std::vector<const Transform*> drawn;
  if (!BuildScene(world, static_cast<int>(state.range(0)), drawn, state)) return;
  CreaturePoser poser;
  float sink = 0;
  for (auto _ : state) {
    poser.Update(world);
    for (const Transform* t : drawn)
      sink += poser.ObjectToWorld(*t)[3][1];
  }
  benchmark::DoNotOptimize(sink);
  state.counters["meshes"] = static_cast<double>(drawn.size());
}
BENCHMARK(BM_CreaturePoserFrame)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_CreaturePoserRestMatrices(benchmark::State& state) {
  World world;
  std::vector<const Transform*> drawn;
  if (!BuildScene(world, static_cast<int>(state.range(0)), drawn, state)) return;
  float sink = 0;
  for (auto _ : state)
    for (const Transform* t : drawn)
      sink += t->localToWorldMatrix()[3][1];
  benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_CreaturePoserRestMatrices)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
