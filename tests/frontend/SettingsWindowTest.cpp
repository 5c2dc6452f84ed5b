// The settings panel in a real X window (Xvfb) of the real program on the Gameplay scene, worked with
// real X input from xdotool: Esc pauses, a click on the pause panel's SETTINGS opens the panel, two
// clicks on the field of view's + widen the view, Esc goes back to the pause panel (still paused) and a
// click on RESUME plays on with the wider view. Skips only when no GL window can be opened at all.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/core/JsonCodec.h"
#include "support/WindowPlay.h"
#include "support/Windows.h"

namespace wf {
namespace {

// A point of the 960 x 540 canvas (origin bottom-left) in the window's pixels (origin top-left): the
// window opens at the canvas's size.
std::string At(int x, int y) {
  return std::to_string(x) + " " + std::to_string(540 - y);
}

TEST(SettingsWindow, RealClicksOpenTheSettingsFromThePauseWidenTheViewAndGoBack) {
  // No waves and no allies; on the real clock the reads go on while the game is paused.
  Json steps = Json::array({{{"at", 0}, {"set", "LevelManager.enabled"}, {"value", false}},
                            {{"at", 0}, {"set", "all:NpcBrain.object.active"}, {"value", false}}});
  const double until = 600;
  for (int i = 2; i <= static_cast<int>(until * 4); ++i)
    steps.push_back({{"at", i * 0.25},
                     {"read",
                      {"Player:PlayerAvatar.paused", "Settings/Panel:SettingsPanel.object.active",
                       "MainCamera:Camera.fieldOfView", "prefs.FieldOfView"}}});
  // The settings are saved in a store of the test's own (SQLite keeps journal files beside it).
  const std::filesystem::path store =
      std::filesystem::temp_directory_path() / ("wf_settings_store_" + std::to_string(getpid()));
  std::filesystem::create_directories(store);
  const std::string prefs = (store / "prefs.sqlite").string();
  test::WindowPlay window("settings",
                          Json{{"scene", "Gameplay"}, {"clock", "real"}, {"until", until}, {"steps", steps}},
                          "--prefs " + prefs);
  std::string why;
  if (!window.Start(why)) {
    std::filesystem::remove_all(store);
    WF_SKIP_WITHOUT_WINDOW(why);
  }
  auto xdotool = [&](const std::string& args) { window.X(args); };

  auto read = [&](const std::string& path) { return window.Output().Last(path); };
  auto until_read = [&](const std::string& path, const Json& value) { return window.WaitRead(path, value); };
  ASSERT_TRUE(until_read("Player:PlayerAvatar.paused", false)) << window.Log();
  // A step's reads are written one line each: the view's may come a moment after the pause flag's.
  ASSERT_TRUE(test::WaitUntil([&] { return !read("MainCamera:Camera.fieldOfView").is_null(); }, 120));
  ASSERT_EQ(read("MainCamera:Camera.fieldOfView"), 65);
  const std::string id = window.id();

  xdotool("key Escape");
  ASSERT_TRUE(until_read("Player:PlayerAvatar.paused", true)) << "Esc pauses\n" << window.Log();
  // The pause panel's SETTINGS, top right of the 760 x 440 panel in the middle of the canvas.
  xdotool("mousemove --window " + id + " " + At(480 + 290, 270 + 184) + " click 1");
  ASSERT_TRUE(until_read("Settings/Panel:SettingsPanel.object.active", true)) << window.Log();
  // The field of view's +, on the third row of the settings box.
  // Each click waits until its step is stored: on a busy machine a fixed pause may not span a frame.
  for (int click = 1; click <= 2; ++click) {
    xdotool("mousemove --window " + id + " " + At(480 + 260, 250 + 100 - 2 * 56) + " click 1");
    ASSERT_TRUE(until_read("prefs.FieldOfView", 65 + 5 * click)) << "click " << click << "\n" << window.Log();
  }
  EXPECT_TRUE(until_read("prefs.FieldOfView", 75)) << "two steps of 5 degrees from 65";
  xdotool("key Escape");
  EXPECT_TRUE(until_read("Settings/Panel:SettingsPanel.object.active", false)) << window.Log();
  EXPECT_EQ(read("Player:PlayerAvatar.paused"), true) << "Esc in the settings leaves the game paused";
  // RESUME, bottom left of the pause panel.
  xdotool("mousemove --window " + id + " " + At(480 - 220, 270 - 172) + " click 1");
  EXPECT_TRUE(until_read("Player:PlayerAvatar.paused", false)) << window.Log();
  EXPECT_TRUE(until_read("MainCamera:Camera.fieldOfView", 75)) << "the level plays on with the wider view";
  std::filesystem::remove_all(store);
}

}  // namespace
}  // namespace wf
