// A virtual X display of a window test's own (xvfb-run), a program run in the background on it, and
// what a player does there: xdotool moves the pointer and clicks, ImageMagick's import takes the
// window's picture. Everything runs as shell commands, as a person at the display would run them.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "support/RunProgram.h"

namespace wf::test {

// What `command` wrote; its exit code in `exitCode`.
inline std::string RunShell(const std::string& command, int* exitCode = nullptr) {
  ProgramResult run = RunCommand(command);
  if (exitCode) *exitCode = run.code;
  return std::move(run.out);
}

inline std::string ReadFileText(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Polls `test` every 50 ms for up to `seconds` of real time.
inline bool WaitUntil(const std::function<bool()>& test, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (test()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return test();
}

// A shell command in its own process group, ended (group and all) when this goes.
class BackgroundCommand {
 public:
  explicit BackgroundCommand(const std::string& command) {
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~BackgroundCommand() { Stop(); }
  BackgroundCommand(const BackgroundCommand&) = delete;
  BackgroundCommand& operator=(const BackgroundCommand&) = delete;

  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return false;
    }
    return true;
  }
  // The exit code once Running() has seen it end by itself; -1 until then, and when Stop() ended it.
  int code() const { return code_; }
  // SIGTERM (SDL turns it into a quit), then SIGKILL after `seconds`.
  void Stop(double seconds = 20) {
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    WaitUntil([&] { return !Running(); }, seconds);
    if (pid_ > 0) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    code_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int code_ = -1;
};

// An Xvfb screen of `width` x `height` for as long as this lives. `env()` prefixes a command so it
// runs on that display.
class VirtualDisplay {
 public:
  VirtualDisplay(const std::filesystem::path& dir, int width, int height)
      : file_(dir / "display"),
        server_("xvfb-run -a -s \"-screen 0 " + std::to_string(width) + "x" + std::to_string(height) +
                "x24\" sh -c 'echo \"$DISPLAY $XAUTHORITY\" > " + file_.string() + "; exec sleep 900'") {
    WaitUntil(
        [&] {
          std::istringstream in(ReadFileText(file_));
          return static_cast<bool>(in >> display_ >> xauthority_);
        },
        60);
  }
  bool ok() const { return !display_.empty(); }
  std::string env() const { return "env DISPLAY=" + display_ + " XAUTHORITY=" + xauthority_ + " "; }

 private:
  std::filesystem::path file_;
  BackgroundCommand server_;
  std::string display_, xauthority_;
};

}  // namespace wf::test
