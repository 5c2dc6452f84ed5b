/*
 * Keeps two process-wide registries, one of settings handlers keyed by section name and one of
 * build steps in registration order. Static initialisers fill them through the register functions,
 * and loading code reads them back.
 */
#include "platform/core/SceneSettings.h"

#include <map>

#include "platform/core/SceneLoader.h"

namespace wf {

namespace {
// Function-local statics: handlers register from static initialisers of other files.
std::map<std::string, SceneSettingsHandler, std::less<>>& Handlers() {
  static std::map<std::string, SceneSettingsHandler, std::less<>> handlers;
  return handlers;
}
std::vector<std::pair<std::string, SceneBuildStep>>& Steps() {
  static std::vector<std::pair<std::string, SceneBuildStep>> steps;
  return steps;
}
}  // namespace

void RegisterSceneSettings(std::string section, SceneSettingsHandler handler) {
  // A second registration for the same section replaces the first handler.
  Handlers()[std::move(section)] = std::move(handler);
}

const SceneSettingsHandler* FindSceneSettings(std::string_view section) {
  // The std::less<> comparator lets a string_view be looked up without building a string.
  auto it = Handlers().find(section);
  return it == Handlers().end() ? nullptr : &it->second;
}

std::vector<std::string> SceneSettingsSections() {
  std::vector<std::string> out;
  for (const auto& [name, handler] : Handlers())
    out.push_back(name);
  return out;
}

void RegisterSceneBuildStep(std::string name, SceneBuildStep step) {
  // A step registered again under the same name is replaced in place, so it keeps its position in
  // the order.
  for (auto& [existing, s] : Steps())
    if (existing == name) {
      s = std::move(step);
      return;
    }
  Steps().emplace_back(std::move(name), std::move(step));
}

const std::vector<std::pair<std::string, SceneBuildStep>>& SceneBuildSteps() {
  return Steps();
}

}  // namespace wf
