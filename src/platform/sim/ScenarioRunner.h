// ScenarioRunner: runs one scene headless at a fixed frame step, driven by a scenario file: preset
// preferences, timed operation calls, field writes, reads, expectations and scripted input. Used by
// `wildfront sim` and, in-process, by tests. The file format and the output lines are described in
// docs/scenarios.md.
//
//   ScenarioRunner runner(options);
//   int code = runner.LoadFile("balance.json") ? runner.Run(std::cout, std::cerr) : kScenarioBadInput;
//
// Output: one JSON object per line (reads, failed expectations, log lines with options.log, errors,
// and a final summary). The exit code is 0 when every expectation held, 1 when one failed, 2 when the
// scenario or its scene is bad (the message names the file and the JSON path in it).
//
// Another loop can drive the same run frame by frame through its FrameDriver side (the window does,
// at real frame times):
//   if (runner.Begin(out, err, installAudio) != kScenarioRunning) ...;   // the world, store, scene
//   while ((code = runner.BeforeFrame()) == kScenarioRunning) { runner.world()->Step(dt);
//   runner.AfterFrame(ms); }
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Diagnostics.h"
#include "platform/core/FrameDriver.h"
#include "platform/sim/ScenarioPlayer.h"

namespace wf {

class World;

enum ScenarioExit : int { kScenarioPassed = 0, kScenarioExpectFailed = 1, kScenarioBadInput = 2 };
// What Begin and BeforeFrame return while the run goes on.
inline constexpr int kScenarioRunning = FrameDriver::kRunning;
// Real seconds a driven run on the game clock waits while game time stands still before it ends with
// an error (exit 1). In a window only the player brings game time back, by closing a full-screen ad or
// resuming, and a script left alone would wait for ever. An ad's own wait for its close button or the
// end of its video comes on top.
inline constexpr double kScenarioStillLimit = 30;

struct ScenarioOptions {
  std::optional<uint64_t> seed;  // replaces the scenario's seed (--seed)
  std::string prefsPath;         // a store file to use instead of a fresh in-memory one (--prefs)
  bool log = false;              // write every debug-log line as {"t":…, "log":…}
  std::string assetRoot;         // empty: the bundled assets (AssetDatabase::DefaultRoot)
  bool bot = false;              // the player is played by the bot (--bot; or the scenario's "bot")
  MakeScenarioPlayer makeBot;    // makes the bot; empty: a run that asks for the bot is refused
  std::optional<int> mode;       // written to the "Mode" preference after the scenario's (--mode)
  std::optional<double> until;   // game seconds to run, replacing the scenario's (--until)
  // The summary gains "hash": {"transforms", "trace"} (StateHash.h), the fingerprint of the run (--hash).
  bool hash = false;
};

class ScenarioRunner : public FrameDriver {
 public:
  explicit ScenarioRunner(ScenarioOptions options = {});
  ~ScenarioRunner() override;
  ScenarioRunner(const ScenarioRunner&) = delete;
  ScenarioRunner& operator=(const ScenarioRunner&) = delete;

  // Reads and checks a scenario file. False when it is bad; the errors are in diagnostics().
  bool LoadFile(const std::string& path);
  // The same from text; `fileName` is used in messages, relative paths resolve against `baseDir`.
  bool LoadText(std::string_view text, std::string fileName, std::string baseDir);

  // Runs the loaded scenario and returns the exit code. Errors are written as JSON lines to `out`
  // and as plain "file: /json/path: message" lines to `err`.
  int Run(std::ostream& out, std::ostream& err);

  // A run driven by the caller's loop. Begin makes the world (kept in world()) through StartRun
  // (RunSetup.h): the store and its presets, then `beforeScene` (to add what the scene needs at load,
  // such as an audio output), then the scene: kScenarioRunning, or the exit code after the error and
  // summary lines.
  int Begin(std::ostream& out, std::ostream& err, const std::function<void(World&)>& beforeScene = {});
  // Before each frame: runs the steps due at the world's game time. kScenarioRunning while the run
  // goes on; the exit code once it reached `until`, a step was bad, or game time stood still for
  // kScenarioStillLimit on the game clock (the summary line is written).
  int BeforeFrame() override;
  // After each frame; `frameMs` is its wall time (the bot's summary reports it).
  void AfterFrame(double frameMs) override;
  // Ends the run before `until` (the window closed, the screenshot was taken) and writes the summary.
  // A non-empty `reason` is written as an error line and makes the exit code 1.
  int End(std::string_view reason = {}) override;

  const Diagnostics& diagnostics() const;
  // The world of the last run, kept until the runner is destroyed (null before Run).
  World* world() const;
  // The bot of the last run (kept with its world), or null when the run had no bot.
  const ScenarioPlayer* bot() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// LoadFile + Run; a file that does not load is reported on both streams and gives kScenarioBadInput.
int RunScenarioFile(const std::string& path, const ScenarioOptions& options, std::ostream& out,
                    std::ostream& err);

}  // namespace wf
