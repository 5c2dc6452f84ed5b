// Navigation costs: building the mesh of a 200 x 200 level with obstacles, and one crowd update (the
// navigation share of a frame) for 50, 200 and 500 walking agents.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMeshSystem.h"

namespace {

using wf::Vec3;

struct Level {
  std::vector<Vec3> vertices;
  std::vector<int> triangles;

  void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    const int base = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), {a, b, c, d});
    triangles.insert(triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  void Box(Vec3 center, Vec3 half) {
    const Vec3 lo = center - half, hi = center + half;
    Quad({lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z});
    Quad({lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z});
    Quad({lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z});
    Quad({lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z});
    Quad({hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z});
  }
};

// A 200 x 200 floor with a grid of rocks, a few long walls and a raised platform with a ramp.
Level OutdoorLevel() {
  Level level;
  level.Quad({-100, 0, -100}, {-100, 0, 100}, {100, 0, 100}, {100, 0, -100});
  for (int i = -4; i <= 4; ++i)
    for (int j = -4; j <= 4; ++j)
      level.Box({i * 20.0f + 7, 1, j * 20.0f + 3}, {2.0f + (i + 4) % 3, 1, 1.5f + (j + 4) % 2});
  level.Box({0, 1.5f, -50}, {40, 1.5f, 0.5f});
  level.Box({-50, 1.5f, 30}, {0.5f, 1.5f, 30});
  level.Box({60, 1.5f, 60}, {0.5f, 1.5f, 25});
  level.Box({-70, 0.5f, -70}, {10, 0.5f, 10});
  level.Quad({-60, 1, -75}, {-50, 0, -75}, {-50, 0, -65}, {-60, 1, -65});
  return level;
}

void BM_NavMeshBuild200x200(benchmark::State& state) {
  const Level level = OutdoorLevel();
  wf::World world;
  wf::NavMeshSystem& nav = world.GetSystem<wf::NavMeshSystem>();
  for (auto _ : state) {
    const bool built = nav.BuildFromTriangles(level.vertices, level.triangles);
    benchmark::DoNotOptimize(built);
  }
  state.counters["tiles"] = nav.tileCount();
  state.counters["polygons"] = nav.polygonCount();
}
BENCHMARK(BM_NavMeshBuild200x200)->Unit(benchmark::kMillisecond);

void BM_CrowdUpdate(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const Level level = OutdoorLevel();
  wf::World world;
  wf::NavMeshSystem& nav = world.GetSystem<wf::NavMeshSystem>();
  if (!nav.BuildFromTriangles(level.vertices, level.triangles)) {
    state.SkipWithError("navigation mesh did not build");
    return;
  }
  std::vector<wf::NavAgent*> agents;
  for (int i = 0; i < count; ++i) {
    wf::SceneObject& o = world.CreateObject("Animal");
    o.transform().SetPosition({world.random().Range(-90.0f, 90.0f), 0, world.random().Range(-90.0f, 90.0f)});
    wf::NavAgent& agent = o.AddComponent<wf::NavAgent>();
    agent.speed = world.random().Range(2.0f, 6.0f);
    agents.push_back(&agent);
  }
  auto retarget = [&] {
    for (wf::NavAgent* agent : agents)
      agent->SetDestination({world.random().Range(-95.0f, 95.0f), 0, world.random().Range(-95.0f, 95.0f)});
  };
  retarget();
  int frames = 0;
  for (auto _ : state) {
    nav.FrameUpdate(1.0f / 60);
    // New goals every few seconds of game time keep the crowd walking (and its paths planned).
    if (++frames % 300 == 0) {
      state.PauseTiming();
      retarget();
      state.ResumeTiming();
    }
  }
  state.counters["agents"] = nav.crowdAgentCount();
}
BENCHMARK(BM_CrowdUpdate)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond);

// What game code pays when every agent sets its destination each frame (the animals do).
void BM_SetDestinationEveryFrame(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const Level level = OutdoorLevel();
  wf::World world;
  wf::NavMeshSystem& nav = world.GetSystem<wf::NavMeshSystem>();
  if (!nav.BuildFromTriangles(level.vertices, level.triangles)) {
    state.SkipWithError("navigation mesh did not build");
    return;
  }
  std::vector<wf::NavAgent*> agents;
  for (int i = 0; i < count; ++i) {
    wf::SceneObject& o = world.CreateObject("Animal");
    o.transform().SetPosition({world.random().Range(-90.0f, 90.0f), 0, world.random().Range(-90.0f, 90.0f)});
    agents.push_back(&o.AddComponent<wf::NavAgent>());
  }
  float t = 0;
  for (auto _ : state) {
    // A target that moves a little every frame, like a running player.
    t += 1.0f / 60;
    const Vec3 player(std::fmod(t * 5, 180.0f) - 90, 0, 10);
    for (wf::NavAgent* agent : agents)
      agent->SetDestination(player);
  }
}
BENCHMARK(BM_SetDestinationEveryFrame)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace
