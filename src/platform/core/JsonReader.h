// JsonReader: parses the JSON text of every file from outside (scenes, templates, controllers,
// schedules, scenarios) with the limits that keep a hand-made or damaged file from crashing or stalling
// the game. Used by the scene loader and the scenario runner, before anything is built from the file.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace wf {

// Arrays and objects nest at most this deep (the bundled files need about 22 levels). Deeper text is
// refused before any tree is built, so nothing recurses without bound.
inline constexpr int kMaxJsonDepth = 64;

struct JsonReadError {
  std::string jsonPath;  // where the fault is, as a JSON pointer; empty for a syntax error
  std::string message;   // what was found and what was expected, valid UTF-8
};

// Parses `text` into `out`. Returns false and fills `error` when the text is not JSON, nests deeper than
// kMaxJsonDepth, names a key twice in one object, or holds a number no double can hold (1e400).
bool ReadJson(std::string_view text, nlohmann::json& out, JsonReadError& error);

}  // namespace wf
