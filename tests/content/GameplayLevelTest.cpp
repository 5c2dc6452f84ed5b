// The outdoor level of the Gameplay scene, loaded from assets/ through the real scene manager: it loads
// cleanly, its navigation mesh builds, the spawn points sit on open ground far enough from the player's
// start and can all be reached on foot, and the scenery stands on the terrain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Asset.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/nav/NavMeshSystem.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/StaticGeometry.h"
#include "platform/physics/TerrainCollider.h"

namespace wf {
namespace {

constexpr float kMinSpawnDistance = 30;  // the spawner refuses points nearer the player than this

float Horizontal(const Vec3& a, const Vec3& b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

// The level is loaded once: the navigation mesh build dominates the cost and no test changes the scene
// except the last, which only adds its own object.
class GameplayLevel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    world_ = std::make_unique<World>();
    world_->assets().SetRoot(WF_SOURCE_DIR "/assets");
    loaded_ = world_->scenes().LoadNow("scenes/Gameplay.json", *diagnostics_);
  }
  static void TearDownTestSuite() { world_.reset(); }

  void SetUp() override { ASSERT_TRUE(loaded_) << diagnostics_->ToString(); }

  World& world() { return *world_; }
  NavMeshSystem& nav() { return world_->GetSystem<NavMeshSystem>(); }

  TerrainCollider& terrain() {
    auto all = world_->FindObjectsOfType<TerrainCollider>();
    EXPECT_EQ(all.size(), 1u);
    return *all.front();
  }

  // The terrain's height under (x, z): the terrain hit of a ray cast straight down from high above.
  bool GroundHeight(float x, float z, float& height) {
    for (const RaycastHit& hit : Physics::RaycastAll(Vec3(x, 200, z), Vec3(0, -1, 0), 400)) {
      if (dynamic_cast<TerrainCollider*>(hit.collider)) {
        height = hit.point.y;
        return true;
      }
    }
    return false;
  }

  std::vector<SceneObject*> SpawnPoints() {
    std::vector<SceneObject*> points;
    for (SceneObject* o : world_->AllObjects())
      if (o->name().rfind("SpawnPoint ", 0) == 0) points.push_back(o);
    return points;
  }

  std::vector<SceneObject*> ChildrenOf(const char* group) {
    std::vector<SceneObject*> out;
    SceneObject* root = world_->Find(group);
    EXPECT_NE(root, nullptr) << group;
    if (root)
      for (Transform* child : root->transform().children())
        out.push_back(&child->object());
    return out;
  }

  static inline std::unique_ptr<World> world_;
  static inline std::unique_ptr<Diagnostics> diagnostics_ = std::make_unique<Diagnostics>();
  static inline bool loaded_ = false;
};

TEST_F(GameplayLevel, LoadsCleanlyAndBuildsItsNavigationMesh) {
  EXPECT_TRUE(diagnostics_->ok()) << diagnostics_->ToString();
  EXPECT_EQ(world().scenes().activeScene().name(), "Gameplay");
  ASSERT_TRUE(nav().hasNavMesh());
  EXPECT_GT(nav().polygonCount(), 0);
  EXPECT_GT(nav().lastBuildMilliseconds(), 0);
  std::printf("navigation mesh: %d tiles, %d polygons, built in %.1f ms (cell size %.2f)\n",
              nav().tileCount(), nav().polygonCount(), nav().lastBuildMilliseconds(),
              nav().settings().cellSize);
  EXPECT_FLOAT_EQ(nav().settings().agentRadius, 0.5f);
  for (const auto& line : world().log().lines())
    EXPECT_EQ(line.text.find("Navigation:"), std::string::npos) << line.text;
  EXPECT_NE(world().Find("PlayerStart"), nullptr);
  EXPECT_NE(world().Find("Sun"), nullptr);
}

TEST_F(GameplayLevel, GroundSpansAtLeast200By200) {
  const Bounds b = terrain().bounds();
  EXPECT_GE(b.size().x, 200);
  EXPECT_GE(b.size().z, 200);
  // Solid ground everywhere across the square, sampled on a grid out to the corners.
  for (float x = -100; x <= 100; x += 25)
    for (float z = -100; z <= 100; z += 25) {
      float h = 0;
      EXPECT_TRUE(GroundHeight(x, z, h)) << "no ground at " << x << ", " << z;
    }
  // The middle is the flattest part: the play area round the start barely rises.
  const Vec3 start = world().Find("PlayerStart")->transform().position();
  for (float angle = 0; angle < 360; angle += 30) {
    const float a = glm::radians(angle);
    float h = 0;
    ASSERT_TRUE(GroundHeight(start.x + 15 * std::sin(a), start.z + 15 * std::cos(a), h));
    EXPECT_NEAR(h, start.y, 0.5f) << "at bearing " << angle;
  }
}

TEST_F(GameplayLevel, SpawnPointsAreSpreadOnOpenGroundAwayFromTheStart) {
  const Vec3 start = world().Find("PlayerStart")->transform().position();
  const std::vector<SceneObject*> points = SpawnPoints();
  ASSERT_GE(points.size(), 12u);
  int quadrants[4] = {0, 0, 0, 0};
  for (SceneObject* point : points) {
    SCOPED_TRACE(point->name());
    const Vec3 p = point->transform().position();
    EXPECT_GE(glm::distance(p, start), kMinSpawnDistance);
    // On the ground, not on a rock or inside a building: the first thing below is the terrain, close by.
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(p + Vec3(0, 30, 0), Vec3(0, -1, 0), hit, 60));
    EXPECT_NEAR(hit.point.y, p.y, 0.5f);
    EXPECT_NE(dynamic_cast<TerrainCollider*>(hit.collider), nullptr) << hit.transform->object().name();
    ++quadrants[(p.x >= start.x ? 1 : 0) + (p.z >= start.z ? 2 : 0)];
    for (SceneObject* other : points)
      if (other != point) {
        EXPECT_GE(Horizontal(p, other->transform().position()), 10) << other->name();
      }
  }
  for (int q = 0; q < 4; ++q)
    EXPECT_GE(quadrants[q], 2) << "quadrant " << q;
}

