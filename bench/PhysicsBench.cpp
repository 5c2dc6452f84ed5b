// Physics costs for 50, 200 and 500 bodies: one frame with one physics step (bodies kept awake and
// colliding), one closest ray cast, one ray-cast-all, and one sphere overlap.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace wf {
namespace {

// A walled 30 x 30 yard with `count` mixed bodies dropped over it in a grid.
struct Yard {
  // Declared before `physics`, whose initialiser dereferences it: members are initialised in
  // declaration order, so swapping the two would read a null pointer.
  std::unique_ptr<World> world = std::make_unique<World>(3);
  PhysicsWorld& physics = world->GetSystem<PhysicsWorld>();
  std::vector<Rigidbody*> bodies;

  explicit Yard(int count) {
    auto wall = [&](const char* name, Vec3 position, Vec3 size) {
      SceneObject& o = world->CreateObject(name);
      o.transform().SetPosition(position);
      o.AddComponent<BoxCollider>().size = size;
    };
    // The ground's top face lies at y = 0 (centre -0.5, height 1), and the walls' inner faces at
    // 15.5 units from the middle; the query benchmarks below pick their coordinates to fit.
    wall("Ground", {0, -0.5f, 0}, {32, 1, 32});
    wall("North", {0, 2, 16}, {32, 5, 1});
    wall("South", {0, 2, -16}, {32, 5, 1});
    wall("East", {16, 2, 0}, {1, 5, 32});
    wall("West", {-16, 2, 0}, {1, 5, 32});
    for (int i = 0; i < count; ++i) {
      SceneObject& o = world->CreateObject("Body");
      // Fills layers of 15 x 15, 2 units apart, from the bottom up: body 499 gets x = 4, z = 3, y
      // = 2 and starts at (-6, 5, -8).
      int x = i % 15, z = (i / 15) % 15, y = i / 225;
      o.transform().SetPosition({-14 + x * 2.0f, 1 + y * 2.0f, -14 + z * 2.0f});
      if (i % 3 == 0)
        o.AddComponent<BoxCollider>().size = {0.8f, 0.8f, 0.8f};
      else if (i % 3 == 1)
        o.AddComponent<SphereCollider>().radius = 0.4f;
      else
        o.AddComponent<CapsuleCollider>().radius = 0.3f;
      // Shapes repeat every 3 bodies and layers every 4, so both layers get a mix of all three
      // shapes.
      o.SetLayer(i % 4 == 0 ? 13 : 0);
      bodies.push_back(&o.AddComponent<Rigidbody>());
    }
    // One second of game time, spent before any timing starts, lets the bodies drop from the grid.
    for (int f = 0; f < 50; ++f)
      world->Step(0.02f);
  }
  void Kick() {
    for (Rigidbody* b : bodies) {
      // Replaces the velocity instead of adding to it: sideways up to 4, upwards between 3 and 7,
      // since abs() folds downward draws up.
      Vec3 v = world->random().InsideUnitSphere() * 4.0f;
      b->SetVelocity({v.x, 3 + std::abs(v.y), v.z});
    }
  }
};

void BM_PhysicsStep(benchmark::State& state) {
  Yard yard(static_cast<int>(state.range(0)));
  int frame = 0;
  for (auto _ : state) {
    // A kick once per 50 frames, or one second of game time, with the clock paused so that only
    // stepping is timed.
    if (++frame % 50 == 0) {
      state.PauseTiming();
      yard.Kick();
      state.ResumeTiming();
    }
    yard.world->Step(0.02f);
  }
  state.counters["objects"] = yard.physics.collisionObjectCount();
}

void BM_Raycast(benchmark::State& state) {
  Yard yard(static_cast<int>(state.range(0)));
  RandomSource random(5);
  std::vector<std::pair<Vec3, Vec3>> rays;
  rays.reserve(256);
  // Rays are drawn ahead of the loop, so the timing leaves out random number generation; the loop
  // then cycles through these 256.
  for (int i = 0; i < 256; ++i)
    rays.push_back({Vec3(random.Range(-14.0f, 14.0f), 1.0f, random.Range(-14.0f, 14.0f)),
                    Vec3(random.Range(-1.0f, 1.0f), random.Range(-0.2f, 0.0f), random.Range(-1.0f, 1.0f))});
  size_t i = 0, hits = 0;
  RaycastHit hit;
  for (auto _ : state) {
    auto& [origin, direction] = rays[i++ % rays.size()];
    hits += yard.physics.Raycast(origin, direction, &hit, 40.0f, LayerMask::GetMask({0, 13}));
  }
  state.counters["hitRate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void BM_RaycastAll(benchmark::State& state) {
  Yard yard(static_cast<int>(state.range(0)));
  RandomSource random(6);
  size_t total = 0;
  for (auto _ : state) {
    // Runs from x = -15 to 15 at y = 0.4, stopping short of both end walls and above the ground,
    // so only bodies can be hit.
    Vec3 origin(-15.0f, 0.4f, random.Range(-14.0f, 14.0f));
    total += yard.physics.RaycastAll(origin, {1, 0, 0}, 30.0f, kAllLayers).size();
  }
  state.counters["hitsPerRay"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}

void BM_OverlapSphere(benchmark::State& state) {
  Yard yard(static_cast<int>(state.range(0)));
  RandomSource random(7);
  size_t total = 0;
  for (auto _ : state) {
    // At 0.5 above the ground with radius 2, the sphere also reaches the ground, and a wall when
    // the centre is more than 13.5 out.
    Vec3 center(random.Range(-14.0f, 14.0f), 0.5f, random.Range(-14.0f, 14.0f));
    total += yard.physics.OverlapSphere(center, 2.0f, kAllLayers).size();
  }
  state.counters["found"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_PhysicsStep)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Raycast)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RaycastAll)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OverlapSphere)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace wf
