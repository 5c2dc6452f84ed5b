/*
 * Sets up one launch of the app over its fixture scenes and drives it in frames of 0.05 s. Handing
 * one launch's store to the next is how a test plays a restart, since the World itself is new each
 * time.
 */
#include "app/AppTestKit.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/app/ApplicationSystem.h"
#include "platform/core/Asset.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/prefs/Preferences.h"
#include "platform/ui/Button.h"

namespace wf::test {

AppLaunch::AppLaunch(std::shared_ptr<PreferenceStore> earlier) {
  // The store is chosen before it is installed, so the member that tests read and the one behind
  // Preferences are the same.
  if (earlier) store = std::move(earlier);
  world.GetSystem<Preferences>().Install(store);
  world.assets().SetRoot(std::filesystem::path(WF_SOURCE_DIR) / "tests/fixtures/app");
  Diagnostics diagnostics;
  EXPECT_TRUE(world.scenes().LoadBuildList("build.json", diagnostics)) << diagnostics.ToString();
  world.GetSystem<ApplicationSystem>().SetUrlLauncher(
      [this](const std::vector<std::string>& argv, std::string&) {
        // The address is the last argument of the command; returning true reports it as opened.
        opened.push_back(argv.back());
        return true;
      });
}

void AppLaunch::Load(const std::string& scene) {
  Diagnostics diagnostics;
  ASSERT_TRUE(world.scenes().LoadNow(scene, diagnostics)) << diagnostics.ToString();
}

void AppLaunch::Frames(int count) {
  for (int i = 0; i < count; ++i)
    world.Step(0.05f);
}

SceneObject& AppLaunch::Part(const std::string& path) {
  // Searching down from the Canvas transform also finds hidden parts, which tests ask for
  // activeSelf(). The part has to exist.
  return world.Find("Canvas")->transform().Find(path)->object();
}

bool AppLaunch::Press(const std::string& path) {
  return Part(path).GetComponent<Button>()->Click();
}

std::string AppLaunch::Scene() const {
  return world.activeScene().name();
}

}  // namespace wf::test
