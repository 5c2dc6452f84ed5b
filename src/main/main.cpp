// wildfront: the program. Commands:
//   wildfront [--prefs PATH] [--seed N]            play (until the window exists: the headless demo)
//   wildfront sim SCENARIO.json [--log]            run a scenario headless (docs/scenarios.md)
//   wildfront check FILE...                        validate scene, template and asset files
// Exit codes: 0 success, 1 a failed expectation or an invalid file, 2 bad input (a scenario, a scene,
// the preference store or the command line).
#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/core/Diagnostics.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/sim/HeadlessDemo.h"
#include "platform/sim/ScenarioRunner.h"

namespace {

// A path given on the command line names a file from the working folder when there is one there;
// otherwise it is left to the asset database (relative to the asset root).
std::string CommandLinePath(const std::string& path) {
  std::filesystem::path p(path);
  std::error_code ec;
  if (p.is_relative() && std::filesystem::exists(p, ec)) return std::filesystem::absolute(p, ec).string();
  return path;
}

int Check(const std::vector<std::string>& files) {
  wf::World world;
  bool allValid = true;
  for (const std::string& file : files) {
    wf::Diagnostics diagnostics;
    if (wf::SceneManager::CheckFile(world, CommandLinePath(file), diagnostics) && diagnostics.ok()) {
      std::cout << file << ": ok\n";
      continue;
    }
    allValid = false;
    if (diagnostics.ok()) diagnostics.Error(file, "", "not valid");
    std::cout << diagnostics.ToString();
  }
  return allValid ? 0 : 1;
}

bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Wildfront: a first-person shooter in an outdoor level full of wild animals and gorillas."};
  app.fallthrough();  // global options may also follow the command
  std::string prefsPath;
  uint64_t seed = 1;
  app.add_option("--prefs", prefsPath, "Preference store file (default: the user's data folder)");
  CLI::Option* seedOption = app.add_option("--seed", seed, "Seed of the random source");

  CLI::App* sim = app.add_subcommand("sim", "Run a scenario headless at a fixed frame step");
  std::string scenario;
  bool log = false;
  sim->add_option("SCENARIO", scenario, "Scenario file (JSON)")->required();
  sim->add_flag("--log", log, "Also print every debug-log line");

  CLI::App* check = app.add_subcommand("check", "Validate scene, template and asset files");
  std::vector<std::string> files;
  check->add_option("FILE", files, "Files to check")->required();
  app.require_subcommand(0, 1);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return 2;
  }

  if (*sim) {
    wf::ScenarioOptions options;
    if (seedOption->count()) options.seed = seed;
    options.prefsPath = prefsPath;
    options.log = log;
    return wf::RunScenarioFile(scenario, options, std::cout, std::cerr);
  }
  if (*check) return Check(files);

  // Play. The window is a later step; until then the headless demo stands in for it.
  std::cout << (HasDisplay() ? "wildfront: there is no game window yet; running the headless demo instead.\n"
                             : "wildfront: no display; running the headless demo instead.\n");
  wf::HeadlessDemoOptions demo;
  demo.prefsPath = prefsPath;
  demo.seed = seed;
  return wf::RunHeadlessDemo(demo, std::cout, std::cerr);
}
