// A small headless level for the NPC tests: static ground and walls with a navigation mesh built from
// them, soldiers made from the kit's NPC template, and a gunner that records when it was told to fire.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Asset.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/kit/NpcBrain.h"
#include "platform/kit/NpcDamage.h"
#include "platform/kit/NpcGunner.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMeshSystem.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace wf::test {

class RecordingGunner : public NpcGunner {
 public:
  std::vector<double> fireTimes;
  void Fire() override { fireTimes.push_back(world().time().time); }
};

class NpcWorld : public ::testing::Test {
 public:
  static constexpr float kFrame = 1.0f / 30.0f;
  World world{7};

  SceneObject& StaticBox(const std::string& name, const Vec3& position, const Vec3& size, int layer = 0) {
    SceneObject& o = world.CreateObject(name);
    o.SetLayer(layer);
    o.transform().SetPosition(position);
    o.AddComponent<BoxCollider>().size = size;
    return o;
  }
  void Ground(float size = 40) { StaticBox("Ground", {0, -0.5f, 0}, {size, 1, size}); }
  void BuildNavMesh() { ASSERT_TRUE(world.GetSystem<NavMeshSystem>().BuildFromScene(world.activeScene())); }

  // A box on a creature layer that the soldiers hunt (kinematic, so it stays out of the mesh).
  SceneObject& GorillaTarget(const Vec3& position) {
    SceneObject& o = world.CreateObject("GorillaChest");
    o.SetTag("GorillaTarget");
    o.SetLayer(13);
    o.transform().SetPosition(position);
    o.AddComponent<BoxCollider>().size = {1, 1, 1};
    o.AddComponent<Rigidbody>().isKinematic = true;
    return o;
  }

  std::shared_ptr<Template> SoldierTemplate() {
    Diagnostics diagnostics;
    auto tmpl = world.assets().LoadTemplate("templates/kit/npc_soldier.json", diagnostics);
    EXPECT_TRUE(tmpl) << diagnostics.ToString();
    return tmpl;
  }
  SceneObject& Soldier(const Vec3& position, float yawDegrees = 0) {
    auto tmpl = SoldierTemplate();
    if (!tmpl) throw std::runtime_error("no soldier template");
    return world.Instantiate(*tmpl, position, AngleAxis(yawDegrees, Vectors::up));
  }

  void Run(float seconds) {
    for (float t = 0; t < seconds; t += kFrame)
      world.Step(kFrame);
  }
  // Steps frames until `done` holds or `seconds` ran out; true when it held.
  template <class F>
  bool RunUntil(float seconds, F done) {
    for (float t = 0; t < seconds; t += kFrame) {
      world.Step(kFrame);
      if (done()) return true;
    }
    return done();
  }
};

inline float Flat(const Vec3& a, const Vec3& b) {
  return glm::length(Vec2(a.x - b.x, a.z - b.z));
}

}  // namespace wf::test
