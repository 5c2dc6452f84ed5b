// The outdoor level of the Gameplay scene, loaded from assets/ through the real scene manager: it loads
// cleanly, its navigation mesh builds, the spawn points sit on open ground far enough from the player's
// start and can all be reached on foot, the scenery stands on the terrain, and the stockade round the
// edge stands on the ground in front of a bank and keeps bodies and animals in.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "creatures/AnimalAI.h"
#include "level/LevelManager.h"
#include "platform/core/Asset.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMeshSystem.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/StaticGeometry.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/render/MeshRenderer.h"

namespace wf {
namespace {

constexpr float kMinSpawnDistance = 30;  // the spawner refuses points nearer the player than this

float Horizontal(const Vec3& a, const Vec3& b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

// Where an eye can reach above the ground a player stands on: eye height and a jump.
constexpr float kEyeReach = 3.2f;
constexpr float kStockadeThickness = 0.5f;  // its panels, from the collider's inner face

// One side of the stockade: the object whose collider stops everyone there, and where that collider's
// inner face lies along `axis` (0 X, 2 Z), the field on the side `inward` points to.
struct StockadeSide {
  const char* name;
  int axis;
  float inward;  // -1: the field lies towards lower values
  SceneObject* object = nullptr;
  float face = 0;
  // How far `p` lies inside the face (negative: past it).
  float Inside(const Vec3& p) const { return (p[axis] - face) * inward; }
  Vec3 Out() const {
    Vec3 v(0);
    v[axis] = -inward;
    return v;
  }
};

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

  // The stockade's four sides, found in the scene with their colliders' inner faces.
  std::vector<StockadeSide> Stockade() {
    std::vector<StockadeSide> sides = {{"Boundary/Boundary North", 2, -1},
                                       {"Boundary/Boundary South", 2, 1},
                                       {"Boundary/Boundary East", 0, -1},
                                       {"Boundary/Boundary West", 0, 1}};
    for (StockadeSide& side : sides) {
      side.object = world_->Find(side.name);
      EXPECT_NE(side.object, nullptr) << side.name;
      if (!side.object) return {};
      BoxCollider* wall = side.object->GetComponent<BoxCollider>();
      EXPECT_NE(wall, nullptr) << side.name;
      if (!wall) return {};
      const Bounds b = wall->bounds();
      side.face = b.center[side.axis] + side.inward * b.extents[side.axis];
    }
    return sides;
  }

  // A soldier-sized body the test throws or drops: an 80 kg upright capsule at `position`.
  Rigidbody& Body(const std::string& name, const Vec3& position) {
    SceneObject& body = world_->CreateObject(name);
    body.transform().SetPosition(position);
    CapsuleCollider& capsule = body.AddComponent<CapsuleCollider>();
    capsule.radius = 0.4f;
    capsule.height = 1.8f;
    Rigidbody& rb = body.AddComponent<Rigidbody>();
    rb.mass = 80;
    rb.freezeRotation = true;
    return rb;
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

TEST_F(GameplayLevel, TheStockadeStandsOnTheGroundAllRoundWithTheBankRisingBehindIt) {
  const std::vector<StockadeSide> sides = Stockade();
  ASSERT_EQ(sides.size(), 4u);
  for (const StockadeSide& side : sides) {
    SCOPED_TRACE(side.name);
    EXPECT_TRUE(IsStaticGeometry(*side.object->GetComponent<BoxCollider>()));
    const int along = 2 - side.axis;
    // Every panel reaches into the ground along its whole foot, inner and outer face, and stands at
    // least 3 units above it; together they run the side's length with no gap between them.
    std::vector<std::pair<float, float>> spans;
    for (Transform* child : side.object->transform().children()) {
      const MeshRenderer* panel = child->object().GetComponent<MeshRenderer>();
      if (panel && panel->shape == MeshShape::Cylinder) {  // a post: it closes the joint it stands on
        const float centre = child->position()[along];
        spans.emplace_back(centre - panel->size.x * 0.5f, centre + panel->size.x * 0.5f);
        continue;
      }
      if (!panel || panel->shape != MeshShape::Box) continue;
      SCOPED_TRACE(child->object().name());
      const Vec3 half = panel->size * 0.5f;
      const int length = half.x > half.z ? 0 : 2, across = 2 - length;
      float lo = 1e9f, hi = -1e9f;
      for (int k = 0; k <= 16; ++k)
        for (float face : {-1.0f, 1.0f}) {
          Vec3 foot = panel->offset - Vec3(0, half.y, 0), top = panel->offset + Vec3(0, half.y, 0);
          foot[length] = top[length] = -half[length] + 2 * half[length] * static_cast<float>(k) / 16;
          foot[across] = top[across] = face * half[across];
          const Vec3 footWorld = child->TransformPoint(foot), topWorld = child->TransformPoint(top);
          float ground = 0;
          ASSERT_TRUE(GroundHeight(footWorld.x, footWorld.z, ground));
          EXPECT_LT(footWorld.y, ground - 0.1f) << "a gap under the foot at " << footWorld[along];
          EXPECT_GT(topWorld.y, ground + 3) << "low at " << topWorld[along];
          lo = std::min(lo, topWorld[along]);
          hi = std::max(hi, topWorld[along]);
        }
      spans.emplace_back(lo, hi);
    }
    ASSERT_GE(spans.size(), 8u) << "the side is made of a few long panels on posts";
    std::sort(spans.begin(), spans.end());
    const Bounds wall = side.object->GetComponent<BoxCollider>()->bounds();
    EXPECT_LE(spans.front().first, wall.min()[along] + 0.5f);
    EXPECT_GE(spans.back().second, wall.max()[along] - 0.5f);
    float reach = spans.front().second;
    for (const auto& [from, to] : spans) {
      EXPECT_LE(from, reach) << "a gap from " << reach << " to " << from;
      reach = std::max(reach, to);
    }
    // The ground goes on behind the stockade.
    float behind = 0;
    Vec3 out = side.Out() * 1.5f;
    out[side.axis] += side.face;
    EXPECT_TRUE(GroundHeight(out.x, out.z, behind));
  }

  // No view from where a player can stand looks down past the end of the ground: the bank's top, the
  // field's outermost samples, is higher than any eye in front of the stockade or on the watchtower.
  const TerrainCollider& field = terrain();
  const Vec3 origin = field.transform().position();
  float bankTop = 1e9f;
  for (int i = 0; i < field.width; ++i)
    for (int j = 0; j < field.length; ++j)
      if (i == 0 || j == 0 || i == field.width - 1 || j == field.length - 1)
        bankTop = std::min(bankTop, origin.y + field.heights[static_cast<size_t>(j * field.width + i)]);
  float highestEye = -1e9f;
  for (float x = sides[3].face; x <= sides[2].face; x += 2)
    for (float z = sides[1].face; z <= sides[0].face; z += 2) {
      float ground = 0;
      if (GroundHeight(x, z, ground)) highestEye = std::max(highestEye, ground + kEyeReach);
    }
  SceneObject* deck = world().Find("Structures/Watchtower/Platform");
  ASSERT_NE(deck, nullptr);
  highestEye = std::max(highestEye, deck->GetComponent<Collider>()->bounds().max().y + kEyeReach);
  EXPECT_GT(bankTop, highestEye);

  // Everything the level starts with stands well inside.
  std::vector<SceneObject*> placed = SpawnPoints();
  placed.push_back(world().Find("PlayerStart"));
  for (SceneObject* o : placed)
    for (const StockadeSide& side : sides)
      EXPECT_GT(side.Inside(o->transform().position()), 10) << o->name() << " near " << side.name;
}

// The stockade from the field at each side: a spot a few units in front of it with nothing between it
// and the stockade's collider, on the level's own navigation mesh.
class GameplayEdge : public GameplayLevel, public ::testing::WithParamInterface<int> {
 protected:
  bool ClearSpot(const StockadeSide& side, float inside, Vec3& spot) {
    const int along = 2 - side.axis;
    for (float a = 0; a<100; a = a> 0 ? -a : 3 - a) {  // 0, 3, -3, 6, -6 ...
      Vec3 p(0);
      p[side.axis] = side.face - side.Out()[side.axis] * inside;
      p[along] = a;
      float ground = 0;
      if (!GroundHeight(p.x, p.z, ground)) continue;
      p.y = ground + 1;
      RaycastHit hit;
      NavMeshHit onMesh;
      if (Physics::OverlapSphere(p, 1.2f).size() == 1 && Physics::Raycast(p, side.Out(), hit, inside + 1) &&
          &hit.collider->object() == side.object && nav().SamplePosition(p, 1.5f, onMesh)) {
        spot = p;
        return true;
      }
    }
    return false;
  }
};

TEST_P(GameplayEdge, NeitherABodyThrownAtTheStockadeNorAWolfSentPastItGetsOut) {
  const std::vector<StockadeSide> sides = Stockade();
  ASSERT_EQ(sides.size(), 4u);
  const StockadeSide& side = sides[static_cast<size_t>(GetParam())];
  // No waves while the level runs here.
  world().FindObjectOfType<LevelManager>()->SetEnabled(false);

  Vec3 spot;
  ASSERT_TRUE(ClearSpot(side, 4, spot)) << "no open ground in front of the stockade";
  Rigidbody& rb = Body("Thrown", spot + Vec3(0, 0.5f, 0));
  SceneObject& body = rb.object();
  world().Step(1.0f / 60);
  rb.SetVelocity(side.Out() * 25.0f + Vec3(0, 4, 0));

  Diagnostics diagnostics;
  const std::shared_ptr<Template> wolfTemplate =
      world().assets().LoadTemplate("templates/creatures/wolf.json", diagnostics);
  ASSERT_TRUE(wolfTemplate) << diagnostics.ToString();
  Vec3 wolfSpot;
  ASSERT_TRUE(ClearSpot(side, 8, wolfSpot));
  SceneObject& wolf = world().Instantiate(*wolfTemplate, wolfSpot - Vec3(0, 1, 0), IdentityRotation());
  wolf.GetComponent<AnimalAI>()->SetEnabled(false);  // it goes only where it is sent
  world().Step(1.0f / 60);
  NavAgent& agent = *wolf.GetComponent<NavAgent>();
  agent.SetDestination(wolfSpot + side.Out() * 20.0f);

  float bodyNearest = 1e9f, wolfNearest = 1e9f;
  for (int frame = 0; frame < 8 * 60; ++frame) {
    world().Step(1.0f / 60);
    bodyNearest = std::min(bodyNearest, side.Inside(body.transform().position()));
    wolfNearest = std::min(wolfNearest, side.Inside(wolf.transform().position()));
  }
  // At that speed the capsule sinks into the collider for a step before it is pushed back out; it
  // never gets past the panels, and comes to rest in front of them.
  EXPECT_GT(bodyNearest, -kStockadeThickness) << "the body got past the stockade";
  EXPECT_LT(bodyNearest, 1) << "the body reached it";
  EXPECT_GT(side.Inside(body.transform().position()), 0.3f) << "and rests in front of it";
  EXPECT_GT(wolfNearest, 0) << "the wolf got past the stockade";
  EXPECT_LT(wolfNearest, 2.5f) << "the wolf ran up to it";
  world().DestroyImmediate(body);
  world().DestroyImmediate(wolf);
  world().FindObjectOfType<LevelManager>()->SetEnabled(true);
}

INSTANTIATE_TEST_SUITE_P(
    EachSide, GameplayEdge, ::testing::Values(0, 1, 2, 3), [](const ::testing::TestParamInfo<int>& info) {
      return std::string(std::array<const char*, 4>{"North", "South", "East", "West"}[info.param]);
    });

TEST_F(GameplayLevel, ABodyDroppedAtTheStartComesToRestOnTheGround) {
  const Vec3 start = world().Find("PlayerStart")->transform().position();
  // Beside the start, clear of the player standing on it (the clearing is flat there).
  Rigidbody& rb = Body("Dropped", start + Vec3(2, 3, 0));
  SceneObject& body = rb.object();
  for (int frame = 0; frame < 120; ++frame)
    world().Step(1.0f / 60);
  EXPECT_NEAR(body.transform().position().y, start.y + 0.9f, 0.1f) << "the capsule's foot on the ground";
  EXPECT_LT(glm::length(rb.velocity()), 0.1f);
  world().DestroyImmediate(body);
}

}  // namespace
}  // namespace wf
