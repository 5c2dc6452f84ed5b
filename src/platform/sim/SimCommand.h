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

}  // namespace wf
