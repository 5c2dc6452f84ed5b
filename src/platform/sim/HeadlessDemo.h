// HeadlessDemo: what `wildfront` plays while there is no window: the build list's "Demo" scene for a
// few seconds of game time at a fixed step, printing its debug log as readable lines and a summary.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace wf {

struct HeadlessDemoOptions {
  std::string prefsPath;  // empty: the player's store (PreferenceStore::DefaultPath)
  uint64_t seed = 1;
  float seconds = 8;        // game seconds to run, > 0
  float frameStep = 0.05f;  // seconds per frame
  std::string assetRoot;    // empty: the bundled assets
  int maxLogLines = 20;     // log lines printed; the rest are counted in the summary
};

// Returns the program's exit code: 0 after a run, 2 when the store or the scene cannot be opened (the
// message names the file).
int RunHeadlessDemo(const HeadlessDemoOptions& options, std::ostream& out, std::ostream& err);

}  // namespace wf
