// Scenario files: the JSON a designer writes (scene, seed, frame step, until, preset preferences, the
// bot, timed steps), read and checked into a Scenario before anything runs. Internal to the scenario
// runner; the format is described in docs/scenarios.md.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Math.h"
#include "platform/sim/detail/ScenarioPath.h"

namespace wf::scenario {

enum class Action { Call, Set, Read, Expect, Input, Spawn, Press };

struct Step {
  double at = 0;
  size_t index = 0;   // in the file's list
  std::string where;  // "/steps/3"
  Action action = Action::Read;
  ScenarioPath path;  // call, set
  bool hasArg = false;
  Json value;  // the value of a set, the argument of a call, the flags of an input
  std::vector<ScenarioPath> reads;
  std::vector<std::pair<ScenarioPath, Json>> expects;
  // spawn: a template placed at a position and rotation, in the frame of `relativeTo` when given
  std::string spawnTemplate, spawnName, relativeTo;
  Vec3 position{0, 0, 0};
  Vec3 rotation{0, 0, 0};  // Euler degrees
  // press: a UI button's object, by name or by path ("Menu/Home/Play")
  std::string press;
};

// NOLINTNEXTLINE(bugprone-exception-escape): clang-tidy counts the Json members' noexcept moves as throwing
struct Scenario {
  std::string file;
  std::string baseDir;
  std::string scene;  // empty: the scene `wildfront` plays with no flags (RunSetup's PlayScene)
  uint64_t seed = 1;
  float frameStep = 0.05f;
  double until = 0;
  // Steps and `until` count real seconds, which run on while the game is paused or an ad is up;
  // else game seconds, which stop then.
  bool realClock = false;
  std::vector<std::pair<std::string, int32_t>> prefs;
  std::string prefsFile;
  bool bot = false;
  Json ads;  // the ad SDK's behaviour for the whole run, over every scene's own; null: the scenes'
  std::vector<Step> steps;
};

// A scenario from its JSON; throws StepError at the JSON path of the first mistake. `file` and
// `baseDir` are left for the caller.
Scenario ParseScenario(const Json& j);

}  // namespace wf::scenario
