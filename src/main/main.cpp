// wildfront: the program. Commands:
//   wildfront [--prefs PATH] [--seed N] [--fps N] [--windowed|--fullscreen] [--scene NAME]
//             [--assets DIR] [--screenshot FILE [--after SECONDS]] [--script SCENARIO.json] [--log]
//                                                  play in a window (no display: the bot plays); a
//                                                  script's steps run at their game times; --log
//                                                  prints the debug log
//   wildfront bench --render [--frames N] [--still] [--screenshot FILE] [--scene NAME] [--assets DIR]
//                                                  time the renderer on offscreen frames
//   wildfront sim SCENARIO.json [--log] [--hash]   run a scenario headless (docs/scenarios.md)
//   wildfront sim --bot [SCENE|SCENARIO] [--mode N] [--until SECONDS] [--restart]
//                                                  the bot plays (default: Gameplay, 60 s); with
//                                                  --restart it plays again after a death or a win
//   wildfront check FILE...                        validate scene, template, asset and scenario files
// Exit codes: 0 success, 1 a failed expectation or an invalid file, 2 bad input (a scenario, a scene,
// the preference store or the command line).
#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "bot/BotDemo.h"
#include "bot/BotPlayer.h"
#include "frontend/GameWindow.h"
#include "platform/app/ApplicationSystem.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/LogSink.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/prefs/Preferences.h"
#include "platform/sim/RunSetup.h"
#include "platform/sim/SimCommand.h"

namespace {

// A path given on the command line names a file from the working folder when there is one there;
// otherwise it is left to the asset database (relative to the asset root).
std::string CommandLinePath(const std::string& path) {
  std::filesystem::path p(path);
  std::error_code ec;
  if (p.is_relative() && std::filesystem::exists(p, ec)) return std::filesystem::absolute(p, ec).string();
  return path;
}

// The world of a plain run (play, the render bench): null after printing why it could not start.
std::unique_ptr<wf::World> StartPlay(const wf::RunSetup& setup) {
  wf::Diagnostics diagnostics;
  std::unique_ptr<wf::World> world = wf::StartRun(setup, diagnostics);
  if (!world) {
    std::cerr << "wildfront: the run did not start:\n" << diagnostics.ToString();
    return nullptr;
  }
  std::cout << "wildfront: playing scene '" << world->activeScene().name() << "'\n";
  return world;
}

int Check(const std::vector<std::string>& files) {
  wf::World world;
  bool allValid = true;
  for (const std::string& file : files) {
    wf::Diagnostics diagnostics;
    const std::string path = CommandLinePath(file);
    const bool valid = wf::IsScenarioFile(path) ? wf::CheckScenarioFile(path, diagnostics)
                                                : wf::SceneManager::CheckFile(world, path, diagnostics);
    if (valid && diagnostics.ok()) {
      std::cout << file << ": ok\n";
      continue;
    }
    allValid = false;
    if (diagnostics.ok()) diagnostics.Error(file, "", "not valid");
    std::cout << diagnostics.ToString();
  }
  return allValid ? 0 : 1;
}

}  // namespace

