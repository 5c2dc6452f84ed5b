/*
 * Builds a run's world in a fixed order: seed, asset root, preference store, the caller's hook,
 * then the scene. A failure adds an error to the diagnostics and returns null, which also destroys
 * the half-made world. PlayScene supplies the scene when the setup names none.
 */
#include "platform/sim/RunSetup.h"

#include <filesystem>

#include "platform/core/Asset.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"

namespace wf {

namespace fs = std::filesystem;

std::unique_ptr<World> StartRun(const RunSetup& setup, Diagnostics& diagnostics) {
  auto world = std::make_unique<World>(setup.seed);
  const fs::path root = setup.assetRoot.empty() ? AssetDatabase::DefaultRoot() : fs::path(setup.assetRoot);
  world->assets().SetRoot(root);

  try {
    if (setup.prefsInMemory)
      world->GetSystem<Preferences>().Install(PreferenceStore::InMemory());
    else
      world->GetSystem<Preferences>().Install(
          PreferenceStore::Open(setup.prefsPath.empty() ? PreferenceStore::DefaultPath() : setup.prefsPath));
  } catch (const PreferenceError& e) {
    // The message names the store file; the file that named it only when there is one.
    diagnostics.Error(setup.prefsAt.empty() ? "" : setup.namedIn, setup.prefsAt,
                      std::string("preference store: ") + e.what());
    return nullptr;
  }
  if (setup.beforeScene) setup.beforeScene(*world);

  // A scene named by path needs no build list; one named by name, or none at all, does.
  const size_t before = diagnostics.errors().size();
  const std::string& scene = setup.scene;
  // "Gameplay" counts as a name; "scenes/Gameplay" and "test.json" count as paths and skip the
  // build-list lookup below.
  const bool isPath = scene.find('/') != std::string::npos || fs::path(scene).extension() == ".json";
  const fs::path list = root / "build.json";
  std::error_code ec;
  // With the error code, a failed file query reads as "no list" instead of throwing.
  const bool haveList = fs::exists(list, ec);
  if (haveList) world->scenes().LoadBuildList("build.json", diagnostics);
  // Compared with the earlier count because the caller may pass diagnostics that already hold
  // errors.
  if (diagnostics.errors().size() != before) return nullptr;
  const std::string chosen = scene.empty() ? PlayScene(world->scenes()) : scene;
  if (chosen.empty()) {
    diagnostics.Error(list.string(), "", haveList ? "the build list has no scene" : "no build list");
    return nullptr;
  }
  if (!isPath && world->scenes().BuildIndexOf(chosen) < 0) {
    diagnostics.Error(setup.sceneAt.empty() ? chosen : setup.namedIn, setup.sceneAt,
                      "no scene '" + chosen + "' in the build list (" + list.string() + ")");
    return nullptr;
  }
  // A scene that loads but reports errors is a failure too. The line below makes sure that a null
  // result comes with at least one new error.
  if (!world->scenes().LoadNow(chosen, diagnostics) || diagnostics.errors().size() != before) {
    if (diagnostics.errors().size() == before) diagnostics.Error(chosen, "", "the scene did not load");
    return nullptr;
  }
  return world;
}

// For the list Boot, MainMenu, Gameplay the answer is Boot, not MainMenu: the menu's presence only
// selects the first entry. For Arena, Demo it is Demo.
std::string PlayScene(const SceneManager& scenes) {
  if (scenes.sceneCountInBuildSettings() == 0) return "";
  if (scenes.BuildIndexOf("MainMenu") >= 0) return scenes.buildList().front();
  for (const char* name : {"Gameplay", "Demo"})
    if (int index = scenes.BuildIndexOf(name); index >= 0) return scenes.buildList()[index];
  return scenes.buildList().front();
}

}  // namespace wf
