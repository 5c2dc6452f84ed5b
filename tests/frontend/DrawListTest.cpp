// The draw list on a small World with no GL context: what lies outside the view is culled, round
// shapes get the level of detail their size on screen needs (the smallest become outlines, kept apart
// from the instanced draws), and the rest are batched by mesh and local lights: opaque batches front to
// back, see-through draws back to front.
#include "frontend/DrawList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/CreaturePoser.h"
#include "platform/core/Asset.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/kit/PlayerCamera.h"
#include "platform/kit/PlayerInput.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"

namespace wf {
namespace {

constexpr int kWidth = 960, kHeight = 540;

// A world whose main camera stands at the origin looking along +Z (60 degrees, far plane at 600).
struct Scene {
  World world;
  CreaturePoser poser;
  DrawList list;

  Scene() {
    world.MakeCurrent();
    SceneObject& eye = world.CreateObject("Main Camera");
    eye.SetTag("MainCamera");
    eye.AddComponent<Camera>();
  }
  MeshRenderer& Shape(MeshShape shape, Vec3 position, Color color = {0.8f, 0.8f, 0.8f, 1}) {
    SceneObject& o = world.CreateObject("Shape");
    o.transform().SetPosition(position);
    MeshRenderer& renderer = o.AddComponent<MeshRenderer>();
    renderer.shape = shape;
    renderer.color = color;
    return renderer;
  }
  void Build() {
    const View view = ViewOf(world);
    const Mat4 viewProjection = ViewProjectionOf(view, kWidth, kHeight);
    const SceneLights lights = GatherLights(world);
    list.Build(world, poser, MakeDrawView(view, viewProjection, kHeight, lights.locals));
  }
};

float DepthOf(const Instance& instance) {
  return instance.model[14];  // the model matrix's translation along Z
}

TEST(DrawList, CullsWhatLiesOutsideTheViewAndPicksTheDetailBySizeOnScreen) {
  struct Case {
    const char* name;
    MeshShape shape;
    Vec3 position;
    std::vector<int> meshes;  // of the primitives drawn, in the list's order (by mesh)
  };
  // A unit sphere's radius looks 234 px at 1 unit: full detail near, coarser with distance.
  const Case cases[] = {
      {"sphere right before the eye", MeshShape::Sphere, {0, 0, 3}, {kSphere}},
      {"near sphere", MeshShape::Sphere, {0, 0, 5}, {kSphereFine}},
      {"sphere a little away", MeshShape::Sphere, {0, 0, 15}, {kSphereMedium}},
      {"sphere further away", MeshShape::Sphere, {0, 0, 20}, {kSphereCoarse}},
      {"far sphere", MeshShape::Sphere, {0, 0, 25}, {kSphereLow}},
      {"sphere in the distance", MeshShape::Sphere, {0, 0, 50}, {kSphereTiny}},
      {"box behind the eye", MeshShape::Box, {0, 0, -5}, {}},
      {"box beyond the far plane", MeshShape::Box, {0, 0, 700}, {}},
      {"box far off to the side", MeshShape::Box, {40, 0, 10}, {}},
      {"box poking in at the left edge", MeshShape::Box, {-10.7f, 0, 10}, {kBox}},
      {"capsule: a cylinder and two caps", MeshShape::Capsule, {0, 0, 3}, {kSphere, kSphere, kCylinder}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    MeshRenderer& shape = scene.Shape(c.shape, c.position);
    if (c.shape == MeshShape::Capsule) shape.size = {1, 3, 1};
    scene.Build();
    EXPECT_EQ(scene.list.meshes, 1);
    std::vector<int> meshes;
    for (const MeshDraw& draw : scene.list.draws)
      meshes.push_back(draw.mesh);
    EXPECT_EQ(meshes, c.meshes);
    EXPECT_EQ(scene.list.culled, c.meshes.empty() ? 1 : 0);
  }
}

// A wide flat box (a terrain chunk) beside the view can be wholly outside it while its bounding
// sphere, far rounder than it, still reaches in.
TEST(Frustum, ABoxIsOutsideWhereOnlyItsBoundingSphereReachesIn) {
  Scene scene;
  const View view = ViewOf(scene.world);
  const Frustum frustum(ViewProjectionOf(view, kWidth, kHeight));
  struct BoxCase {
    const char* name;
    Vec3 centre, halfExtents;
    bool touches;
  };
  // At 30 units ahead the view reaches about 30.8 units to each side and 17.3 up and down.
  const BoxCase cases[] = {
      {"flat and ahead", {0, -2, 30}, {16, 1, 16}, true},
      {"flat, its near corner just inside the left edge", {-44, -2, 30}, {14, 1, 14}, true},
      {"a long strip along the left edge, just outside", {-50, -2, 30}, {2, 1, 16}, false},
      {"flat, below the view's bottom", {0, -40, 30}, {16, 1, 16}, false},
      {"behind the eye", {0, 0, -20}, {16, 1, 16}, false},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(frustum.TouchesBox(c.centre, c.halfExtents), c.touches);
    // The bounding sphere is never the tighter test, and for these boxes beside the view it is looser.
    if (c.touches) {
      EXPECT_TRUE(frustum.Touches(c.centre, glm::length(c.halfExtents)));
    }
  }
  EXPECT_TRUE(frustum.Touches(cases[2].centre, glm::length(cases[2].halfExtents)));
  EXPECT_TRUE(frustum.Touches(cases[3].centre, glm::length(cases[3].halfExtents)));
}

TEST(DrawList, BatchesOpaqueDrawsFrontToBackAndSeeThroughOnesBackToFront) {
  Scene scene;
  for (float z : {10.0f, 5.0f, 20.0f})
    scene.Shape(MeshShape::Box, {0, 0, z});
  for (float z : {8.0f, 12.0f})
    scene.Shape(MeshShape::Box, {1, 0, z}, {0.2f, 0.4f, 1, 0.5f});
  for (float x : {-2.0f, 2.0f})
    scene.Shape(MeshShape::Sphere, {x, 0, 80});  // outlines
  // A lamp that reaches only the box at 20: it needs the program with local lights, a batch of its own.
  SceneObject& lamp = scene.world.CreateObject("Lamp");
  lamp.transform().SetPosition({0, 0, 21});
  Light& light = lamp.AddComponent<Light>();
  light.type = LightType::Point;
  light.range = 2;
  scene.Build();
  const DrawList& list = scene.list;

  ASSERT_EQ(list.opaqueBatches.size(), 2u);
  const DrawBatch& unlit = list.opaqueBatches[0];
  EXPECT_EQ(unlit.mesh, kBox);
  EXPECT_EQ(unlit.lights, 0);
  ASSERT_EQ(unlit.count, 2);
  EXPECT_FLOAT_EQ(DepthOf(list.instances[unlit.first]), 5);
  EXPECT_FLOAT_EQ(DepthOf(list.instances[unlit.first + 1]), 10);
  const DrawBatch& lit = list.opaqueBatches[1];
  EXPECT_EQ(lit.lights, 1);
  ASSERT_EQ(lit.count, 1);
  EXPECT_FLOAT_EQ(DepthOf(list.instances[lit.first]), 20);

  ASSERT_EQ(list.transparentBatches.size(), 1u);
  const DrawBatch& glass = list.transparentBatches[0];
  ASSERT_EQ(glass.count, 2);
  EXPECT_FLOAT_EQ(DepthOf(list.instances[glass.first]), 12);
  EXPECT_FLOAT_EQ(DepthOf(list.instances[glass.first + 1]), 8);
  EXPECT_FLOAT_EQ(list.instances[glass.first].color[3], 0.5f);

  // The outlines are drawn as one mesh of their own, not as instances.
  ASSERT_EQ(list.outlinesEnd - list.outlinesBegin, 2u);
  for (size_t i = list.outlinesBegin; i < list.outlinesEnd; ++i)
    EXPECT_EQ(list.draws[i].mesh, kSphereTiny);
  EXPECT_EQ(list.instances.size(), 5u);
  EXPECT_EQ(list.draws.size(), 7u);
}

// Whether a draw stands where `object` is (a part's primitive is placed at its object's origin).
bool DrawnAt(const std::vector<MeshDraw>& draws, const SceneObject& object) {
  for (const MeshDraw& d : draws)
    if (glm::length(Vec3(d.model[3]) - object.transform().position()) < 1e-3f) return true;
  return false;
}

// The bundled level's player: its weapons are the camera's view model, drawn apart in first person; in
// third person the view model is gone and the soldier's body, with its own rifle, is drawn instead.
TEST(DrawList, TheBundledPlayersWeaponIsDrawnOnlyInFirstPersonAndItsBodyOnlyInThird) {
  World world;
  world.MakeCurrent();
  CreaturePoser poser;
  DrawList list;
  auto build = [&] {
    const View view = ViewOf(world);
    const SceneLights lights = GatherLights(world);
    list.Build(world, poser,
               MakeDrawView(view, ViewProjectionOf(view, kWidth, kHeight), kHeight, lights.locals));
  };
  world.assets().SetRoot(WF_SOURCE_DIR "/assets");
  Diagnostics diagnostics;
  ASSERT_TRUE(world.scenes().LoadNow("scenes/Gameplay.json", diagnostics)) << diagnostics.ToString();
  world.FindObjectOfType<PlayerInput>()->readDevices = false;
  for (int frame = 0; frame < 30; ++frame)
    world.Step(1.0f / 60);
  SceneObject* torso = world.Find("Player/Body/Torso");
  SceneObject* bodyRifle = world.Find("Player/Body/Rifle/Receiver");
  ASSERT_NE(torso, nullptr);
  ASSERT_NE(bodyRifle, nullptr);

  build();
  EXPECT_FALSE(list.viewModelDraws.empty()) << "the held rifle";
  EXPECT_FALSE(list.viewModelBatches.empty());
  EXPECT_FALSE(DrawnAt(list.draws, *torso)) << "the body would fill a first-person view";

  InputSystem& input = world.GetSystem<InputSystem>();
  input.SetScriptedValue("viewToggleHeld", 1);
  world.Step(1.0f / 60);
  input.SetScriptedValue("viewToggleHeld", 0);
  for (int frame = 0; frame < 30; ++frame)
    world.Step(1.0f / 60);
  ASSERT_TRUE(world.FindObjectOfType<PlayerCamera>()->thirdPersonView);
  build();
  EXPECT_TRUE(list.viewModelDraws.empty()) << "the first-person weapon stays hidden";
  EXPECT_TRUE(list.viewModelBatches.empty());
  EXPECT_TRUE(DrawnAt(list.draws, *torso));
  EXPECT_TRUE(DrawnAt(list.draws, *bodyRifle)) << "the body holds a rifle of its own";
}

}  // namespace
}  // namespace wf
