// BotDemo: what `wildfront` (and `scripts/play`) plays when there is no display: a level played by the
// bot for about a minute of game time, then the run's summary as readable lines and one JSON line
// {"summary": {...}}. The play path of the program calls it; the bot itself is BotPlayer.h.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace wf {

struct BotDemoOptions {
  std::string scene = "Gameplay";  // a build-list name or a scene file
  float seconds = 60;              // game seconds to play, > 0
  int mode = 1;                    // the "Mode" preference: 0 Easy, 1 Medium, 2 Hard
  uint64_t seed = 1;
  std::string prefsPath;  // empty: a fresh in-memory store, so the bot never spends the player's coins
  std::string assetRoot;  // empty: the bundled assets
};

// Returns the program's exit code: 0 after a run, 2 when the scene or the store cannot be opened (the
// message names the file).
int RunHeadlessBotDemo(const BotDemoOptions& options, std::ostream& out, std::ostream& err);

}  // namespace wf
