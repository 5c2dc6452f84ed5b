/*
 * Runs the "Demo" scene at a fixed step without a window and reports on two streams: log lines and
 * the summary go to one, failures to the other. The store is installed before the scene loads, so
 * objects that read preferences while loading see the player's values. The log listener is added
 * before loading as well, so that lines logged then are counted.
 */
#include "platform/sim/HeadlessDemo.h"

#include <fmt/format.h>

#include <ostream>

#include "platform/core/Asset.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"

namespace wf {

int RunHeadlessDemo(const HeadlessDemoOptions& options, std::ostream& out, std::ostream& err) {
  World world(options.seed);
  if (!options.assetRoot.empty()) world.assets().SetRoot(options.assetRoot);
  try {
    const std::string path = options.prefsPath.empty() ? PreferenceStore::DefaultPath() : options.prefsPath;
    world.GetSystem<Preferences>().Install(PreferenceStore::Open(path));
  } catch (const PreferenceError& e) {
    err << "wildfront: preference store: " << e.what() << '\n';
    return 2;
  }

  int printed = 0, total = 0;
  // The listener captures locals by reference, and the world, declared first, outlives them. Both
  // ways out therefore remove it before returning.
  const int listener = world.log().AddListener([&](const LogSink::Line& line) {
    ++total;
    if (printed < options.maxLogLines) {
      out << fmt::format("{:6.2f} s  {}\n", line.time, line.text);
      ++printed;
    }
  });
  Diagnostics diagnostics;
  bool loaded =
      world.scenes().LoadBuildList("build.json", diagnostics) && world.scenes().LoadNow("Demo", diagnostics);
  if (!loaded) {
    world.log().RemoveListener(listener);
    if (diagnostics.ok()) diagnostics.Error("build.json", "", "the build list has no scene named Demo");
    err << "wildfront: the demo scene did not load:\n" << diagnostics.ToString();
    return 2;
  }
  int frames = 0;
  // The thousandth of a step absorbs rounding: at 7.99999 s of 8 no extra frame runs.
  while (world.time().time + options.frameStep * 1e-3 < options.seconds) {
    world.Step(options.frameStep);
    ++frames;
  }
  world.log().RemoveListener(listener);
  if (total > printed) out << fmt::format("        ... and {} more log lines\n", total - printed);
  out << fmt::format("demo: scene '{}' ran {} frames, {:.2f} s of game time; {} objects, {} log lines\n",
                     world.activeScene().name(), frames, world.time().time, world.AllObjects().size(), total);
  return 0;
}

}  // namespace wf
