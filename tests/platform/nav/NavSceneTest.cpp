// The navigation mesh built at scene load from the scene's static colliders, with the scene's
// "navigation" settings.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Asset.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMeshSystem.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

// Returns the folder, not the file, so the result can go straight to SetRoot. Calls in one process
// share that folder, so scene names must differ or the later one overwrites the earlier.
fs::path WriteScene(const std::string& name, const std::string& json) {
  fs::path dir = fs::temp_directory_path() / ("wf_nav_scene_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / name) << json;
  return dir;
}

// A 40 x 40 ground box, a wall across the middle, a trigger volume (not an obstacle) and a walker.
constexpr const char* kField = R"({
  "kind": "scene",
  "name": "NavField",
  "settings": {"navigation": {"agentRadius": 0.4, "cellSize": 0.25}},
  "objects": [
    {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
    {"name": "Wall", "position": [0, 1.5, 0], "components": [{"type": "BoxCollider", "size": [20, 3, 1]}]},
    {"name": "Zone", "position": [0, 1, 8],
     "components": [{"type": "BoxCollider", "size": [6, 2, 6], "isTrigger": true}]},
    {"name": "Walker", "position": [0, 0, -8],
     "components": [{"type": "NavAgent", "speed": 5, "stoppingDistance": 0.25}]}
  ]
})";

constexpr const char* kEmpty = R"({"kind": "scene", "name": "Empty", "objects": []})";

TEST(NavScene, LoadingASceneBuildsTheMeshFromItsStaticColliders) {
  World world;
  world.assets().SetRoot(WriteScene("NavField.json", kField));
  // Lands in the folder already set as the asset root, which is how the second LoadNow finds it.
  WriteScene("Empty.json", kEmpty);
  Diagnostics diagnostics;
  ASSERT_TRUE(world.scenes().LoadNow("NavField.json", diagnostics)) << diagnostics.ToString();
  NavMeshSystem& nav = world.GetSystem<NavMeshSystem>();
  ASSERT_TRUE(nav.hasNavMesh());
  EXPECT_FLOAT_EQ(nav.settings().agentRadius, 0.4f);

  NavAgent* agent = world.Find("Walker")->GetComponent<NavAgent>();
  ASSERT_NE(agent, nullptr);
  ASSERT_TRUE(agent->isOnNavMesh());
  EXPECT_NEAR(agent->transform().position().y, 0, 0.05f) << "stands on the ground box's top";
  const Vec3 goal(0, 0, 8);  // inside the trigger volume, which is no obstacle
  ASSERT_TRUE(agent->SetDestination(goal));
  EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathComplete);
  // The zone covers x -3..3 and z 5..11. Were it carved out of the mesh, the goal would be moved
  // at least 3 units to its edge, far beyond this tolerance.
  EXPECT_LT(std::hypot(agent->destination().x - goal.x, agent->destination().z - goal.z), 0.05f);
  // By way of x = 10 the route is 2 * hypot(10, 8), about 25.6, against 16 straight through the
  // wall.
  EXPECT_GT(agent->remainingDistance(), 2 * std::hypot(10.0f, 8.0f) - 1) << "goes round the wall";
  // 400 frames are 20 s, enough for 100 units at speed 5. The limit of 0.3 sits just above the
  // stopping distance of 0.25, so the loop can end although the agent halts short of the goal.
  for (int i = 0; i < 400 && agent->remainingDistance() > 0.3f; ++i) {
    world.Step(0.05f);
    const Vec3 p = agent->transform().position();
    ASSERT_FALSE(std::fabs(p.x) < 10 && std::fabs(p.z) < 0.5f) << ToString(p);
  }
  EXPECT_LE(agent->remainingDistance(), 0.3f);

  // The next scene has no geometry and no settings: no mesh, and the defaults again.
  ASSERT_TRUE(world.scenes().LoadNow("Empty.json", diagnostics)) << diagnostics.ToString();
  // `nav` was fetched while the first scene was loaded and is still used here: the system belongs
  // to the world, not to a scene.
  EXPECT_FALSE(nav.hasNavMesh());
  EXPECT_FLOAT_EQ(nav.settings().agentRadius, NavMeshBuildSettings{}.agentRadius);
}

// Each case has one bad value, in the agent component or in the scene's settings. Either must fail
// the whole load and name the field at fault.
TEST(NavScene, BadNavigationDataRefusesTheScene) {
  struct Case {
    const char* name;
    const char* settings;
    const char* agent;
    const char* mentions;
  };
  const Case cases[] = {
      {"BadRadius", R"({})", R"({"type": "NavAgent", "radius": 0})", "radius"},
      {"BadSpeed", R"({})", R"({"type": "NavAgent", "speed": -2})", "speed"},
      {"ReadOnlyPath", R"({})", R"({"type": "NavAgent", "destination": [1, 0, 1]})", "destination"},
      {"BadSlope", R"({"navigation": {"agentMaxSlope": 90}})", R"({"type": "NavAgent"})", "agentMaxSlope"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    // `settings` and `agent` are spliced in as raw JSON, so each must be a complete object; the
    // scene's name doubles as its file name.
    const std::string json = std::string(R"({"kind": "scene", "name": ")") + c.name + R"(", "settings": )" +
                             c.settings + R"(, "objects": [{"name": "Walker", "components": [)" + c.agent +
                             "]}]}";
    world.assets().SetRoot(WriteScene(std::string(c.name) + ".json", json));
    Diagnostics diagnostics;
    EXPECT_FALSE(world.scenes().LoadNow(std::string(c.name) + ".json", diagnostics));
    EXPECT_NE(diagnostics.ToString().find(c.mentions), std::string::npos) << diagnostics.ToString();
    // Holds for BadSlope too, where the walker itself is valid: a refused scene leaves none of its
    // objects in the world.
    EXPECT_EQ(world.Find("Walker"), nullptr);
  }
}

}  // namespace
}  // namespace wf
