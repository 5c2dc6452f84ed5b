// The 960 x 540 canvas on a screen of another size: the real program, full screen on a 1280 x 720
// virtual X screen, shows the bundled start-up scene with its no-network notice; the screenshot's
// pixels are checked against the widget rects the same scene holds, mapped through the canvas scale.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/core/Diagnostics.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiSystem.h"
#include "support/Screenshot.h"
#include "support/Windows.h"

namespace wf {
namespace {

std::array<int, 3> Rgb255(const Color& c) {
  return {static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
          static_cast<int>(std::lround(c.b * 255))};
}

void ExpectColourNear(const std::array<int, 3>& got, const std::array<int, 3>& want,
                      const std::string& what) {
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(got[i], want[i], 6) << what << " channel " << i;
}

TEST(CanvasScaling, AFullScreenWindowShowsTheWholeCanvasScaledWithItsLayoutKept) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("wf_canvas_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string png = (dir / "startup.png").string();
  const std::string command =
      "xvfb-run -a -s \"-screen 0 1280x720x24\" env -u SDL_VIDEODRIVER "
      "WF_REACHABILITY=NotReachable ASAN_OPTIONS=detect_leaks=0 " WF_BINARY_DIR
      "/src/main/wildfront --prefs " +
      (dir / "prefs.db").string() + " --scene StartUp --fullscreen --screenshot " + png + " --after 0.5 > " +
      (dir / "out.txt").string() + " 2>&1";
  std::filesystem::remove(png);
  const int status = std::system(command.c_str());
  test::Screenshot shot;
  if (status != 0 || !shot.Load(png)) {
    std::filesystem::remove_all(dir);
    WF_SKIP_WITHOUT_WINDOW("no full-screen window under Xvfb (exit " << status << ")");
  }
  std::filesystem::remove_all(dir);
  ASSERT_EQ(shot.width, 1280);
  ASSERT_EQ(shot.height, 720);

  // What the scene holds, laid out on the canvas.
  World world;
  Diagnostics diagnostics;
  ASSERT_TRUE(world.scenes().LoadBuildList("build.json", diagnostics)) << diagnostics.ToString();
  ASSERT_TRUE(world.scenes().LoadNow("StartUp", diagnostics)) << diagnostics.ToString();
  Transform& canvas = world.Find("Canvas")->transform();
  canvas.Find("No Network Notice")->object().SetActive(true);
  UiSystem& ui = world.GetSystem<UiSystem>();
  const Vec2 window(1280, 720);
  auto pixelAt = [&](Vec2 canvasPoint) {
    const Vec2 p = UiSystem::CanvasToWindow(canvasPoint, window);
    return shot.At(static_cast<int>(p.x), static_cast<int>(p.y));
  };
  SceneObject& backdrop = canvas.Find("Backdrop")->object();
  SceneObject& notice = canvas.Find("No Network Notice")->object();
  SceneObject& quit = canvas.Find("No Network Notice/Quit Button")->object();
  const std::array<int, 3> backdropColour = Rgb255(backdrop.GetComponent<Image>()->color);

  // The canvas fills the 16:9 screen: the backdrop reaches every corner (the window is not drawn at
  // 960 x 540 in one corner of it).
  for (const Vec2 corner : {Vec2{3, 3}, Vec2{957, 3}, Vec2{3, 537}, Vec2{957, 537}})
    ExpectColourNear(pixelAt(corner), backdropColour, "a corner of the canvas");

  // The quit button sits in its notice where the layout puts it, at 4/3 of its canvas size.
  const Rect button = ui.WorldRect(quit);
  ExpectColourNear(pixelAt(button.center()), Rgb255(quit.GetComponent<Image>()->color), "the quit button");
  const Rect panel = ui.WorldRect(notice);
  const Color panelColour = notice.GetComponent<Image>()->color;
  // The panel is translucent over the backdrop.
  const Color backdropLinear = backdrop.GetComponent<Image>()->color;
  const Color over{panelColour.r * panelColour.a + backdropLinear.r * (1 - panelColour.a),
                   panelColour.g * panelColour.a + backdropLinear.g * (1 - panelColour.a),
                   panelColour.b * panelColour.a + backdropLinear.b * (1 - panelColour.a), 1};
  ExpectColourNear(pixelAt({button.x - 8, button.center().y}), Rgb255(over), "the notice beside the button");
  ExpectColourNear(pixelAt({panel.x - 8, panel.center().y}), backdropColour,
                   "the backdrop beside the notice");
}

}  // namespace
}  // namespace wf
