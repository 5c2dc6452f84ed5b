// The settings panel in a real X window (Xvfb) of the real program on the Gameplay scene, worked with
// real X input from xdotool: Esc pauses, a click on the pause panel's SETTINGS opens the panel, two
// clicks on the field of view's + widen the view, Esc goes back to the pause panel (still paused) and a
// click on RESUME plays on with the wider view. Skips only when no GL window can be opened at all.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "platform/core/JsonCodec.h"
#include "support/Windows.h"
#include "support/XSession.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

const std::string kBinary = WF_BINARY_DIR "/src/main/wildfront";
const std::string kEnv = "env -u SDL_VIDEODRIVER ASAN_OPTIONS=detect_leaks=0 ";

// The last value the script read under `path`, or null before the first.
Json LastRead(const std::string& text, const std::string& path) {
  Json last;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("{\"t\":", 0) != 0) continue;
    const Json j = Json::parse(line, nullptr, false);
    if (!j.is_discarded() && j.contains("path") && j["path"] == path && j.contains("value"))
      last = j["value"];
  }
  return last;
}

// A point of the 960 x 540 canvas (origin bottom-left) in the window's pixels (origin top-left): the
// window opens at the canvas's size.
std::string At(int x, int y) {
  return std::to_string(x) + " " + std::to_string(540 - y);
}

TEST(SettingsWindow, RealClicksOpenTheSettingsFromThePauseWidenTheViewAndGoBack) {
  const fs::path dir = fs::temp_directory_path() / ("wf_settings_window_" + std::to_string(getpid()));
  fs::create_directories(dir);
  // No waves and no allies; on the real clock the reads go on while the game is paused.
  Json steps = Json::array({{{"at", 0}, {"set", "LevelManager.enabled"}, {"value", false}},
                            {{"at", 0}, {"set", "all:NpcBrain.object.active"}, {"value", false}}});
  const double until = 600;
  for (int i = 2; i <= static_cast<int>(until * 4); ++i)
    steps.push_back({{"at", i * 0.25},
                     {"read",
                      {"Player:PlayerAvatar.paused", "Settings/Panel:SettingsPanel.object.active",
                       "MainCamera:Camera.fieldOfView", "prefs.FieldOfView"}}});
  const fs::path script = dir / "settings.json";
  std::ofstream(script)
      << Json{{"scene", "Gameplay"}, {"clock", "real"}, {"until", until}, {"steps", steps}}.dump();

  const test::VirtualDisplay xvfb(dir, 1280, 720);
  ASSERT_TRUE(xvfb.ok()) << "xvfb-run did not start";
  const std::string env = xvfb.env();
  const fs::path outFile = dir / "out.txt";
  test::BackgroundCommand game("exec " + env + kEnv + kBinary + " --prefs " +
                               (dir / "prefs.sqlite").string() + " --script " + script.string() + " > " +
                               outFile.string() + " 2>&1");
  int code = -1;
  const std::string window =
      test::RunShell("timeout 120 " + env + "xdotool search --sync --name '^Wildfront$'", &code);
  if (code != 0) {
    game.Stop();
    WF_SKIP_WITHOUT_WINDOW("no window appeared under Xvfb:\n" << window << test::ReadFileText(outFile));
  }
  const std::string id = window.substr(0, window.find('\n'));
  auto xdotool = [&](const std::string& args) { test::RunShell(env + "xdotool " + args); };
  auto read = [&](const std::string& path) { return LastRead(test::ReadFileText(outFile), path); };
  auto until_read = [&](const std::string& path, const Json& value) {
    return test::WaitUntil([&] { return read(path) == value; }, 120);
  };
  ASSERT_TRUE(until_read("Player:PlayerAvatar.paused", false)) << test::ReadFileText(outFile);
  // A step's reads are written one line each: the view's may come a moment after the pause flag's.
  ASSERT_TRUE(test::WaitUntil([&] { return !read("MainCamera:Camera.fieldOfView").is_null(); }, 120));
  ASSERT_EQ(read("MainCamera:Camera.fieldOfView"), 65);
  xdotool("windowfocus --sync " + id);
  xdotool("mousemove --window " + id + " 480 270");

  xdotool("key Escape");
  ASSERT_TRUE(until_read("Player:PlayerAvatar.paused", true)) << "Esc pauses\n"
                                                              << test::ReadFileText(outFile);
  // The pause panel's SETTINGS, top right of the 760 x 440 panel in the middle of the canvas.
  xdotool("mousemove --window " + id + " " + At(480 + 290, 270 + 184) + " click 1");
  ASSERT_TRUE(until_read("Settings/Panel:SettingsPanel.object.active", true)) << test::ReadFileText(outFile);
  // The field of view's +, on the third row of the settings box.
  // Each click waits until its step is stored: on a busy machine a fixed pause may not span a frame.
  for (int click = 1; click <= 2; ++click) {
    xdotool("mousemove --window " + id + " " + At(480 + 260, 250 + 100 - 2 * 56) + " click 1");
    ASSERT_TRUE(until_read("prefs.FieldOfView", 65 + 5 * click)) << "click " << click << "\n"
                                                                 << test::ReadFileText(outFile);
  }
  EXPECT_TRUE(until_read("prefs.FieldOfView", 75)) << "two steps of 5 degrees from 65";
  xdotool("key Escape");
  EXPECT_TRUE(until_read("Settings/Panel:SettingsPanel.object.active", false)) << test::ReadFileText(outFile);
  EXPECT_EQ(read("Player:PlayerAvatar.paused"), true) << "Esc in the settings leaves the game paused";
  // RESUME, bottom left of the pause panel.
  xdotool("mousemove --window " + id + " " + At(480 - 220, 270 - 172) + " click 1");
  EXPECT_TRUE(until_read("Player:PlayerAvatar.paused", false)) << test::ReadFileText(outFile);
  EXPECT_TRUE(until_read("MainCamera:Camera.fieldOfView", 75)) << "the level plays on with the wider view";
  game.Stop();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace wf
