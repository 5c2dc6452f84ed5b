// The real program on the Gameplay scene in a real X window (Xvfb), driven by a script
// (`wildfront --script`): a screenshot checked against what the script's reads say the scene holds,
// and a run played by hand with real X input from xdotool. Both start xvfb-run themselves, so they
// need no display; they skip only when no GL window can be opened at all (in CI that fails instead).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/JsonCodec.h"
#include "platform/core/Math.h"
#include "platform/ui/UiRect.h"
#include "support/Screenshot.h"
#include "support/WindowPlay.h"
#include "support/WindowScriptOutput.h"
#include "support/Windows.h"

namespace wf {
namespace {

namespace fs = std::filesystem;
using test::ScriptOutput;

const std::string kFixtures = WF_SOURCE_DIR "/tests/fixtures/frontend";

Vec3 ToVec3(const Json& j) {
  return {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>()};
}
Vec2 ToVec2(const Json& j) {
  return {j.at(0).get<float>(), j.at(1).get<float>()};
}

// Hue in degrees (0..360) and saturation (0..1) of an RGB colour.
std::pair<double, double> HueSaturation(double r, double g, double b) {
  const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
  if (hi <= 0 || hi == lo) return {0, 0};
  double h = 0;
  if (hi == r)
    h = 60 * std::fmod((g - b) / (hi - lo) + 6, 6);
  else if (hi == g)
    h = 60 * ((b - r) / (hi - lo) + 2);
  else
    h = 60 * ((r - g) / (hi - lo) + 4);
  return {h, (hi - lo) / hi};
}

// --- The screenshot -----------------------------------------------------------------------------------

class GameplayScreenshotTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("wf_gameplay_shot_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    const std::string png = (dir_ / "gameplay.png").string();
    // With a script, --after counts game seconds: the picture is the state of the 2.9 s reads (the
    // bear and the player stand still), however slowly a sanitizer build draws its frames.
    const test::ProgramResult run = test::RunOnOwnDisplay(
        "--script " + kFixtures + "/gameplay_bear.json --screenshot " + png + " --after 3");
    log_ = run.Log();
    output_ = ScriptOutput::Parse(log_);
    if (run.code != 0 || !fs::exists(png)) return;
    if (!shot_.Load(png)) return;
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  void SetUp() override {
    if (shot_.rgba.empty()) WF_SKIP_WITHOUT_WINDOW("no GL window could be opened under Xvfb:\n" << log_);
    ASSERT_EQ(shot_.width, 960);
    ASSERT_EQ(shot_.height, 540);
  }

  // Window pixel (top-left origin) of a world point, from the camera the run read.
  static bool Project(const Vec3& world, float& x, float& y) {
    const Vec3 eye = ToVec3(output_.Last("MainCamera:Camera.transform.position"));
    const Quat rotation = FromEuler(ToVec3(output_.Last("MainCamera:Camera.transform.eulerAngles")));
    const float fov = output_.Last("MainCamera:Camera.fieldOfView").get<float>();
    const Vec3 local = glm::inverse(rotation) * (world - eye);
    if (local.z <= 0.1f) return false;
    const float tanHalf = std::tan(glm::radians(fov) * 0.5f);
    const float aspect = static_cast<float>(shot_.width) / static_cast<float>(shot_.height);
    x = (0.5f + 0.5f * local.x / (local.z * tanHalf * aspect)) * static_cast<float>(shot_.width);
    y = (0.5f - 0.5f * local.y / (local.z * tanHalf)) * static_cast<float>(shot_.height);
    return true;
  }

  static inline fs::path dir_;
  static inline test::Screenshot shot_;
  static inline std::string log_;
  static inline ScriptOutput output_;
};

TEST_F(GameplayScreenshotTest, SkyAndGroundLieWhereTheCameraPitchPutsTheHorizon) {
  const Vec3 eye = ToVec3(output_.Last("MainCamera:Camera.transform.position"));
  const Quat rotation = FromEuler(ToVec3(output_.Last("MainCamera:Camera.transform.eulerAngles")));
  // Directions 25 degrees above and 20 below the horizontal, straight ahead and to both sides: far
  // points along them land where the camera's pose puts them.
  const Vec3 ahead = rotation * Vec3(0, 0, 1);
  const Vec3 flat = glm::normalize(Vec3(ahead.x, 0, ahead.z));
  const Vec3 side = glm::cross(Vec3(0, 1, 0), flat);
  int checked = 0;
  for (float sideways : {-0.5f, 0.0f, 0.5f}) {
    for (float elevation : {25.0f, -20.0f}) {
      const float e = glm::radians(elevation);
      const Vec3 direction = glm::normalize(flat * std::cos(e) + side * sideways + Vec3(0, std::sin(e), 0));
      // Sky: far away; ground: where the ray meets the ground plane at the camera's feet.
      const Vec3 point = elevation > 0 ? eye + direction * 500.0f : eye + direction * (eye.y / -direction.y);
      float x = 0, y = 0;
      ASSERT_TRUE(Project(point, x, y));
      if (x < 0 || x >= shot_.width || y < 0 || y >= shot_.height) continue;
      const auto [r, g, b] = shot_.At(static_cast<int>(x), static_cast<int>(y));
      ++checked;
      if (elevation > 0)
        EXPECT_TRUE(b > 150 && b > r + 30 && b >= g)
            << "sky expected at (" << x << ", " << y << "), got " << r << ", " << g << ", " << b;
      else
        EXPECT_TRUE(b < g && b < r + 10 && !(b > r + 30))
            << "ground expected at (" << x << ", " << y << "), got " << r << ", " << g << ", " << b;
    }
  }
  EXPECT_GE(checked, 4);
}

TEST_F(GameplayScreenshotTest, TheHealthBarFillsItsWidgetRectInItsColour) {
  // The bar's rect on the canvas, laid out from the fields the run read (the window is the 960 x 540
  // canvas, so canvas pixels are window pixels with +Y flipped).
  auto layout = [](const Rect& parent, const std::string& object) {
    const std::string p = "HUD/" + object + ":UiRect.";
    return UiRect::Layout(parent, ToVec2(output_.Last(p + "anchorMin")),
                          ToVec2(output_.Last(p + "anchorMax")), ToVec2(output_.Last(p + "pivot")),
                          ToVec2(output_.Last(p + "anchoredPosition")),
                          ToVec2(output_.Last(p + "sizeDelta")));
  };
  const Rect canvas{0, 0, 960, 540};
  const Rect bar = layout(canvas, "Player Health");
  Rect fill = layout(bar, "Player Health/Fill");
  fill.width *= output_.Last("HUD/Player Health/Fill:Image.fillAmount").get<float>();
  ASSERT_GT(fill.width, 20);
  ASSERT_GT(fill.height, 6);
  const Json& colour = output_.Last("HUD/Player Health/Fill:Image.color");
  const int want[3] = {static_cast<int>(colour[0].get<float>() * 255),
                       static_cast<int>(colour[1].get<float>() * 255),
                       static_cast<int>(colour[2].get<float>() * 255)};
  auto countMatching = [&](int x0, int x1, int y0, int y1) {
    int matching = 0, total = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x, ++total) {
        const auto px = shot_.At(x, y);
        if (std::abs(px[0] - want[0]) <= 24 && std::abs(px[1] - want[1]) <= 24 &&
            std::abs(px[2] - want[2]) <= 24)
          ++matching;
      }
    return std::pair{matching, total};
  };
  const int left = static_cast<int>(fill.x), right = static_cast<int>(fill.x + fill.width);
  const int top = 540 - static_cast<int>(fill.y + fill.height), bottom = 540 - static_cast<int>(fill.y);
  // Inside, the bar's colour but for the label's glyphs; a few pixels below the bar's own rect, none.
  const auto [inside, insideTotal] = countMatching(left + 1, right - 1, top + 1, bottom - 1);
  EXPECT_GT(inside, insideTotal * 7 / 10)
      << "fill rect x " << left << ".." << right << ", y " << top << ".." << bottom;
  const int belowBar = 540 - static_cast<int>(bar.y) + 4;
  const auto [below, belowTotal] = countMatching(left, right, belowBar, belowBar + 6);
  EXPECT_LT(below, belowTotal / 20) << "the bar's colour below its rect, from row " << belowBar;
}

TEST_F(GameplayScreenshotTest, TheBearInFrontCoversPixelsOfItsTemplatesColour) {
  float x = 0, y = 0;
  ASSERT_TRUE(Project(ToVec3(output_.Last("Target Bear/Torso:MeshRenderer.transform.position")), x, y));
  ASSERT_TRUE(x > 40 && x < 920 && y > 40 && y < 500) << x << ", " << y;
  const Json& colour = output_.Last("Target Bear/Torso:MeshRenderer.color");
  const auto [hue, saturation] =
      HueSaturation(colour[0].get<double>(), colour[1].get<double>(), colour[2].get<double>());
  // Lit and shaded, the fur keeps its hue: most pixels of a 21 x 21 patch at the projected centre of
  // the torso are of that hue and about as saturated (the grass around is green, the sky blue).
  int matching = 0, total = 0;
  for (int dy = -10; dy <= 10; ++dy)
    for (int dx = -10; dx <= 10; ++dx, ++total) {
      const auto [r, g, b] = shot_.At(static_cast<int>(x) + dx, static_cast<int>(y) + dy);
      const auto [h, s] = HueSaturation(r, g, b);
      if (std::abs(h - hue) < 12 && s > saturation * 0.6 && s < std::min(1.0, saturation * 1.5)) ++matching;
    }
  EXPECT_GT(matching, total * 8 / 10) << "template hue " << hue << ", saturation " << saturation
                                      << ", at window pixel (" << x << ", " << y << ")";
}

// --- Played by hand -------------------------------------------------------------------------------------

// The script of a run played by hand: no waves and no allies, `steps`, then reads of `paths` four times
// a second for ten minutes (the test stops the program long before).
Json HandScript(Json steps, const std::vector<std::string>& paths) {
  // One object each (a braced list alone would insert its items as elements).
  steps.insert(steps.begin(), Json{{"at", 0}, {"set", "all:NpcBrain.object.active"}, {"value", false}});
  steps.insert(steps.begin(), Json{{"at", 0}, {"set", "LevelManager.enabled"}, {"value", false}});
  const double until = 600;
  for (int i = 3; i <= static_cast<int>(until * 4); ++i)
    steps.push_back({{"at", i * 0.25}, {"read", paths}});
  return Json{{"scene", "Gameplay"}, {"until", until}, {"steps", steps}};
}

// What a player does in turn: each step's X input (xdotool's arguments), each followed by the game
// time it is given, and the name the reads are kept under once the step is done. Game time passes at
// the frame rate the machine manages; real time runs ahead of it on a busy machine.
struct HandStep {
  const char* name;
  std::vector<std::pair<const char*, double>> input;
};
using ReadsAfter = std::map<std::string, ScriptOutput>;
void PlaySteps(test::WindowPlay& window, const std::vector<HandStep>& steps, ReadsAfter& after) {
  for (const HandStep& step : steps) {
    for (const auto& [input, seconds] : step.input) {
      window.X(input);
      ASSERT_TRUE(window.WaitGame(seconds)) << step.name << ": " << input << "\n" << window.Log();
    }
    after[step.name] = window.Output();
  }
}

// How far the view turned between two reads, about each axis in degrees (-180..180).
Vec3 Turned(const ScriptOutput& from, const ScriptOutput& to) {
  const Vec3 a = ToVec3(from.Last("MainCamera:Camera.transform.eulerAngles"));
  const Vec3 b = ToVec3(to.Last("MainCamera:Camera.transform.eulerAngles"));
  return {std::remainder(b.x - a.x, 360.0f), std::remainder(b.y - a.y, 360.0f),
          std::remainder(b.z - a.z, 360.0f)};
}

TEST(GameplayPlayedByHand, KeysAndTheMouseMoveLookAndShootAnAnimal) {
  // A bear standing still 8 units ahead; the player's position and view, the HUD's clip slider and the
  // bear's health.
  const Json steps = Json::array({
      {{"at", 0.5},
       {"spawn", "templates/creatures/bear.json"},
       {"relativeTo", "Player"},
       {"position", {0, 0, 8}},
       {"rotation", {0, 180, 0}},
       {"name", "Target Bear"}},
      {{"at", 0.5}, {"set", "Target Bear:AnimalAI.enabled"}, {"value", false}},
      {{"at", 0.5}, {"set", "Target Bear:NavAgent.enabled"}, {"value", false}},
  });
  test::WindowPlay window(
      "gameplay_play",
      HandScript(steps, {"Player:PlayerAvatar.transform.position", "MainCamera:Camera.transform.eulerAngles",
                         "HUD/Clip Slider:Slider.value", "Target Bear:AIHealthManager.health"}));
  std::string why;
  if (!window.Start(why)) WF_SKIP_WITHOUT_WINDOW(why);
  ReadsAfter after{{"before", window.Output()}};
  ASSERT_NO_FATAL_FAILURE(PlaySteps(window,
                                    {
                                        // Walk forward: hold W for a second of game time.
                                        {"walked", {{"keydown w", 1}, {"keyup w", 1}}},
                                        // Look right (0.15 degrees per pixel: 15 degrees)...
                                        {"turned", {{"mousemove_relative -- 100 0", 1}}},
                                        // ...then back, and a little down, onto the bear's body.
                                        {"aimed", {{"mousemove_relative -- -100 40", 1}}},
                                        // Fire a short burst.
                                        {"fired", {{"mousedown 1", 0.25}, {"mouseup 1", 1}}},
                                        // Reload: the rifle takes 1.8 s of game time.
                                        {"reloaded", {{"key r", 3.5}}},
                                    },
                                    after));
  window.Stop();
  const ScriptOutput end = window.Output();
  const std::string log = window.Log();
  const ScriptOutput &before = after.at("before"), &walked = after.at("walked"), &fired = after.at("fired");

  const Vec3 start = ToVec3(before.Last("Player:PlayerAvatar.transform.position"));
  const Vec3 moved = ToVec3(walked.Last("Player:PlayerAvatar.transform.position"));
  EXPECT_GT(moved.z - start.z, 0.2f) << "W walks the player forward (+Z)\n" << log;
  EXPECT_NEAR(Turned(before, after.at("turned")).y, 15.0f, 1.0f) << "the mouse turns the view right";
  const Vec3 aimed = Turned(before, after.at("aimed"));
  EXPECT_NEAR(aimed.y, 0.0f, 1.0f) << "and back";
  EXPECT_NEAR(aimed.x, 6.0f, 1.0f) << "and down";
  const float clipBefore = before.Last("HUD/Clip Slider:Slider.value").get<float>();
  const float clipFired = fired.Last("HUD/Clip Slider:Slider.value").get<float>();
  const float clipReloaded = after.at("reloaded").Last("HUD/Clip Slider:Slider.value").get<float>();
  EXPECT_LT(clipFired, clipBefore) << "firing spends the HUD's clip\n" << log;
  EXPECT_GT(clipReloaded, clipFired) << "R fills it again";
  EXPECT_LT(fired.Last("Target Bear:AIHealthManager.health").get<float>(),
            before.Last("Target Bear:AIHealthManager.health").get<float>())
      << "the shots hit the bear\n"
      << log;
  // Closing the window before the script's end is the run's failure line, then its summary.
  ASSERT_TRUE(end.summary.has_value()) << log;
  EXPECT_EQ((*end.summary)["exit"], 1);
  EXPECT_NE(log.find("the window closed at"), std::string::npos);
}

// The pick-up button shows while an item is in reach; the mouse must go on looking around, not turn
// into a cursor for a button that is only a prompt.
TEST(GameplayPlayedByHand, TheMouseStillLooksWhileThePickUpButtonShows) {
  // An ammunition box just ahead at eye height, under the use ray.
  const Json steps = Json::array({
      {{"at", 0.5},
       {"spawn", "templates/kit/ammo_box.json"},
       {"relativeTo", "Player"},
       {"position", {0, 1.4, 1.2}}},
  });
  test::WindowPlay window("gameplay_pickup", HandScript(steps, {"MainCamera:Camera.transform.eulerAngles",
                                                                "HUD/Pickup Button:Image.object.active"}));
  std::string why;
  if (!window.Start(why)) WF_SKIP_WITHOUT_WINDOW(why);
  ASSERT_TRUE(window.WaitRead("HUD/Pickup Button:Image.object.active", true, 240))
      << "the box in reach shows the button\n"
      << window.Log();
  ASSERT_TRUE(window.WaitGame(1));
  ReadsAfter after{{"before", window.Output()}};
  ASSERT_NO_FATAL_FAILURE(PlaySteps(window, {{"turned", {{"mousemove_relative -- 100 0", 1}}}}, after));
  window.Stop();
  EXPECT_NEAR(Turned(after.at("before"), after.at("turned")).y, 15.0f, 1.0f)
      << "100 pixels of mouse turn the view\n"
      << window.Log();
}

}  // namespace
}  // namespace wf
