// Static level triangles for the navigation mesh, read from colliders before the scene goes live.
#include "platform/physics/StaticGeometry.h"

#include "platform/core/detail/WorldInternals.h"
#include "platform/physics/PhysicsFixture.h"
#include "platform/physics/TerrainCollider.h"

namespace wf {
namespace {

using detail::WorldInternals;
using test::PhysicsTest;

// Builds an inactive level, collects its static triangles, then activates it and casts rays at the
// same terrain. The ground box and the terrain hill should contribute triangles; every other
// object is there to be left out for its own reason. Winding is checked through the normals, since
// a flipped triangle would keep the count right but face the wrong way. Collection has to come
// before activation, as the test also shows that it works with no collision objects in the physics
// world.
TEST_F(PhysicsTest, StaticTrianglesComeFromStaticCollidersOnlyAndFaceOut) {
  Scene* scene = &world.activeScene();
  // Built the way the scene loader builds: created, not yet live.
  SceneObject& root = WorldInternals::NewObject(world, "Level", scene, true);
  SceneObject& ground = WorldInternals::NewObject(world, "Ground", nullptr, false);
  ground.transform().SetParent(&root.transform(), false);
  ground.transform().SetLocalPosition({0, -0.5f, 0});
  Box(ground, {40, 1, 40});
  SceneObject& hill = WorldInternals::NewObject(world, "Hill", nullptr, false);
  hill.transform().SetParent(&root.transform(), false);
  hill.transform().SetLocalPosition({50, 0, 0});
  auto& terrain = hill.AddComponent<TerrainCollider>();
  // Nine heights make 2 x 2 cells, or 8 triangles. With cells 2 wide the raised middle sample lies
  // at local (2, 2, 2), which is (52, 2, 2) in the world.
  terrain.SetHeights(3, 3, {0, 0, 0, 0, 2, 0, 0, 0, 0});
  terrain.cellSize = 2;
  SceneObject& crate = WorldInternals::NewObject(world, "Crate", nullptr, false);
  crate.transform().SetParent(&root.transform(), false);
  Box(crate, {1, 1, 1});
  // The body makes the crate movable, so neither it nor the lid parented to it may count as
  // static.
  Body(crate);
  SceneObject& lid =
      WorldInternals::NewObject(world, "Lid", nullptr, false);  // a child of a body moves with it
  lid.transform().SetParent(&crate.transform(), false);
  Box(lid, {1, 1, 1});
  SceneObject& zone = WorldInternals::NewObject(world, "Zone", nullptr, false);
  zone.transform().SetParent(&root.transform(), false);
  Box(zone, {5, 5, 5}).isTrigger = true;
  SceneObject& off = WorldInternals::NewObject(world, "Off", nullptr, false);
  off.transform().SetParent(&root.transform(), false);
  Box(off, {5, 5, 5});
  off.SetActive(false);
  SceneObject& disabled = WorldInternals::NewObject(world, "Disabled", nullptr, false);
  disabled.transform().SetParent(&root.transform(), false);
  Box(disabled, {5, 5, 5}).SetEnabled(false);
  EXPECT_EQ(physics.collisionObjectCount(), 0) << "nothing is live yet";

  std::vector<Vec3> vertices;
  std::vector<int> triangles;
  CollectStaticTriangles(world, vertices, triangles);
  // A box has 6 faces of two triangles, hence 12. Any excluded box that slipped in would add 36
  // more indices.
  ASSERT_EQ(triangles.size(), (12u + 8u) * 3u) << "the ground box and 2 x 2 terrain cells";
  int upward = 0;
  for (size_t t = 0; t < triangles.size(); t += 3) {
    Vec3 a = vertices[triangles[t]], b = vertices[triangles[t + 1]], c = vertices[triangles[t + 2]];
    Vec3 n = glm::normalize(glm::cross(b - a, c - a));
    Vec3 centroid = (a + b + c) / 3.0f;
    // The ground ends at x = 20 and the terrain starts at x = 50, so 45 separates their triangles
    // cleanly.
    bool onTerrain = centroid.x > 45;
    if (onTerrain)
      EXPECT_GT(n.y, 0.5f) << "terrain faces up";
    else
      EXPECT_GT(glm::dot(n, centroid - Vec3(0, -0.5f, 0)), 0) << "box faces point out";
    if (!onTerrain && n.y > 0.99f) {
      ++upward;
      EXPECT_NEAR(centroid.y, 0.0f, 1e-5f) << "the top face is at the ground's top";
    }
  }
  // The box's top face is exactly two triangles.
  EXPECT_EQ(upward, 2);

  std::vector<Vec3> onlyTerrain;
  std::vector<int> terrainTriangles;
  // This overload starts from given root objects and keeps only colliders the filter accepts, so
  // the ground's 12 triangles drop out.
  CollectStaticTriangles(
      std::vector<SceneObject*>{&root}, onlyTerrain, terrainTriangles,
      [](const Collider& c) { return dynamic_cast<const TerrainCollider*>(&c) != nullptr; });
  EXPECT_EQ(terrainTriangles.size(), 8u * 3u);
  float peak = -1;
  for (const Vec3& v : onlyTerrain)
    peak = std::max(peak, v.y);
  EXPECT_FLOAT_EQ(peak, 2.0f);

  WorldInternals::ActivateObject(world, root);
  // The ray starts 8 above the peak, well within its length of 20.
  EXPECT_TRUE(physics.Raycast({52, 10, 2}, {0, -1, 0}, nullptr, 20.0f)) << "the terrain collides once live";
  RaycastHit hit;
  ASSERT_TRUE(physics.Raycast({52, 10, 2}, {0, -1, 0}, &hit, 20.0f));
  EXPECT_NEAR(hit.point.y, 2.0f, 1e-3f);
  // Going up from y = -5, the ray would meet the peak after 7 units, so a miss comes from the
  // facing and not from the range.
  EXPECT_FALSE(physics.Raycast({52, -5, 2}, {0, 1, 0}, nullptr, 20.0f)) << "its underside is a back face";
}

}  // namespace
}  // namespace wf
