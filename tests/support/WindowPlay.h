// The real program on a virtual X display of its own, playing a scenario (`wildfront --script`) or
// started as a player starts it, and what a player does there: real X input through xdotool, pictures
// of the window as X has it, and the script's reads as the program prints them. For the window tests
// that play the Gameplay level, the menus and the ads. WF_KEEP_SHOTS=DIR keeps each run's pictures and
// output there, to look at by eye. RunOnOwnDisplay is the one-shot form, for a run that ends by itself
// (a script with --screenshot).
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
#include <utility>

#include <gtest/gtest.h>

#include "platform/core/JsonCodec.h"
#include "support/RunProgram.h"
#include "support/Screenshot.h"
#include "support/WindowScriptOutput.h"
#include "support/XSession.h"

namespace wf::test {

// The program with `arguments` on a 1280 x 720 display of its own (xvfb-run), until it exits. Leak
// checking is off, as for WindowPlay.
inline ProgramResult RunOnOwnDisplay(const std::string& arguments) {
  return RunProgram(
      arguments,
      "xvfb-run -a -s \"-screen 0 1280x720x24\" env -u SDL_VIDEODRIVER ASAN_OPTIONS=detect_leaks=0 ");
}

// How a WindowPlay starts the program.
struct WindowLaunch {
  explicit WindowLaunch(std::string _arguments = "", std::string _environment = "")
      : arguments(std::move(_arguments)), environment(std::move(_environment)) {}
  std::string arguments;           // on its command line, before the script (a store of the test's own)
  std::string environment;         // "NAME=VALUE ..." for the program alone
  int width = 1280, height = 720;  // the display's, in pixels
};

class WindowPlay {
 public:
  // `name` tells this run's folder and kept files apart; the program plays `scenario` (--script).
  WindowPlay(const std::string& name, const Json& scenario, const std::string& arguments = "")
      : WindowPlay(name, WindowLaunch(arguments), &scenario) {}
  // The program as a player starts it, without a script.
  WindowPlay(const std::string& name, const WindowLaunch& launch) : WindowPlay(name, launch, nullptr) {}
  ~WindowPlay() {
    game_.reset();
    if (const char* keep = std::getenv("WF_KEEP_SHOTS"); keep && std::filesystem::exists(dir_ / "out.txt"))
      std::filesystem::copy_file(dir_ / "out.txt", std::filesystem::path(keep) / (name_ + ".txt"),
                                 std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove_all(dir_);
  }
  WindowPlay(const WindowPlay&) = delete;
  WindowPlay& operator=(const WindowPlay&) = delete;

  // Starts the program and waits for its window and, with a script, its first second of game time;
  // false (with the reason in `why`) when no window appeared. A program that ended before showing one
  // has also failed the test, so the caller's skip cannot hide it.
  bool Start(std::string& why) {
    if (!display_.ok()) {
      why = "xvfb-run did not start";
      return false;
    }
    // exec: the program itself is the process waited for. Mesa's software driver leaves a few
    // allocations in code it unloads at exit, which a sanitizer build would report as the program's
    // leaks: leak checking is off for these runs.
    game_.emplace("exec " + display_.env() + "env -u SDL_VIDEODRIVER ASAN_OPTIONS=detect_leaks=0 " +
                  launch_.environment + " " WF_BINARY_DIR "/src/main/wildfront " + launch_.arguments +
                  (scripted_ ? " --script " + (dir_ / "script.json").string() : "") + " > " +
                  (dir_ / "out.txt").string() + " 2>&1");
    // One xdotool waits for the window for the whole start (--sync); the program ending stops the
    // wait as well, so a refused script or a crash is reported at once.
    const std::filesystem::path found = dir_ / "window.txt";
    int searched = -1;
    {
      BackgroundCommand search("exec " + display_.env() + "xdotool search --sync --name '^Wildfront$' > " +
                               found.string() + " 2>&1");
      WaitUntil([&] { return !search.Running() || !game_->Running(); }, 120);
      searched = search.code();
    }
    const std::string window = ReadFileText(found);
    if (searched != 0) {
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
    if (!scripted_) return true;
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

  void X(const std::string& args) { OnDisplay("xdotool " + args); }
  // What `command` wrote, run on this run's display (ImageMagick's import, say).
  std::string OnDisplay(const std::string& command) { return RunShell(display_.env() + command); }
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
    OnDisplay("import -window " + id_ + " png:" + png);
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
  WindowPlay(const std::string& name, const WindowLaunch& launch, const Json* scenario)
      : name_(name),
        launch_(launch),
        scripted_(scenario != nullptr),
        dir_(std::filesystem::temp_directory_path() / ("wf_play_" + name + "_" + std::to_string(getpid()))),
        display_(Made(dir_), launch.width, launch.height) {
    if (scenario) std::ofstream(dir_ / "script.json") << scenario->dump();
  }
  static const std::filesystem::path& Made(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    return dir;
  }
  // Waits for `test`, giving up early once the program has ended (a refused step, a crash).
  bool Until(const std::function<bool()>& test, double realSeconds) {
    WaitUntil([&] { return test() || !game_ || !game_->Running(); }, realSeconds);
    return test();
  }

  std::string name_;
  WindowLaunch launch_;
  bool scripted_;
  std::filesystem::path dir_;
  VirtualDisplay display_;
  std::optional<BackgroundCommand> game_;
  std::string id_;
};

}  // namespace wf::test
