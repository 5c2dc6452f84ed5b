// The program's standard output through a pipe, as a launcher or a log watcher sees it: each line must
// arrive while the program still runs, not when it exits and the buffer is finally written. The window
// is made by SDL's offscreen driver (EGL, no X).
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/Windows.h"

extern char** environ;

namespace wf {
namespace {

struct Child {
  pid_t pid = -1;
  int out = -1;  // read end of the child's standard output
};

// Starts `wildfront` playing `scene` in an offscreen window with a store of its own, so the player's
// coins are never touched. It plays until it is stopped.
Child StartOffscreenPlay(const std::string& scene, const std::string& prefs) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    if (entry.starts_with("DISPLAY=") || entry.starts_with("WAYLAND_DISPLAY=") ||
        entry.starts_with("SDL_VIDEODRIVER="))
      continue;
    env.push_back(entry);
  }
  env.emplace_back("SDL_VIDEODRIVER=offscreen");
  std::vector<char*> envp;
  for (std::string& entry : env)
    envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = WF_BINARY_DIR "/src/main/wildfront";
  std::string sceneFlag = "--scene", prefsFlag = "--prefs", sceneName = scene, prefsPath = prefs;
  std::vector<char*> argv = {program.data(),   sceneFlag.data(), sceneName.data(),
                             prefsFlag.data(), prefsPath.data(), nullptr};

  int fds[2];
  if (pipe(fds) != 0) return {};
  Child child;
  child.pid = fork();
  if (child.pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);  // so a window that cannot open says why in the test's message
    close(fds[0]);
    close(fds[1]);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(fds[1]);
  child.out = fds[0];
  return child;
}

// The first line of the child's output, or what came before it ended or fell silent for `seconds`.
std::string ReadFirstLine(int fd, int seconds) {
  std::string text;
  while (text.find('\n') == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, seconds * 1000) <= 0) break;
    char buffer[256];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text.substr(0, text.find('\n'));
}

TEST(ProgramOutput, TheStartUpLineReachesAPipeWhileTheGamePlays) {
  const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "wildfront-program-output";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  Child child = StartOffscreenPlay("Gameplay", (folder / "prefs.sqlite").string());
  ASSERT_GT(child.pid, 0);
  // The wait only keeps a broken build from hanging the suite; the line comes within the start-up.
  const std::string line = ReadFirstLine(child.out, 60);
  int status = 0;
  const pid_t ended = waitpid(child.pid, &status, WNOHANG);
  if (ended == 0) {
    kill(child.pid, SIGTERM);
    waitpid(child.pid, &status, 0);
  }
  close(child.out);
  // Without a GL window the program says so and the bot plays instead.
  if (!line.empty() && line.find("playing scene") == std::string::npos)
    WF_SKIP_WITHOUT_WINDOW("no offscreen GL window:\n" << line);
  EXPECT_EQ(ended, 0) << "the program ended before its line was read";
  EXPECT_EQ(line, "wildfront: playing scene 'Gameplay'")
      << "nothing reached the pipe within a minute of play";
}

}  // namespace
}  // namespace wf
