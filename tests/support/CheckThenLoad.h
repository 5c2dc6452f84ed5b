// What `wildfront check` says of a content file, and whether a file it accepts then loads the way the
// game loads it: a scene as the scene manager loads one, a template built into a live tree, a build
// list with each of its scenes. Used by the content tests and by the scene loader's fuzz target, so a
// file that check passes but loading refuses is caught in both.
#pragma once

#include <string>

#include "platform/core/Asset.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/World.h"

namespace wf::test {

struct CheckThenLoadResult {
  std::string kind;      // the file's "kind", when it has one
  bool checked = false;  // `wildfront check` accepts it
  bool loaded = false;   // it loaded for real (only tried when checked)
  std::string errors;    // what check or the load reported
};

inline CheckThenLoadResult CheckThenLoad(const std::string& path) {
  CheckThenLoadResult result;
  {
    World world;  // of its own, as `wildfront check` has
    Diagnostics diagnostics;
    result.checked = SceneManager::CheckFile(world, path, diagnostics) && diagnostics.ok();
    result.errors = diagnostics.ToString();
    if (!result.checked) return result;
  }
  // A fresh world, so nothing check cached (templates, assets) hides a fault of the real load.
  World world;
  Diagnostics diagnostics;
  Json document;
  if (!loader::ReadDocument(world.assets().Resolve(path), path, document, diagnostics)) {
    result.errors = diagnostics.ToString();
    return result;
  }
  result.kind = document.value("kind", "");
  if (result.kind == "scene") {
    result.loaded = world.scenes().LoadNow(path, diagnostics);
  } else if (result.kind == "template") {
    std::shared_ptr<Template> tmpl = world.assets().LoadTemplate(path, diagnostics);
    // Built as a spawner's Instantiate builds it; the world takes the tree down with it.
    result.loaded = tmpl && tmpl->Build(world, diagnostics) != nullptr;
  } else if (result.kind == "asset") {
    result.loaded = world.assets().LoadAsset(path, typeid(Asset), diagnostics) != nullptr;
  } else if (result.kind == "build") {
    SceneManager& scenes = world.scenes();
    result.loaded = scenes.LoadBuildList(path, diagnostics);
    for (int i = 0; result.loaded && i < scenes.sceneCountInBuildSettings(); ++i)
      result.loaded = scenes.LoadNow(scenes.buildList()[static_cast<size_t>(i)], diagnostics);
  }
  result.loaded = result.loaded && diagnostics.ok();
  result.errors = diagnostics.ToString();
  return result;
}

}  // namespace wf::test
