// StartRun makes the world of every kind of run: a small asset folder written here (a build list of
// two empty scenes) shows which scene it picks, what it refuses and when the hook runs.
#include "platform/sim/RunSetup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Diagnostics.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// An asset root whose build list holds "Other" and "Demo", both empty scenes; one folder per test, as
// CTest runs them side by side.
fs::path SmallAssets() {
  fs::path root =
      fs::path(testing::TempDir()) /
      (std::string("wf_run_setup_") + testing::UnitTest::GetInstance()->current_test_info()->name());
  WriteFile(root / "build.json", R"({"kind": "build", "scenes": ["scenes/Other.json", "scenes/Demo.json"]})");
  for (const char* name : {"Other", "Demo"})
    WriteFile(
        root / "scenes" / (std::string(name) + ".json"),
        std::string(R"({"kind": "scene", "name": ")") + name + R"(", "objects": [{"name": "Marker"}]})");
  return root;
}

TEST(StartRun, LoadsTheNamedSceneOrTheBuildListsPlaySceneAndRefusesAnUnknownName) {
  struct Case {
    const char* name;
    const char* scene;
    const char* loaded;  // the active scene's name; empty: refused
    const char* error;   // expected in the message when refused
  };
  const Case cases[] = {
      {"no scene named: Demo before the first entry", "", "Demo", ""},
      {"a build-list name", "Other", "Other", ""},
      {"a name the list lacks", "Nope", "", "run.json: /scene: no scene 'Nope' in the build list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunSetup setup;
    setup.assetRoot = SmallAssets().string();
    setup.prefsInMemory = true;
    setup.scene = c.scene;
    setup.namedIn = "run.json";
    setup.sceneAt = "/scene";
    Diagnostics diagnostics;
    std::unique_ptr<World> world = StartRun(setup, diagnostics);
    if (*c.loaded) {
      ASSERT_NE(world, nullptr) << diagnostics.ToString();
      EXPECT_EQ(world->activeScene().name(), c.loaded);
      EXPECT_TRUE(diagnostics.ok());
    } else {
      EXPECT_EQ(world, nullptr);
      EXPECT_NE(diagnostics.ToString().find(c.error), std::string::npos) << diagnostics.ToString();
    }
  }
}

TEST(StartRun, TheHookRunsWithTheStoreInAndBeforeTheSceneLoads) {
  RunSetup setup;
  setup.seed = 7;
  setup.assetRoot = SmallAssets().string();
  setup.prefsInMemory = true;
  setup.scene = "Other";
  std::string sceneAtHook = "not called";
  setup.beforeScene = [&](World& world) {
    world.GetSystem<Preferences>().SetInt("Mode", 2);
    sceneAtHook = world.activeScene().name();
  };
  Diagnostics diagnostics;
  std::unique_ptr<World> world = StartRun(setup, diagnostics);
  ASSERT_NE(world, nullptr) << diagnostics.ToString();
  EXPECT_NE(sceneAtHook, "Other") << "the hook ran after the scene loaded";
  EXPECT_NE(sceneAtHook, "not called");
  EXPECT_EQ(world->GetSystem<Preferences>().GetInt("Mode"), 2);
  EXPECT_EQ(world->activeScene().name(), "Other");
}

TEST(StartRun, AStoreThatCannotBeOpenedIsRefusedWithItsNameBeforeTheHook) {
  const fs::path path = fs::path(testing::TempDir()) / "wf_run_setup_not_a_store.sqlite";
  WriteFile(path, "this is not a database");
  RunSetup setup;
  setup.assetRoot = SmallAssets().string();
  setup.prefsPath = path.string();
  bool hookRan = false;
  setup.beforeScene = [&](World&) { hookRan = true; };
  Diagnostics diagnostics;
  EXPECT_EQ(StartRun(setup, diagnostics), nullptr);
  EXPECT_FALSE(hookRan);
  EXPECT_NE(diagnostics.ToString().find(path.string()), std::string::npos) << diagnostics.ToString();
  std::remove(path.string().c_str());
}

}  // namespace
}  // namespace wf