static int RunCommand(int argc, char** argv) {
  CLI::App app{"Wildfront: a first-person shooter in an outdoor level full of wild animals and gorillas."};
  app.fallthrough();  // global options may also follow the command
  std::string prefsPath;
  int64_t seed = 1;
  app.add_option("--prefs", prefsPath, "Preference store file (default: the user's data folder)");
  // The range a scenario's "seed" takes, so the command line and a scenario agree.
  CLI::Option* seedOption =
      app.add_option("--seed", seed, "Seed of the random source (0 to 2^63 - 1)")
          ->check(
              [](const std::string& text) -> std::string {
                // CLI11 would clamp a number past 64 bits instead of refusing it.
                int64_t value = 0;
                auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
                if (error != std::errc() || end != text.data() + text.size() || value < 0)
                  return "expected a whole number from 0 to 9223372036854775807, got " + text;
                return "";
              },
              "0 to 2^63 - 1");

  CLI::App* sim = app.add_subcommand("sim", "Run a scenario headless at a fixed frame step");
  std::string scenario;
  bool log = false;
  bool bot = false;
  int mode = 0;
  double until = 0;
  sim->add_option("SCENARIO", scenario, "Scenario file (JSON); with --bot also a scene name or file");
  sim->add_flag("--log", log, "Also print every debug-log line");
  sim->add_flag("--bot", bot, "The player is played by the bot; the summary reports its run");
  bool restart = false;
  sim->add_flag("--restart", restart,
                "The bot (--bot, or a scenario's) plays again after a death or a win, through the end "
                "panel's button: a soak");
  bool hash = false;
  sim->add_flag("--hash", hash,
                "The summary gains the run's fingerprint: a hash of every transform after every frame and "
                "of the log");
  CLI::Option* modeOption =
      sim->add_option("--mode", mode, "The \"Mode\" preference: 0 Easy, 1 Medium, 2 Hard")
          ->check(CLI::Range(0, 2));
  CLI::Option* untilOption =
      sim->add_option("--until", until, "Game seconds to run (replaces the scenario's)")
          ->check(CLI::Range(0.0, 1e7));

  CLI::App* check = app.add_subcommand("check", "Validate scene, template, asset and scenario files");
  std::vector<std::string> files;
  check->add_option("FILE", files, "Files to check")->required();

  // Play options (the window).
  wf::WindowOptions play;
  std::string sceneName, assetRoot, scriptPath;
  app.add_option("--fps", play.fps, "Frames per second (default: the game's target frame rate)")
      ->check(CLI::Range(1, 1000));
  bool windowed = false;
  CLI::Option* fullscreenFlag = app.add_flag("--fullscreen", play.fullscreen, "Play full screen");
  app.add_flag("--windowed", windowed, "Play in a 960 x 540 window (the default)")->excludes(fullscreenFlag);
  bool playLog = false;
  app.add_flag("--log", playLog, "Also print every debug-log line (\"wildfront: log T: TEXT\")");
  app.add_option("--scene", sceneName, "Scene to play, by name or path (default: from the build list)");
  app.add_option("--assets", assetRoot, "Asset folder (default: the bundled assets)");
  app.add_option("--screenshot", play.screenshotPath,
                 "Write the frame shown after --after seconds to a PNG and exit");
  app.add_option("--after", play.screenshotAfter,
                 "Seconds of play before the screenshot (default 3; game seconds with --script)")
      ->check(CLI::Range(0.0f, 3600.0f));
  CLI::Option* scriptOption =
      app.add_option(
             "--script", scriptPath,
             "Play in the window with a scenario file's steps (docs/scenarios.md); it names the scene")
          ->excludes("--scene");

  CLI::App* bench = app.add_subcommand("bench", "Frame-cost benchmarks");
  bool benchRender = false;
  wf::RenderBenchOptions renderBench;
  bench->add_flag("--render", benchRender, "Time the renderer on offscreen frames of a scene");
  bench->add_option("--frames", renderBench.frames, "Timed frames (default 300)")
      ->check(CLI::Range(1, 100000));
  bench->add_flag("--still", renderBench.still,
                  "Stop the world after the warm-up: every timed frame draws the same (to count a frame's "
                  "instructions under callgrind)");
  bench->add_option("--screenshot", renderBench.screenshotPath,
                    "Write the last timed frame to this PNG file");
  app.require_subcommand(0, 1);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return 2;
  }

  if (!assetRoot.empty()) assetRoot = CommandLinePath(assetRoot);
  if (!sceneName.empty()) sceneName = CommandLinePath(sceneName);
  if (!scriptPath.empty()) scriptPath = CommandLinePath(scriptPath);

  if (*sim) {
    wf::ScenarioOptions options;
    if (seedOption->count()) options.seed = seed;
    options.prefsPath = prefsPath;
    options.log = log || playLog;  // --log before the command names the same flag
    options.bot = bot;
    options.hash = hash;
    options.makeBot = wf::MakeBotPlayer;
    if (restart)
      options.makeBot = [](wf::World& world) -> std::unique_ptr<wf::ScenarioPlayer> {
        wf::BotSettings settings;
        settings.restart = true;
        return std::make_unique<wf::BotPlayer>(world, settings);
      };
    if (modeOption->count()) options.mode = mode;
    if (untilOption->count()) options.until = until;
    return wf::RunSimCommand(scenario.empty() ? "" : CommandLinePath(scenario), options, std::cout,
                             std::cerr);
  }
  if (*check) return Check(files);
  if (*bench) {
    if (!benchRender) {
      std::cerr << "wildfront bench: name what to time (--render)\n";
      return 2;
    }
    wf::RunSetup setup;
    setup.seed = seed;
    setup.assetRoot = assetRoot;
    setup.prefsInMemory = true;
    setup.scene = sceneName.empty() ? "Gameplay" : sceneName;  // the level, not the first menu
    setup.beforeScene = [&](wf::World& world) {
      wf::Preferences& prefs = world.GetSystem<wf::Preferences>();
      prefs.SetInt("Mode", 2);  // the heaviest play: Hard's waves are biggest
      // Nobody plays: in training the wave keeps fighting the player instead of ending the run on the
      // death panel before the timed frames.
      prefs.SetInt(wf::PlayerAvatar::kGameTypeKey, wf::PlayerAvatar::kGameTypeTraining);
      world.GetSystem<wf::AudioSystem>();
      world.GetSystem<wf::ApplicationSystem>().ReportScreenSize(renderBench.width, renderBench.height, false);
    };
    std::unique_ptr<wf::World> world = StartPlay(setup);
    if (!world) return 2;
    const int code = wf::RunRenderBench(*world, renderBench, std::cout, std::cerr);
    return code == wf::kNoWindow ? 2 : code;
  }

  // Play: in a window when there is a display, else the bot plays headless.
  const bool display = wf::DisplayAvailable();
  if (display) {
    wf::GameWindow window;
    if (window.Open(play, std::cerr)) {
      auto prepare = [&](wf::World& world) { window.PrepareWorld(world); };
      if (!scriptPath.empty()) {
        // The runner owns the world: its seed, store and scene are the scenario's; without --prefs its
        // store is in memory.
        wf::ScenarioOptions options;
        if (seedOption->count()) options.seed = seed;
        options.prefsPath = prefsPath;
        options.assetRoot = assetRoot;
        options.makeBot = wf::MakeBotPlayer;
        wf::ScenarioRunner script(options);
        script.LoadFile(scriptPath);  // a file that did not load is reported by Begin
        const int code = script.Begin(std::cout, std::cerr, prepare);
        if (code != wf::kScenarioRunning) return code;
        std::cout << "wildfront: playing scene '" << script.world()->activeScene().name()
                  << "' with the script " << scriptPath << '\n';
        return window.Run(*script.world(), &script, std::cout, std::cerr);
      }
      wf::RunSetup setup;
      setup.seed = seed;
      setup.assetRoot = assetRoot;
      setup.prefsPath = prefsPath;  // empty: the player's store
      setup.scene = sceneName;
      setup.beforeScene = [&](wf::World& world) {
        prepare(world);
        // Flushed line by line: a watcher (a test driving the window) reads them as they come.
        if (playLog)
          world.log().AddListener([](const wf::LogSink::Line& line) {
            std::cout << fmt::format("wildfront: log {:.2f}: {}", line.time, line.text) << std::endl;
          });
      };
      std::unique_ptr<wf::World> world = StartPlay(setup);
      if (!world) return 2;
      return window.Run(*world, nullptr, std::cout, std::cerr);
    }
  }
  if (!play.screenshotPath.empty() || scriptOption->count()) {
    std::cerr << "wildfront: " << (scriptOption->count() ? "--script" : "--screenshot")
              << " needs a window (a display, or SDL_VIDEODRIVER=offscreen); `wildfront sim` runs a scenario "
                 "headless\n";
    return 2;
  }
  std::cout << (display ? "wildfront: no window could be opened; the bot plays a minute on Medium instead.\n"
                        : "wildfront: no display; the bot plays a minute on Medium instead.\n");
  wf::BotDemoOptions demo;
  if (!sceneName.empty()) demo.scene = sceneName;
  demo.prefsPath = prefsPath;  // empty: an in-memory store, so the bot never touches the player's coins
  demo.assetRoot = assetRoot;
  demo.seed = seed;
  return wf::RunHeadlessBotDemo(demo, std::cout, std::cerr);
}

// Whatever no command caught ends the program with its message and a failing exit code, not an abort.
int main(int argc, char** argv) {
  // A pipe or a file would otherwise get the start-up lines only when the buffer fills or the program
  // ends; a launcher or a log watcher reads them as they come. Set before anything is written.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  try {
    return RunCommand(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "wildfront: " << e.what() << '\n';
  } catch (...) {
    std::cerr << "wildfront: stopped by an unknown exception\n";
  }
  return 1;
}
