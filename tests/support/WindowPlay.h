// The real program on a virtual X display of its own, playing a scenario (`wildfront --script`), and
// what a player does there: real X input through xdotool, pictures of the window as X has it, and the
// script's reads as the program prints them. For the window tests that play the Gameplay level.
// WF_KEEP_SHOTS=DIR keeps each run's pictures and output there, to look at by eye. RunOnOwnDisplay is
// the one-shot form, for a run that ends by itself (a script with --screenshot).
//
//   test::WindowPlay play("hits", scenario);
//   std::string why;
//   if (!play.Start(why)) WF_SKIP_WITHOUT_WINDOW(why);
//   play.X("key r");
//   ASSERT_TRUE(play.WaitRead("Player:AimSights.reloadInProgress", true)) << play.Log();
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/JsonCodec.h"
#include "support/Screenshot.h"
#include "support/WindowScriptOutput.h"
#include "support/XSession.h"

namespace wf::test {

// The program with `arguments` on a 1280 x 720 display of its own (xvfb-run), until it exits: its exit
// code, and the command followed by what it wrote on stdout and stderr. Leak checking is off, as for
// WindowPlay.
struct WindowRun {
  int code = -1;
  std::string log;
};
inline WindowRun RunOnOwnDisplay(const std::string& arguments) {
  const std::string command =
      "xvfb-run -a -s \"-screen 0 1280x720x24\" env -u SDL_VIDEODRIVER "
      "ASAN_OPTIONS=detect_leaks=0 " WF_BINARY_DIR "/src/main/wildfront " +
      arguments;
  WindowRun run;
  run.log = "$ " + command + "\n" + RunShell(command, &run.code);
  return run;
}

class WindowPlay {
 public:
  // `name` tells this run's folder and kept files apart; `arguments` go on the program's command line
  // before the script (a store of the test's own: "--prefs FILE").
  WindowPlay(const std::string& name, const Json& scenario, const std::string& arguments = "")
      : name_(name),
        arguments_(arguments),
        dir_(std::filesystem::temp_directory_path() / ("wf_play_" + name + "_" + std::to_string(getpid()))),
        display_(Made(dir_), 1280, 720) {
    std::ofstream(dir_ / "script.json") << scenario.dump();
  }
  ~WindowPlay() {
    game_.reset();
    if (const char* keep = std::getenv("WF_KEEP_SHOTS"))
      std::filesystem::copy_file(dir_ / "out.txt", std::filesystem::path(keep) / (name_ + ".txt"),
                                 std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove_all(dir_);
  }
  WindowPlay(const WindowPlay&) = delete;
  WindowPlay& operator=(const WindowPlay&) = delete;

  // Starts the program and waits for its window and its first second of game time; false (with the
  // reason in `why`) when no window appeared. A program that ended before showing one has also
  // failed the test, so the caller's skip cannot hide it.
  bool Start(std::string& why) {
    if (!display_.ok()) {
      why = "xvfb-run did not start";
      return false;
    }
    // exec: the program itself is the process waited for. Mesa's software driver leaves a few
    // allocations in code it unloads at exit, which a sanitizer build would report as the program's
    // leaks: leak checking is off for these runs.
    game_.emplace("exec " + display_.env() + "env -u SDL_VIDEODRIVER ASAN_OPTIONS=detect_leaks=0 " +
                  WF_BINARY_DIR "/src/main/wildfront " + arguments_ + " --script " +
                  (dir_ / "script.json").string() + " > " + (dir_ / "out.txt").string() + " 2>&1");
    int code = -1;
    std::string window;
    Until(
        [&] {
          window = RunShell(display_.env() + "xdotool search --name '^Wildfront$'", &code);
          return code == 0;
        },
        120);
    if (code != 0) {
      if (!Running()) {
        // The program itself gave up (a refused script, a crash): that fails the test wherever it
        // runs, unlike a display that never came up.
        ADD_FAILURE() << "the program ended before its window showed:\n" << Log();
        why = "the program ended before its window showed";
        return false;
      }
      why = "no window appeared under Xvfb:\n" + window + Log();
      return false;
    }
    id_ = window.substr(0, window.find('\n'));
    if (!Until([&] { return Output().LastTime() >= 1; }, 240)) {
      why = "the script's reads did not start:\n" + Log();
      return false;
    }
    // No window manager runs under Xvfb: give the window the keyboard and put the pointer inside it
    // (SDL's relative mouse mode then turns XTest motion into look deltas).
    X("windowfocus --sync " + id_);
    X("mousemove --window " + id_ + " 480 270");
    return true;
  }

  void X(const std::string& args) { RunShell(display_.env() + "xdotool " + args); }
  std::string Log() const { return ReadFileText(dir_ / "out.txt"); }
  ScriptOutput Output() const { return ScriptOutput::Parse(Log()); }
  // Whether the program still runs (a script ends it at its "until").
  bool Running() { return game_ && game_->Running(); }
  // Ends the program as closing the window would (SIGTERM: a script writes its summary), SIGKILL after
  // `seconds`.
  void Stop(double seconds = 30) {
    if (game_) game_->Stop(seconds);
  }

  // Waits for `seconds` more of game time (the machine sets how fast it passes).
  bool WaitGame(double seconds) {
    const double from = Output().LastTime();
    return Until([&] { return Output().LastTime() >= from + seconds; }, 240);
  }
  // Waits until the game time of the reads reaches `t`.
  bool WaitUntilGameTime(double t) {
    return Until([&] { return Output().LastTime() >= t; }, 240);
  }
  bool WaitRead(const std::string& path, const Json& value, double realSeconds = 120) {
    return Until([&] { return Output().Last(path) == value; }, realSeconds);
  }

  // The window's picture now, as X has it; kept beside the log under `name`.png.
  Screenshot Shot(const std::string& name) {
    const std::string png = (dir_ / (name + ".png")).string();
    RunShell(display_.env() + "import -window " + id_ + " png:" + png);
    Screenshot shot;
    shot.Load(png);
    if (const char* keep = std::getenv("WF_KEEP_SHOTS"))
      std::filesystem::copy_file(png, std::filesystem::path(keep) / (name_ + "_" + name + ".png"),
                                 std::filesystem::copy_options::overwrite_existing);
    return shot;
  }

  const std::filesystem::path& dir() const { return dir_; }
  // The window's X id, once Start found it.
  const std::string& id() const { return id_; }

 private:
  static const std::filesystem::path& Made(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    return dir;
  }
  // Waits for `test`, giving up early once the program has ended (a refused step, a crash).
  bool Until(const std::function<bool()>& test, double realSeconds) {
    WaitUntil([&] { return test() || !game_ || !game_->Running(); }, realSeconds);
    return test();
  }

  std::string name_, arguments_;
  std::filesystem::path dir_;
  VirtualDisplay display_;
  std::optional<BackgroundCommand> game_;
  std::string id_;
};

}  // namespace wf::test
