// The World's building calls, for the scene loader and for tests that build objects the way it does
// (created under construction, then activated together). Game code never needs these.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/core/World.h"

namespace wf::detail {

struct WorldInternals {
  // A new object; `constructing`: not findable nor live until its root is activated.
  static SceneObject& NewObject(World& world, std::string name, Scene* scene, bool constructing) {
    return world.NewObject(std::move(name), scene, constructing);
  }
  static void ActivateObject(World& world, SceneObject& root) { world.ActivateObject(root); }
  static Scene& CreateScene(World& world, std::string name, int buildIndex, std::string path) {
    return world.CreateScene(std::move(name), buildIndex, std::move(path));
  }
  static void SetActiveScene(World& world, Scene& scene) { world.SetActiveScene(scene); }
  static void UnloadScene(World& world, Scene& scene) { world.UnloadScene(scene); }
};

}  // namespace wf::detail
