#include "platform/sim/SimCommand.h"

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "platform/core/JsonCodec.h"
#include "platform/core/JsonReader.h"
#include "platform/core/TypeRegistry.h"
#include "platform/sim/ScenarioRunner.h"

namespace wf {

namespace fs = std::filesystem;

namespace {
// The file as JSON; null when it does not read (the scenario runner or the loader reports why).
Json ReadQuietly(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::stringstream text;
  text << in.rdbuf();
  Json j;
  JsonReadError error;
  if (!ReadJson(text.str(), j, error)) return nullptr;
  return j;
}

// A JSON file whose "kind" is "scene" (a scenario has no kind).
bool IsSceneFile(const std::string& path) {
  Json j = ReadQuietly(path);
  return j.is_object() && j.contains("kind") && j["kind"] == "scene";
}
}  // namespace

bool IsScenarioFile(const std::string& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  Json j = ReadQuietly(path);
  return j.is_object() && !j.contains("kind") && (j.contains("scene") || j.contains("steps"));
}

bool CheckScenarioFile(const std::string& path, Diagnostics& diagnostics) {
  ScenarioRunner runner;
  const bool ok = runner.LoadFile(path);
  diagnostics.Append(runner.diagnostics());
  return ok;
}

int RunSimCommand(const std::string& target, const ScenarioOptions& options, std::ostream& out,
                  std::ostream& err) {
  std::error_code ec;
  const bool isFile = !target.empty() && fs::is_regular_file(target, ec);
  if (!options.bot || (isFile && !IsSceneFile(target))) {
    if (target.empty()) {
      err << "wildfront sim: name a scenario file (or use --bot to play a scene)\n";
      return kScenarioBadInput;
    }
    return RunScenarioFile(target, options, out, err);
  }
  // A scene played by the bot: a scenario of its own, written here.
  Json scenario{{"scene", target.empty() ? std::string("Gameplay")
                          : isFile       ? fs::absolute(target, ec).string()
                                         : target},
                {"until", options.until.value_or(60.0)},
                {"bot", true}};
  ScenarioRunner runner(options);
  runner.LoadText(scenario.dump(), "--bot", fs::current_path(ec).string());
  return runner.Run(out, err);
}

}  // namespace wf
