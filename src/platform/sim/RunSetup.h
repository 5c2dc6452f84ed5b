// RunSetup: the one way a run's world is made, for the window, the scenario runner and the headless
// bot: a seeded World, its asset root, the preference store (a file or a fresh one in memory), a hook
// that runs before the scene loads (presets, an audio output, the screen size), then the scene.
//
//   RunSetup setup;
//   setup.scene = "Gameplay";
//   Diagnostics diagnostics;
//   std::unique_ptr<World> world = StartRun(setup, diagnostics);   // null: see diagnostics
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace wf {

class Diagnostics;
class SceneManager;
class World;

struct RunSetup {
  uint64_t seed = 1;
  std::string assetRoot;       // empty: the bundled assets (AssetDatabase::DefaultRoot)
  bool prefsInMemory = false;  // a fresh store that ends with the run; else the file below
  std::string prefsPath;       // empty: the player's store (PreferenceStore::DefaultPath)
  // A build-list name or a scene file; empty: the build list's play scene (PlayScene).
  std::string scene;
  // Runs once the store is in and before the scene loads: what the scene needs at load.
  std::function<void(World&)> beforeScene;

  // Where the store and the scene were named, for messages (a scenario file and its JSON paths);
  // empty: the command line.
  std::string namedIn;
  std::string prefsAt;
  std::string sceneAt;
};

// Makes the world and loads the scene. Null when the store or the scene cannot be opened: the reason
// is in `diagnostics` (the store's message names its file, the scene's the file and JSON path). The
// world of an earlier run must be gone first: the newest world is the current one.
std::unique_ptr<World> StartRun(const RunSetup& setup, Diagnostics& diagnostics);

// The scene a plain run plays: the build list's first scene once the menus exist (a MainMenu in the
// list), else Gameplay, else Demo, else build index 0. Empty when the list is empty.
std::string PlayScene(const SceneManager& scenes);

}  // namespace wf
