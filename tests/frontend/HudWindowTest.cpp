// The Gameplay level's guidance layer in a real X window (Xvfb): the real program plays a script
// (`wildfront --script`) that freezes the first wave, turns the player away from it and runs the
// rifle's clip down, and the screenshot is checked against the run's reads: an arrow is drawn at each
// shown marker, on the side of the screen where the attackers out of view stand, none on the other,
// and the clip number and the "RELOAD" warning are drawn in the warning's red.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>

#include "platform/core/JsonCodec.h"
#include "platform/core/Math.h"
#include "support/Screenshot.h"
#include "support/WindowPlay.h"
#include "support/WindowScriptOutput.h"
#include "support/Windows.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

const std::string kScript = WF_SOURCE_DIR "/tests/fixtures/frontend/gameplay_hud.json";
constexpr int kMarkers = 8;
constexpr std::array<int, 3> kArrow{255, 107, 31};  // the arrows' light half

Vec3 ToVec3(const Json& j) {
  return {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>()};
}

class HudWindow : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("wf_hud_shot_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    const std::string png = (dir_ / "hud.png").string();
    // --after counts game seconds: the picture is the state of the 2.9 s reads (nothing moves by then).
    const test::ProgramResult run =
        test::RunOnOwnDisplay("--script " + kScript + " --screenshot " + png + " --after 3");
    log_ = run.Log();
    output_ = test::ScriptOutput::Parse(log_);
    if (run.code == 0 && fs::exists(png)) shot_.Load(png);
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  void SetUp() override {
    if (shot_.rgba.empty()) WF_SKIP_WITHOUT_WINDOW("no GL window could be opened under Xvfb:\n" << log_);
    ASSERT_EQ(shot_.width, 960);
    ASSERT_EQ(shot_.height, 540);
  }

  static const Json& Read(const std::string& path) { return output_.Last(path); }

  // Pixels within `tolerance` of `colour` in the window rect [x0, x1) x [y0, y1) (top-left origin).
  static int Count(const std::array<int, 3>& colour, int x0, int x1, int y0, int y1, int tolerance) {
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, shot_.height); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, shot_.width); ++x) {
        const auto px = shot_.At(x, y);
        if (std::abs(px[0] - colour[0]) <= tolerance && std::abs(px[1] - colour[1]) <= tolerance &&
            std::abs(px[2] - colour[2]) <= tolerance)
          ++n;
      }
    return n;
  }

  static inline fs::path dir_;
  static inline test::Screenshot shot_;
  static inline std::string log_;
  static inline test::ScriptOutput output_;
};

TEST_F(HudWindow, ArrowsAreDrawnOnTheSideWhereTheAttackersOutOfViewStand) {
  ASSERT_EQ(Read("LevelManager.currentLevel"), 1) << log_;
  const Vec3 eye = ToVec3(Read("MainCamera:Camera.transform.position"));
  const Quat rotation = FromEuler(ToVec3(Read("MainCamera:Camera.transform.eulerAngles")));
  const float tanY = std::tan(glm::radians(Read("MainCamera:Camera.fieldOfView").get<float>()) * 0.5f);
  const float tanX = tanY * 960.0f / 540.0f;

  // Where the attackers stand, by the test's own projection: clearly out of view to the left or right.
  int left = 0, right = 0;
  for (const Json& at : Read("AnimalSpawnManager.attackersOfCurrentWave.transform.position")) {
    const Vec3 local = glm::inverse(rotation) * (ToVec3(at) - eye);
    if (local.z > 0 && std::abs(local.x) < local.z * tanX * 1.1f) continue;  // in or near the view
    (local.x < 0 ? left : right) += 1;
  }
  ASSERT_GT(left + right, 0) << "the script turns the player away from the wave\n" << log_;

  // Every shown marker is drawn where it says, at the edge of its attackers' side.
  int shownLeft = 0, shownRight = 0;
  for (int i = 1; i <= kMarkers; ++i) {
    const std::string marker = "Guide/Edge Markers/Marker " + std::to_string(i) + ":UiRect.";
    if (!Read(marker + "object.active").get<bool>()) continue;
    const Json& p = Read(marker + "anchoredPosition");
    const int x = 480 + static_cast<int>(p[0].get<float>()), y = 270 - static_cast<int>(p[1].get<float>());
    EXPECT_GT(Count(kArrow, x - 10, x + 10, y - 15, y + 15, 40), 40)
        << "no arrow drawn at " << x << ", " << y;
    (x < 480 ? shownLeft : shownRight) += 1;
  }
  EXPECT_EQ(shownLeft, left);
  EXPECT_EQ(shownRight, right);

  // Nothing of the arrows' colour along an edge with no attacker beyond it.
  if (left == 0) {
    EXPECT_LT(Count(kArrow, 0, 60, 40, 500, 40), 10) << "an arrow on the left";
  }
  if (right == 0) {
    EXPECT_LT(Count(kArrow, 900, 960, 40, 500, 40), 10) << "an arrow on the right";
  }
}

TEST_F(HudWindow, TheLowClipIsDrawnInTheWarningsRed) {
  ASSERT_EQ(Read("Guide/Ammo Status:Text.text"), "RELOAD") << log_;
  ASSERT_EQ(Read("Guide/Clip Number:Text.text"), "5");
  const Json& c = Read("WeaponHud.warningColor");
  const std::array<int, 3> red{static_cast<int>(c[0].get<float>() * 255),
                               static_cast<int>(c[1].get<float>() * 255),
                               static_cast<int>(c[2].get<float>() * 255)};
  // The warning under the crosshair (canvas centre, 52 px down, 260 x 24) and the clip number left of
  // the clip bar's caption; glyph edges blend with the ground, so only their cores are counted.
  EXPECT_GT(Count(red, 480 - 130, 480 + 130, 322 - 12, 322 + 12, 30), 30) << "the RELOAD warning";
  EXPECT_GT(Count(red, 960 - 322 - 80, 960 - 322, 540 - 58 - 12, 540 - 58 + 12, 30), 10) << "the clip number";
  // The reserve, not low, keeps its own colour.
  EXPECT_LT(Count(red, 960 - 322 - 80, 960 - 322, 540 - 30 - 10, 540 - 30 + 10, 30), 3)
      << "the reserve number";
}

}  // namespace
}  // namespace wf
