// Scene settings: the "settings" object of a scene file holds one section per platform layer
// ("physics": gravity and the layer collision matrix, "navigation": agent size, ...). A layer
// registers a handler for its section from a static initialiser in its .cpp:
//
//   WF_REGISTER_SCENE_SETTINGS("physics", [](World& world, const Json& section, LoadContext& ctx) {
//     ... read, report errors with ctx.Error, apply to world.GetSystem<PhysicsWorld>() ...
//   })
//
// An unknown section is a load error; a registered section the scene leaves out is applied as {} (the
// layer's defaults). Sections are applied once the whole scene has been read and
// checked (so a broken scene changes nothing), before the build steps and before any object goes live.
// Include this header only from .cpp files.
#pragma once

#include <functional>
#include <string>

#include "platform/core/JsonCodec.h"
#include "platform/core/Scene.h"

namespace wf {

using SceneSettingsHandler = std::function<void(World& world, const Json& section, LoadContext& ctx)>;

void RegisterSceneSettings(std::string section, SceneSettingsHandler handler);
const SceneSettingsHandler* FindSceneSettings(std::string_view section);

// A step run on every loaded scene after its objects are created and before they go live, with a
// share of the asynchronous load's progress (the navigation mesh build registers one).
using SceneBuildStep = std::function<void(World& world, Scene& scene)>;
void RegisterSceneBuildStep(std::string name, SceneBuildStep step);
const std::vector<std::pair<std::string, SceneBuildStep>>& SceneBuildSteps();

#define WF_REGISTER_SCENE_SETTINGS(section, ...)                        \
  namespace {                                                           \
  [[maybe_unused]] const bool WF_CONCAT(wfSettings, __COUNTER__) = [] { \
    ::wf::RegisterSceneSettings(section, __VA_ARGS__);                  \
    return true;                                                        \
  }();                                                                  \
  }

#define WF_REGISTER_SCENE_BUILD_STEP(name, ...)                          \
  namespace {                                                            \
  [[maybe_unused]] const bool WF_CONCAT(wfBuildStep, __COUNTER__) = [] { \
    ::wf::RegisterSceneBuildStep(name, __VA_ARGS__);                     \
    return true;                                                         \
  }();                                                                   \
  }

}  // namespace wf