TEST_F(GameplayLevel, EverySpawnPointCanBeReachedOnFootFromTheStart) {
  const Vec3 start = world().Find("PlayerStart")->transform().position();
  for (SceneObject* point : SpawnPoints()) {
    SCOPED_TRACE(point->name());
    const Vec3 goal = point->transform().position();
    NavMeshHit onMesh;
    EXPECT_TRUE(nav().SamplePosition(goal, 1.0f, onMesh));
    NavMeshPath path;
    ASSERT_TRUE(nav().CalculatePath(start, goal, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    ASSERT_FALSE(path.corners.empty());
    EXPECT_LT(Horizontal(path.corners.back(), goal), 1.0f);
    // Open lanes, not a maze: the way there is not much longer than the straight line.
    EXPECT_LT(path.Length(), 1.5f * Horizontal(start, goal)) << path.corners.size() << " corners";
  }
}

TEST_F(GameplayLevel, TheBuildingsCanBeEnteredAndPassedThrough) {
  struct Case {
    const char* what;
    const char* building;
    Vec3 from;  // in the building's own frame, or the player's start when `fromStart`
    bool fromStart;
    Vec3 to;            // in the building's own frame
    float longestPath;  // units; 0 = any length
  };
  const Case cases[] = {
      {"into the hut through its doorway", "Structures/Ruined Hut", Vec3(0), true, Vec3(0, 0.2f, 0.5f), 0},
      {"through the hut, doorway to wall gap", "Structures/Ruined Hut", Vec3(0, 0.2f, -5), false,
       Vec3(5.5f, 0.2f, -0.4f), 13},
      {"under the watchtower's platform", "Structures/Watchtower", Vec3(0), true, Vec3(0), 0},
      {"through the gap in the broken wall", "Structures/Broken Wall", Vec3(0.35f, 0, -2.5f), false,
       Vec3(0.35f, 0, 2.5f), 8},
  };
  const Vec3 start = world().Find("PlayerStart")->transform().position();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneObject* building = world().Find(c.building);
    ASSERT_NE(building, nullptr);
    const Vec3 from = c.fromStart ? start : building->transform().TransformPoint(c.from);
    const Vec3 to = building->transform().TransformPoint(c.to);
    NavMeshPath path;
    ASSERT_TRUE(nav().CalculatePath(from, to, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    ASSERT_FALSE(path.corners.empty());
    EXPECT_LT(Horizontal(path.corners.back(), to), 0.5f);
    if (c.longestPath > 0) {
      EXPECT_LT(path.Length(), c.longestPath);
    }
  }
}

TEST_F(GameplayLevel, SceneryStandsOnTheTerrainAndBlocksAsStaticGeometry) {
  int checked = 0;
  for (const char* group : {"Trees", "Rocks", "Structures"}) {
    for (SceneObject* item : ChildrenOf(group)) {
      SCOPED_TRACE(item->name());
      const Vec3 p = item->transform().position();
      float ground = 0;
      ASSERT_TRUE(GroundHeight(p.x, p.z, ground));
      // Footed in the ground: never floating, and not sunk so deep it shows as a stump.
      EXPECT_LE(p.y, ground + 0.05f);
      EXPECT_GE(p.y, ground - 0.6f);
      ++checked;
      if (std::string(group) == "Rocks" && item->name().rfind("Pebbles", 0) == 0)
        continue;  // ground dressing
      const auto colliders = item->GetComponentsInChildren<Collider>();
      EXPECT_FALSE(colliders.empty());
      for (Collider* c : colliders)
        EXPECT_TRUE(IsStaticGeometry(*c)) << c->object().name();
      if (std::string(group) == "Trees") {
        EXPECT_NE(item->GetComponent<CapsuleCollider>(), nullptr);
      }
    }
  }
  EXPECT_GT(checked, 150);
}

TEST_F(GameplayLevel, ABodyDroppedAtTheStartComesToRestOnTheGround) {
  const Vec3 start = world().Find("PlayerStart")->transform().position();
  SceneObject& body = world().CreateObject("Dropped");
  // Beside the start, clear of the player standing on it (the clearing is flat there).
  body.transform().SetPosition(start + Vec3(2, 3, 0));
  CapsuleCollider& capsule = body.AddComponent<CapsuleCollider>();
  capsule.radius = 0.4f;
  capsule.height = 1.8f;
  Rigidbody& rb = body.AddComponent<Rigidbody>();
  rb.mass = 80;
  rb.freezeRotation = true;
  for (int frame = 0; frame < 120; ++frame)
    world().Step(1.0f / 60);
  EXPECT_NEAR(body.transform().position().y, start.y + 0.9f, 0.1f) << "the capsule's foot on the ground";
  EXPECT_LT(glm::length(rb.velocity()), 0.1f);
  world().DestroyImmediate(body);
}

}  // namespace
}  // namespace wf
