// NavAgent and NavMeshSystem on real Recast meshes, moved by real World frames.
#include "platform/nav/NavAgent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/core/SceneObject.h"
#include "platform/core/SceneSettings.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/nav/NavMeshSystem.h"

namespace wf {
namespace {

constexpr float kDt = 0.05f;

// Level geometry as the physics layer hands it over: world-space triangles.
struct Geometry {
  std::vector<Vec3> vertices;
  std::vector<int> triangles;

  void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    const int base = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), {a, b, c, d});
    triangles.insert(triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  // A flat floor over [x0, x1] x [z0, z1] at height y.
  void Floor(float x0, float z0, float x1, float z1, float y = 0) {
    Quad({x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0});
  }
  // An axis-aligned box, all six faces.
  void Box(Vec3 center, Vec3 half) {
    const Vec3 lo = center - half, hi = center + half;
    Quad({lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z});  // top
    Quad({lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z});  // bottom
    Quad({lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z});  // -z
    Quad({lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z});  // +z
    Quad({lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z});  // -x
    Quad({hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z});  // +x
  }
};

float Planar(const Vec3& a, const Vec3& b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

class NavFixture : public ::testing::Test {
 protected:
  World world;
  NavMeshSystem& nav = world.GetSystem<NavMeshSystem>();

  void Build(const Geometry& g) { ASSERT_TRUE(nav.BuildFromTriangles(g.vertices, g.triangles)); }

  NavAgent& Spawn(const char* name, Vec3 at, float speed = 4) {
    SceneObject& o = world.CreateObject(name);
    o.transform().SetPosition(at);
    NavAgent& agent = o.AddComponent<NavAgent>();
    agent.speed = speed;
    return agent;
  }

  // Steps frames until `done` holds or `seconds` pass; true when it held.
  template <class Done>
  bool StepUntil(float seconds, Done done) {
    for (float t = 0; t < seconds; t += kDt) {
      world.Step(kDt);
      if (done()) return true;
    }
    return false;
  }
};

// A wall across the straight line: the agent goes round an end of it.
TEST_F(NavFixture, WalksAroundAWallAndStopsWithinStoppingDistance) {
  Geometry g;
  g.Floor(-20, -20, 20, 20);
  g.Box({0, 1.5f, 0}, {10, 1.5f, 0.5f});  // x -10..10, z -0.5..0.5
  Build(g);

  const Vec3 start(0, 0, -8), goal(0, 0, 8);
  NavAgent& agent = Spawn("Walker", start);
  agent.stoppingDistance = 0.5f;
  ASSERT_TRUE(agent.isOnNavMesh());
  ASSERT_TRUE(agent.SetDestination(goal));
  EXPECT_FALSE(agent.pathPending());
  EXPECT_TRUE(agent.hasPath());
  EXPECT_EQ(agent.pathStatus(), NavMeshPathStatus::PathComplete);

  NavMeshPath path;
  ASSERT_TRUE(nav.CalculatePath(start, goal, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  // Round the end of the wall at x = +-10: much longer than the 16 units straight through.
  EXPECT_GT(path.Length(), 2 * std::hypot(10.0f, 8.0f) - 1);
  const float initialRemaining = agent.remainingDistance();
  EXPECT_NEAR(initialRemaining, path.Length(), 0.05f * path.Length());

  Transform& t = agent.transform();
  Vec3 previous = t.position();
  float walked = 0, lastRemaining = initialRemaining;
  int shrinkingFrames = 0, frames = 0;
  const bool arrived = StepUntil(30, [&] {
    const Vec3 p = t.position();
    // Never inside the wall, and never crossing its plane between its ends.
    EXPECT_FALSE(std::fabs(p.x) < 10 && std::fabs(p.z) < 0.5f) << ToString(p);
    if ((previous.z < 0) != (p.z < 0)) {
      EXPECT_GE(std::fabs(p.x), 10.0f) << ToString(previous) << " -> " << ToString(p);
    }
    walked += Planar(previous, p);
    previous = p;
    const float remaining = agent.remainingDistance();
    EXPECT_LE(remaining, lastRemaining + 0.05f);
    if (remaining < lastRemaining - 1e-3f) ++shrinkingFrames;
    lastRemaining = remaining;
    ++frames;
    return Length(agent.velocity()) < 0.01f && remaining <= agent.stoppingDistance + 0.1f && frames > 5;
  });
  ASSERT_TRUE(arrived) << "stuck at " << ToString(t.position());
  EXPECT_GT(walked, 2 * std::hypot(10.0f, 8.0f) - 2);
  EXPECT_GT(shrinkingFrames, frames / 2);
  EXPECT_LE(Planar(t.position(), goal), agent.stoppingDistance + 0.15f);
  EXPECT_GE(Planar(t.position(), goal), agent.stoppingDistance - 0.3f)
      << "braked too late, overshot the stop";
  EXPECT_TRUE(agent.hasPath()) << "arriving keeps the path";
}

TEST_F(NavFixture, HeadOnAgentsPassWithoutOverlapping) {
  Geometry g;
  g.Floor(-15, -6, 15, 6);
  Build(g);
  NavAgent& a = Spawn("A", {-8, 0, 0});
  NavAgent& b = Spawn("B", {8, 0, 0});
  ASSERT_TRUE(a.SetDestination({8, 0, 0}));
  ASSERT_TRUE(b.SetDestination({-8, 0, 0}));
  const float minimum = a.radius + b.radius - 0.1f;
  float closest = 1e9f;
  StepUntil(20, [&] {
    const float d = Planar(a.transform().position(), b.transform().position());
    closest = std::min(closest, d);
    return a.remainingDistance() < 0.3f && b.remainingDistance() < 0.3f;
  });
  EXPECT_GT(closest, minimum);
  EXPECT_LT(Planar(a.transform().position(), {8, 0, 0}), 0.5f);
  EXPECT_LT(Planar(b.transform().position(), {-8, 0, 0}), 0.5f);
}

// Destinations off the mesh: beyond its edge, inside an obstacle, and on an island the agent cannot reach.
TEST_F(NavFixture, DestinationOffTheMeshGoesToTheNearestReachablePoint) {
  Geometry g;
  g.Floor(-10, -10, 10, 10);
  g.Box({0, 1.5f, 5}, {2, 1.5f, 1});  // a block: x -2..2, z 4..6, too tall to climb
  g.Floor(20, -5, 30, 5);             // an island across a gap
  Build(g);
  // Recast keeps the mesh a radius plus about one cell (the ledge it trims) from drops and walls.
  const float r = nav.settings().agentRadius + nav.settings().cellSize;

  struct Case {
    const char* what;
    Vec3 target;
    Vec3 expected;  // where the agent should end up (x, z)
    NavMeshPathStatus status;
  };
  const Case cases[] = {
      {"beyond the edge", {-40, 0, 2}, {-10 + r, 0, 2}, NavMeshPathStatus::PathComplete},
      {"high above the floor", {-3, 30, -3}, {-3, 0, -3}, NavMeshPathStatus::PathComplete},
      {"inside the block", {0, 0.5f, 4.2f}, {0, 0, 4 - r}, NavMeshPathStatus::PathComplete},
      {"on the island", {25, 0, 0}, {10 - r, 0, 0}, NavMeshPathStatus::PathPartial},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NavAgent& agent = Spawn(c.what, {-5, 0, -5});
    ASSERT_TRUE(agent.SetDestination(c.target));
    EXPECT_EQ(agent.pathStatus(), c.status);
    EXPECT_LT(Planar(agent.destination(), c.expected), 0.35f) << ToString(agent.destination());
    EXPECT_NEAR(agent.destination().y, 0, 0.05f);
    StepUntil(15, [&] { return agent.remainingDistance() < 0.05f && Length(agent.velocity()) < 0.01f; });
    EXPECT_LT(Planar(agent.transform().position(), c.expected), 0.4f)
        << ToString(agent.transform().position());
    world.DestroyImmediate(agent.object());
  }

  NavMeshHit hit;
  EXPECT_TRUE(nav.SamplePosition({3, 2, 3}, 3, hit));
  EXPECT_NEAR(hit.position.y, 0, 0.25f);
  EXPECT_FALSE(nav.SamplePosition({15, 0, 0}, 2, hit)) << "the gap is more than 2 units from any mesh";
}

// A goal set every frame as it moves (a chased player), including round the end of a wall where the
// path has to change shape, not just stretch.
TEST_F(NavFixture, ChasesAGoalThatMovesEveryFrame) {
  Geometry g;
  g.Floor(-20, -20, 20, 20);
  g.Box({0, 1.5f, 0}, {10, 1.5f, 0.5f});  // x -10..10, z -0.5..0.5
  Build(g);
  NavAgent& agent = Spawn("Chaser", {0, 0, -8}, 3);
  Vec3 goal(-15, 0, -8);
  for (float t = 0; t < 8; t += kDt) {
    goal = Vec3(-15, 0, -8 + 2.5f * t);  // walks up past the wall's end to z = +12
    ASSERT_TRUE(agent.SetDestination(goal));
    EXPECT_LT(Planar(agent.destination(), goal), 0.05f);
    world.Step(kDt);
    const Vec3 p = agent.transform().position();
    EXPECT_FALSE(std::fabs(p.x) < 10 && std::fabs(p.z) < 0.5f) << ToString(p);
  }
  EXPECT_TRUE(StepUntil(10, [&] { return agent.remainingDistance() < 0.05f; }));
  EXPECT_LT(Planar(agent.transform().position(), goal), 0.2f);
  NavMeshPath direct;
  ASSERT_TRUE(nav.CalculatePath(agent.transform().position(), goal, direct));
  EXPECT_LT(direct.Length(), 0.2f);
}

TEST_F(NavFixture, IsStoppedHaltsTheAgentAndKeepsItsPath) {
  Geometry g;
  g.Floor(-30, -5, 30, 5);
  Build(g);
  NavAgent& agent = Spawn("Walker", {-25, 0, 0});
  ASSERT_TRUE(agent.SetDestination({25, 0, 0}));
  world.Run(1.0f, kDt);
  const float movedBefore = agent.transform().position().x + 25;
  EXPECT_GT(movedBefore, 1.0f);

  agent.isStopped = true;
  world.Run(1.0f, kDt);  // brakes at its acceleration
  const Vec3 halted = agent.transform().position();
  world.Run(2.0f, kDt);
  EXPECT_LT(Distance(agent.transform().position(), halted), 1e-3f);
  EXPECT_LT(Length(agent.velocity()), 1e-3f);
  EXPECT_TRUE(agent.hasPath());
  EXPECT_GT(agent.remainingDistance(), 10.0f);

  agent.isStopped = false;
  EXPECT_TRUE(StepUntil(20, [&] { return agent.remainingDistance() < 0.05f; }));
  EXPECT_LT(Planar(agent.transform().position(), {25, 0, 0}), 0.2f);

  agent.ResetPath();
  EXPECT_FALSE(agent.hasPath());
  EXPECT_EQ(agent.pathStatus(), NavMeshPathStatus::PathInvalid);
  EXPECT_EQ(agent.remainingDistance(), 0.0f);
}

TEST_F(NavFixture, AgentTurnsTowardsItsVelocityAtItsAngularSpeed) {
  Geometry g;
  g.Floor(-20, -20, 20, 20);
  Build(g);
  NavAgent& agent = Spawn("Turner", {0, 0, 0});
  agent.angularSpeed = 90;
  agent.acceleration = 50;
  ASSERT_TRUE(agent.SetDestination({15, 0, 0}));  // +X: a yaw of 90 from the initial forward (+Z)
  world.Step(kDt);
  world.Step(kDt);
  const float yaw = agent.transform().eulerAngles().y;
  EXPECT_GT(yaw, 1.0f);
  EXPECT_LE(yaw, 2 * 90 * kDt + 0.01f);
  world.Run(1.5f, kDt);
  EXPECT_NEAR(agent.transform().eulerAngles().y, 90, 1.0f);
  EXPECT_NEAR(agent.transform().eulerAngles().x, 0, 0.01f);
}

// Disabling the component or deactivating the object takes the agent out of the crowd; a teleport of
// its transform puts it where it was moved, still going to its destination.
TEST_F(NavFixture, CrowdMembershipFollowsEnablingAndTransformMovesWarp) {
  Geometry g;
  g.Floor(-30, -10, 30, 10);
  Build(g);
  NavAgent& agent = Spawn("Walker", {-20, 0, 0});
  NavAgent& other = Spawn("Other", {-20, 0, 5});
  EXPECT_EQ(nav.crowdAgentCount(), 2);
  ASSERT_TRUE(agent.SetDestination({20, 0, 0}));
  world.Run(0.5f, kDt);

  agent.SetEnabled(false);
  EXPECT_EQ(nav.crowdAgentCount(), 1);
  EXPECT_FALSE(agent.isOnNavMesh());
  EXPECT_FALSE(agent.SetDestination({0, 0, 0}));
  const Vec3 parked = agent.transform().position();
  world.Run(0.5f, kDt);
  EXPECT_EQ(agent.transform().position(), parked);

  agent.SetEnabled(true);
  EXPECT_EQ(nav.crowdAgentCount(), 2);
  EXPECT_TRUE(agent.isOnNavMesh());
  ASSERT_TRUE(agent.SetDestination({20, 0, 0}));

  other.object().SetActive(false);
  EXPECT_EQ(nav.crowdAgentCount(), 1);
  other.object().SetActive(true);
  EXPECT_EQ(nav.crowdAgentCount(), 2);

  // Teleport: between frames, as a spawner or a script would.
  agent.transform().SetPosition({10, 0, -5});
  world.Step(kDt);
  EXPECT_LT(Planar(agent.transform().position(), {10, 0, -5}), 0.5f);
  EXPECT_TRUE(agent.hasPath());
  EXPECT_TRUE(StepUntil(10, [&] { return agent.remainingDistance() < 0.05f; }));
  EXPECT_LT(Planar(agent.transform().position(), {20, 0, 0}), 0.2f);

  // Warp drops the path.
  EXPECT_TRUE(agent.Warp({0, 0, 0}));
  EXPECT_FALSE(agent.hasPath());
  EXPECT_LT(Planar(agent.transform().position(), {0, 0, 0}), 1e-3f);
  EXPECT_FALSE(agent.Warp({100, 0, 100})) << "far from the mesh";
  EXPECT_FALSE(agent.isOnNavMesh());

  world.DestroyImmediate(other.object());
  EXPECT_EQ(nav.agentCount(), 1);
}

TEST_F(NavFixture, AgentsWaitingForAMeshJoinWhenItIsBuilt) {
  NavAgent& agent = Spawn("Early", {0, 0, 0});
  EXPECT_FALSE(agent.isOnNavMesh());
  EXPECT_FALSE(agent.SetDestination({5, 0, 0}));
  Geometry g;
  g.Floor(-10, -10, 10, 10);
  Build(g);
  EXPECT_TRUE(agent.isOnNavMesh());
  EXPECT_TRUE(agent.SetDestination({5, 0, 0}));
  EXPECT_TRUE(StepUntil(5, [&] { return agent.remainingDistance() < 0.05f; }));
}

// Agents ask for the same point frame after frame, and a pack asks for one point many times a frame;
// a new mesh must answer afresh, or the goal would name a polygon of the old one.
TEST_F(NavFixture, TheSameDestinationAfterTheMeshIsRebuiltIsFoundOnTheNewMesh) {
  Geometry small;
  small.Floor(-10, -10, 10, 10);
  Build(small);
  const Vec3 target(15, 0, 0);
  NavAgent& first = Spawn("First", {-5, 0, -5});
  NavAgent& second = Spawn("Second", {-5, 0, 5});
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_TRUE(first.SetDestination(target));
    ASSERT_TRUE(second.SetDestination(target));
    world.Step(kDt);
  }
  EXPECT_LT(first.destination().x, 10.01f) << "the small floor ends at x = 10";
  EXPECT_LT(Distance(first.destination(), second.destination()), 1e-4f);

  Geometry large;
  large.Floor(-20, -20, 20, 20);
  large.Box({0, 1.5f, -12}, {3, 1.5f, 1});  // moves the polygons about, so old refs would mislead
  Build(large);
  NavAgent& late = Spawn("Late", {-5, 0, 0});
  for (NavAgent* agent : {&first, &second, &late}) {
    SCOPED_TRACE(agent->object().name());
    ASSERT_TRUE(agent->SetDestination(target));
    EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathComplete);
    EXPECT_LT(Planar(agent->destination(), target), 0.05f) << ToString(agent->destination());
  }
  EXPECT_TRUE(StepUntil(15, [&] {
    for (NavAgent* agent : {&first, &second, &late})
      if (!agent->SetDestination(target) || Planar(agent->transform().position(), target) > 1.5f)
        return false;
    return true;
  }));
}

TEST(NavMeshBuild, LargeLevelWithObstaclesBuildsInTiles) {
  World world;
  NavMeshSystem& nav = world.GetSystem<NavMeshSystem>();
  Geometry g;
  g.Floor(-100, -100, 100, 100);
  for (int i = -4; i <= 4; ++i)
    for (int j = -4; j <= 4; ++j)
      g.Box({i * 20.0f + 5, 1, j * 20.0f + 5}, {3, 1, 1.5f});
  ASSERT_TRUE(nav.BuildFromTriangles(g.vertices, g.triangles));
  EXPECT_GT(nav.tileCount(), 50);
  NavMeshPath path;
  ASSERT_TRUE(nav.CalculatePath({-95, 0, -95}, {95, 0, 95}, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  EXPECT_GE(path.Length(), std::hypot(190.0f, 190.0f) - 1);
  NavMeshHit hit;
  EXPECT_FALSE(nav.SamplePosition({5, 0, 5}, 0.5f, hit)) << "inside an obstacle";
}

TEST(NavMeshSettings, SceneSectionIsValidatedAndApplied) {
  World world;
  const SceneSettingsHandler* handler = FindSceneSettings("navigation");
  ASSERT_NE(handler, nullptr);
  {
    Diagnostics diagnostics;
    LoadContext ctx(world, diagnostics, "level.json");
    (*handler)(world, Json{{"agentRadius", 0.8}, {"cellSize", 0.25}}, ctx);
    EXPECT_TRUE(diagnostics.ok()) << diagnostics.ToString();
    EXPECT_FLOAT_EQ(world.GetSystem<NavMeshSystem>().settings().agentRadius, 0.8f);
    EXPECT_FLOAT_EQ(world.GetSystem<NavMeshSystem>().settings().cellSize, 0.25f);
    EXPECT_FLOAT_EQ(world.GetSystem<NavMeshSystem>().settings().agentHeight, 2.0f);
  }
  struct Bad {
    Json section;
    const char* mentions;
  };
  const Bad bad[] = {{Json{{"agentMaxSlope", 95}}, "agentMaxSlope"},
                     {Json{{"cellSize", 0}}, "cellSize"},
                     {Json{{"tileSize", "big"}}, "tileSize"},
                     {Json{{"agentRaduis", 1}}, "agentRaduis"}};
  for (const Bad& b : bad) {
    Diagnostics diagnostics;
    LoadContext ctx(world, diagnostics, "level.json");
    (*handler)(world, b.section, ctx);
    EXPECT_FALSE(diagnostics.ok()) << b.mentions;
    EXPECT_NE(diagnostics.ToString().find(b.mentions), std::string::npos) << diagnostics.ToString();
    EXPECT_FLOAT_EQ(world.GetSystem<NavMeshSystem>().settings().agentRadius, 0.8f)
        << "bad data is not applied";
  }
}

}  // namespace
}  // namespace wf
