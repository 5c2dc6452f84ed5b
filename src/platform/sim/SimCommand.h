// SimCommand: `wildfront sim`, the headless command over the scenario runner: a scenario file, or with
// --bot a scene played by the bot (docs/scenarios.md). Used by src/main.
#pragma once

#include <iosfwd>
#include <string>

#include "platform/sim/ScenarioRunner.h"

namespace wf {

// `wildfront sim TARGET`: TARGET is a scenario file, or with options.bot also a scene (a scene file or
// a build-list name; empty: "Gameplay"), which then runs with the bot for options.until seconds
// (default 60).
int RunSimCommand(const std::string& target, const ScenarioOptions& options, std::ostream& out,
                  std::ostream& err);

// For `wildfront check`: a JSON object with no "kind" and a "scene" or "steps" key is a scenario.
bool IsScenarioFile(const std::string& path);
// Checks a scenario file as `wildfront sim` reads it, before any world is made: every step's form,
// paths against the type descriptions. True when it is valid; else the errors are in `diagnostics`.
bool CheckScenarioFile(const std::string& path, Diagnostics& diagnostics);

}  // namespace wf
