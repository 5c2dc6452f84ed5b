// What a new player sees of the level's feedback in a real X window (Xvfb) of the real program on the
// bundled Gameplay scene, played with real X input (xdotool keys, mouse motion and clicks) and checked
// on pictures of the window taken as a player would see it (ImageMagick's import): the wave banner at
// the start and gone after, the arrows at the screen's edge for attackers out of view, the hit marker
// on a shot that hits, the ammunition numbers after a burst, the weapon lowered through a reload, and
// the damage marker on the side a bite came from; and a run at the map's edge that stops at the
// stockade there, which fills the view where the sky past the end of the ground was; and the edges of
// the clearing's dirt patches, which meet the grass with no dark seam.
// Positions and colours come from the scene file; the script's reads say where the camera and the
// creatures were. Skips only when no GL window can be opened at all (in CI that fails instead).
// WF_KEEP_SHOTS=DIR keeps each run's pictures and output there, to look at by eye.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/JsonCodec.h"
#include "platform/core/Math.h"
#include "support/SceneUi.h"
#include "support/Screenshot.h"
#include "support/WindowPlay.h"
#include "support/WindowScriptOutput.h"
#include "support/Windows.h"

namespace wf {
namespace {

namespace fs = std::filesystem;
using test::ScriptOutput;
using test::WindowPlay;

const std::string kScene = WF_SOURCE_DIR "/assets/scenes/Gameplay.json";

Vec3 ToVec3(const Json& j) {
  return {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>()};
}

// The camera the reads describe: a world point in the camera's own axes (+X right, +Y up, +Z ahead).
Vec3 InView(const ScriptOutput& reads, const Vec3& world) {
  const Vec3 eye = ToVec3(reads.Last("MainCamera:Camera.transform.position"));
  const Quat rotation = FromEuler(ToVec3(reads.Last("MainCamera:Camera.transform.eulerAngles")));
  return glm::inverse(rotation) * (world - eye);
}

// A window rect (top-left origin, pixels) of a canvas rect (bottom-left origin): the window opens at
// the canvas's 960 x 540.
struct Box {
  int x0, y0, x1, y1;
};
Box ToWindow(const Rect& r) {
  return {static_cast<int>(std::floor(r.x)), static_cast<int>(std::floor(540 - r.y - r.height)),
          static_cast<int>(std::ceil(r.x + r.width)), static_cast<int>(std::ceil(540 - r.y))};
}

bool Near(const std::array<int, 3>& px, const Color& c, int tolerance) {
  return std::abs(px[0] - static_cast<int>(c.r * 255)) <= tolerance &&
         std::abs(px[1] - static_cast<int>(c.g * 255)) <= tolerance &&
         std::abs(px[2] - static_cast<int>(c.b * 255)) <= tolerance;
}

// Pixels of `box` (clipped to the picture) within `tolerance` of colour `c`.
int CountNear(const test::Screenshot& shot, Box box, const Color& c, int tolerance) {
  int n = 0;
  for (int y = std::max(0, box.y0); y < std::min(shot.height, box.y1); ++y)
    for (int x = std::max(0, box.x0); x < std::min(shot.width, box.x1); ++x)
      if (Near(shot.At(x, y), c, tolerance)) ++n;
  return n;
}

// Pixels of `box` that differ between two pictures by more than `tolerance` in some channel.
int CountChanged(const test::Screenshot& a, const test::Screenshot& b, Box box, int tolerance = 24) {
  int n = 0;
  for (int y = box.y0; y < box.y1; ++y)
    for (int x = box.x0; x < box.x1; ++x) {
      const auto p = a.At(x, y), q = b.At(x, y);
      if (std::abs(p[0] - q[0]) > tolerance || std::abs(p[1] - q[1]) > tolerance ||
          std::abs(p[2] - q[2]) > tolerance)
        ++n;
    }
  return n;
}

bool IsSky(const std::array<int, 3>& px) {
  const auto [r, g, b] = px;
  return b > 150 && b > r + 30 && b >= g;
}

// The highest row of `box` holding a pixel that is not sky, or box.y1 when there is none.
int TopOfNonSky(const test::Screenshot& shot, Box box) {
  for (int y = box.y0; y < box.y1; ++y)
    for (int x = box.x0; x < box.x1; ++x)
      if (!IsSky(shot.At(x, y))) return y;
  return box.y1;
}

// The steps that keep the level's allies out of the way, then reads of `paths` ten times a second.
// `later` adds reads from a time on, of objects the script spawns then.
Json Script(Json steps, const std::vector<std::string>& paths, double until,
            const std::vector<std::pair<double, std::vector<std::string>>>& later = {}) {
  steps.push_back({{"at", 0}, {"set", "all:NpcBrain.object.active"}, {"value", false}});
  for (int i = 5; i <= static_cast<int>(until * 10); ++i) {
    std::vector<std::string> now = paths;
    for (const auto& [from, more] : later)
      if (i * 0.1 >= from) now.insert(now.end(), more.begin(), more.end());
    steps.push_back({{"at", i * 0.1}, {"read", now}});
  }
  // The first-run hints stay away: they lie over the lower half of the view.
  return Json{{"scene", "Gameplay"}, {"until", until}, {"prefs", {{"HintsShown", 7}}}, {"steps", steps}};
}

const std::vector<std::string> kCamera = {"MainCamera:Camera.transform.position",
                                          "MainCamera:Camera.transform.eulerAngles"};

std::vector<std::string> With(std::vector<std::string> paths, const std::vector<std::string>& more) {
  paths.insert(paths.end(), more.begin(), more.end());
  return paths;
}

TEST(FeedbackWindow, TheWaveBannerShowsAtTheStartAndArrowsPointAtAttackersBehind) {
  const test::SceneUi scene(kScene);
  WindowPlay play("wave", Script(Json::array(),
                                 With(kCamera, {"Feedback/Wave Banner:Text.text",
                                                "Feedback/Wave Banner:UiRect.object.active",
                                                "AnimalSpawnManager.attackersOfCurrentWave."
                                                "transform.position",
                                                "count:AnimalAI"}),
                                 120));
  std::string why;
  if (!play.Start(why)) WF_SKIP_WITHOUT_WINDOW(why);

  // The banner: white letters in its rect while it shows, none once it went.
  const Box banner = ToWindow(scene.RectOf("Feedback/Wave Banner"));
  const Color letters = scene.ColorOf("Feedback/Wave Banner", "Text");
  ASSERT_TRUE(play.WaitRead("Feedback/Wave Banner:UiRect.object.active", true)) << play.Log();
  const test::Screenshot shown = play.Shot("banner_shown");
  ASSERT_EQ(shown.width, 960);
  EXPECT_EQ(play.Output().Last("Feedback/Wave Banner:Text.text"), "WAVE 1");
  ASSERT_TRUE(play.WaitRead("Feedback/Wave Banner:UiRect.object.active", false)) << play.Log();
  ASSERT_TRUE(play.WaitGame(0.3));
  const test::Screenshot gone = play.Shot("banner_gone");
  const int area = (banner.x1 - banner.x0) * (banner.y1 - banner.y0);
  const int lettersShown = CountNear(shown, banner, letters, 30);
  const int lettersGone = CountNear(gone, banner, letters, 30);
  EXPECT_GT(lettersShown, area / 40) << "the banner's letters in x " << banner.x0 << ".." << banner.x1
                                     << ", y " << banner.y0 << ".." << banner.y1;
  EXPECT_LT(lettersGone, lettersShown / 10);

  // Turn right by 120 degrees (0.15 degrees a pixel): the first wave, which comes from ahead, is now
  // behind on the left, so its arrows are drawn at the left edge and none at the right.
  play.X("mousemove_relative -- 800 0");
  ASSERT_TRUE(play.WaitGame(1.0));
  const test::Screenshot turned = play.Shot("edge_markers");
  const ScriptOutput reads = play.Output();
  const Json& attackers = reads.Last("AnimalSpawnManager.attackersOfCurrentWave.transform.position");
  ASSERT_TRUE(attackers.is_array() && !attackers.empty()) << play.Log();
  int left = 0, right = 0;
  for (const Json& at : attackers) {
    if (at.is_null()) continue;
    const Vec3 local = InView(reads, ToVec3(at));
    (local.x < 0 ? left : right) += 1;
  }
  ASSERT_GT(left, 0) << "the turn puts the first wave on the left";
  ASSERT_EQ(right, 0) << "the turn puts the first wave on the left";
  const Color arrow = scene.ColorOf("Guide/Edge Markers/Marker 1/Arrow 1");
  const int leftEdge = CountNear(turned, {0, 0, 80, 540}, arrow, 40);
  const int rightEdge = CountNear(turned, {880, 0, 960, 540}, arrow, 40);
  EXPECT_GT(leftEdge, 60) << "an arrow at the left edge";
  EXPECT_LT(rightEdge, 10) << "none at the right";
}

// Game seconds into the run at which the biting wolf comes, after the shots and the reload.
constexpr double kWolfAt = 25;

TEST(FeedbackWindow, AHitMarksTheCrosshairTheNumbersCountTheReloadLowersTheGunAndABiteShowsItsSide) {
  const test::SceneUi scene(kScene);
  // No waves; a bear that stands still 8 units ahead and cannot die of a burst.
  const Json steps = Json::array({
      {{"at", 0}, {"set", "LevelManager.enabled"}, {"value", false}},
      {{"at", 0.5},
       {"spawn", "templates/creatures/bear.json"},
       {"relativeTo", "Player"},
       {"position", {0, 0, 8}},
       {"rotation", {0, 180, 0}},
       {"name", "Target Bear"}},
      {{"at", 0.5}, {"set", "Target Bear:AnimalAI.enabled"}, {"value", false}},
      {{"at", 0.5}, {"set", "Target Bear:NavAgent.enabled"}, {"value", false}},
      {{"at", 0.5}, {"set", "Target Bear:AIHealthManager.health"}, {"value", 100000}},
      {{"at", kWolfAt},
       {"spawn", "templates/creatures/wolf.json"},
       {"relativeTo", "Player"},
       {"position", {-5, 0, 0}},
       {"rotation", {0, 90, 0}},
       {"name", "Left Wolf"}},
  });
  WindowPlay play(
      "hits", Script(steps,
                     With(kCamera,
                          {"Guide/Clip Number:Text.text", "Guide/Reserve Number:Text.text",
                           "Target Bear:AIHealthManager.health", "Player:AimSights.reloadInProgress",
                           "Feedback/Hit Marker:UiRect.object.active",
                           "Feedback/Damage Marker:UiRect.object.active", "Player:PlayerAvatar.lastHitTime"}),
                     120, {{kWolfAt + 0.1, {"Left Wolf:AnimalAI.transform.position"}}}));
  std::string why;
  if (!play.Start(why)) WF_SKIP_WITHOUT_WINDOW(why);

  // Aim a little down, onto the bear's body.
  play.X("mousemove_relative -- 0 40");
  ASSERT_TRUE(play.WaitGame(1.0));
  const test::Screenshot aimed = play.Shot("aimed");
  const ScriptOutput before = play.Output();
  ASSERT_EQ(aimed.width, 960);

  // Fire: the picture is taken with the trigger held, so the marker is up for each hit.
  play.X("mousedown 1");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const test::Screenshot firing = play.Shot("firing");
  play.X("mouseup 1");
  ASSERT_TRUE(play.WaitGame(1.0));
  const test::Screenshot fired = play.Shot("fired");
  const ScriptOutput after = play.Output();
  ASSERT_LT(after.Last("Target Bear:AIHealthManager.health").get<float>(),
            before.Last("Target Bear:AIHealthManager.health").get<float>())
      << "the burst hits the bear\n"
      << play.Log();

  // The hit marker's four bars, where the scene puts them round the crosshair, in their colour; the
  // crosshair's own arms lie along the axes, so only each bar's outer half is looked at.
  const Color marker = scene.ColorOf("Feedback/Hit Marker/Top");
  int barsLit = 0, barsLitBefore = 0, barPixels = 0;
  for (const char* bar : {"Top", "Bottom", "Left", "Right"}) {
    Box box = ToWindow(scene.RectOf(std::string("Feedback/Hit Marker/") + bar));
    const bool across = box.x1 - box.x0 > box.y1 - box.y0;
    Box outer = box;
    (across ? outer.x0 : outer.y0) = across ? box.x1 - (box.x1 - box.x0) / 3 : box.y1 - (box.y1 - box.y0) / 3;
    barPixels += (outer.x1 - outer.x0) * (outer.y1 - outer.y0);
    barsLit += CountNear(firing, outer, marker, 40);
    barsLitBefore += CountNear(aimed, outer, marker, 40);
  }
  EXPECT_GT(barsLit, barPixels / 2) << "the hit marker drawn while the shots hit";
  EXPECT_LT(barsLitBefore, barPixels / 10) << "and not before";

  // The clip's number changed where the scene draws it, and the picture beside it did not.
  const std::string clipBefore = before.Last("Guide/Clip Number:Text.text").get<std::string>();
  const std::string clipAfter = after.Last("Guide/Clip Number:Text.text").get<std::string>();
  EXPECT_NE(clipBefore, clipAfter);
  const Box digits = ToWindow(scene.RectOf("Guide/Clip Number"));
  EXPECT_GT(CountChanged(aimed, fired, digits), 15) << "clip " << clipBefore << " then " << clipAfter;
  const Box beside{digits.x0 - 100, digits.y0 - 40, digits.x1 - 100, digits.y1 - 40};
  EXPECT_LT(CountChanged(aimed, fired, beside), 5) << "the world behind stayed still";

  // Look up into the sky, so that the held weapon is the only thing in the lower right of the view
  // (above the HUD's clip number and bars; the weapon's name is drawn further right), then reload: the
  // weapon goes down and comes back.
  play.X("mousemove_relative -- 0 -340");
  ASSERT_TRUE(play.WaitGame(1.0));
  const Box gunBand{615, 200, 760, ToWindow(scene.RectOf("Guide/Clip Number")).y0 - 4};
  const test::Screenshot ready = play.Shot("reload_before");
  play.X("key r");
  ASSERT_TRUE(play.WaitRead("Player:AimSights.reloadInProgress", true)) << play.Log();
  ASSERT_TRUE(play.WaitGame(0.7));
  const test::Screenshot lowered = play.Shot("reload_lowered");
  ASSERT_TRUE(play.WaitRead("Player:AimSights.reloadInProgress", false)) << play.Log();
  ASSERT_TRUE(play.WaitGame(0.8));
  const test::Screenshot back = play.Shot("reload_after");
  const int topReady = TopOfNonSky(ready, gunBand), topLowered = TopOfNonSky(lowered, gunBand),
            topBack = TopOfNonSky(back, gunBand);
  EXPECT_LT(topReady, gunBand.y1) << "the weapon in the lower right";
  EXPECT_GT(topLowered, topReady + 30) << "lowered through the reload";
  EXPECT_NEAR(topBack, topReady, 4) << "and back after it";

  // A wolf put on the player's left comes for a bite: the damage marker is drawn on the left of the
  // screen's centre, not on the right.
  ASSERT_LT(play.Output().LastTime(), kWolfAt) << "the steps above took longer than the script allows";
  ASSERT_TRUE(play.WaitRead("Feedback/Damage Marker:UiRect.object.active", true)) << play.Log();
  const test::Screenshot bitten = play.Shot("bitten");
  const ScriptOutput bite = play.Output();
  ASSERT_LT(InView(bite, ToVec3(bite.Last("Left Wolf:AnimalAI.transform.position"))).x, 0)
      << "the wolf bit from the left";
  const Color wedge = scene.ColorOf("Feedback/Damage Marker");
  // The halves of the screen's middle, clear of the crosshair and the hit and kill markers.
  const Box leftOfCentre{200, 150, 440, 390}, rightOfCentre{520, 150, 760, 390};
  EXPECT_GT(CountNear(bitten, leftOfCentre, wedge, 40), 200) << "the wedge on the left";
  EXPECT_LT(CountNear(bitten, rightOfCentre, wedge, 40), 10) << "none on the right";
  EXPECT_LT(CountNear(back, leftOfCentre, wedge, 40), 10) << "and none before the bite";
}

TEST(FeedbackWindow, WalkingTowardTheMapsEdgeStopsThePlayerAtTheStockadeWhereTheSkyWas) {
  // Where the level's north side stops a player: the inner face of the collider of "Boundary North",
  // as the scene file has it.
  std::ifstream in(kScene);
  const Json level = Json::parse(in, nullptr, false);
  ASSERT_FALSE(level.is_discarded());
  std::optional<float> face;
  for (const Json& group : level["objects"])
    if (group.value("name", "") == "Boundary")
      for (const Json& side : group["children"])
        if (side.value("name", "") == "Boundary North")
          for (const Json& component : side["components"])
            if (component.value("type", "") == "BoxCollider")
              face = side.value("position", Json::array({0, 0, 0}))[2].get<float>() +
                     component.value("center", Json::array({0, 0, 0}))[2].get<float>() -
                     component["size"][2].get<float>() / 2;
  ASSERT_TRUE(face.has_value()) << "no collider on the scene's Boundary/Boundary North";

  // No waves; the player put down 8 units short of it, in a lane clear of trees, facing it.
  const Json steps = Json::array({
      {{"at", 0}, {"set", "LevelManager.enabled"}, {"value", false}},
      {{"at", 0.2}, {"set", "Player:PlayerAvatar.transform.position"}, {"value", {-15, 14, *face - 8}}},
  });
  WindowPlay play("edge", Script(steps, With(kCamera, {"Player:PlayerAvatar.transform.position"}), 120));
  std::string why;
  if (!play.Start(why)) WF_SKIP_WITHOUT_WINDOW(why);
  ASSERT_TRUE(play.WaitGame(1.0));
  const Vec3 start = ToVec3(play.Output().Last("Player:PlayerAvatar.transform.position"));
  ASSERT_NEAR(start.z, *face - 8, 0.5) << play.Log();

  // Run at it with W held for long enough to cross it twice over.
  play.X("keydown w");
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  ASSERT_TRUE(play.WaitGame(1.5));
  const Vec3 atEdge = ToVec3(play.Output().Last("Player:PlayerAvatar.transform.position"));
  ASSERT_TRUE(play.WaitGame(1.0));
  const Vec3 held = ToVec3(play.Output().Last("Player:PlayerAvatar.transform.position"));
  const test::Screenshot edge = play.Shot("map_edge");
  play.X("keyup w");

  EXPECT_GT(atEdge.z, *face - 1.5f) << "the player ran up to the edge\n" << play.Log();
  EXPECT_LT(held.z, *face) << "and stays in front of it";
  EXPECT_NEAR(held.z, atEdge.z, 0.05f) << "held there while W is still down";
  EXPECT_NEAR(held.y, atEdge.y, 0.05f) << "standing there, not falling";

  // Looking out over the edge, the upper middle of the view (clear of the HUD) shows the stockade and
  // the bank behind it, wood and earth, where the sky past the end of the ground used to be.
  ASSERT_EQ(edge.width, 960);
  const Box outward{200, 60, 760, 250};
  int sky = 0, brown = 0;
  for (int y = outward.y0; y < outward.y1; ++y)
    for (int x = outward.x0; x < outward.x1; ++x) {
      const auto px = edge.At(x, y);
      if (IsSky(px)) ++sky;
      if (px[0] > px[2] + 15 && px[1] > px[2]) ++brown;
    }
  const int area = (outward.x1 - outward.x0) * (outward.y1 - outward.y0);
  EXPECT_LT(sky, area / 50) << "sky past the edge";
  EXPECT_GT(brown, area / 2) << "the stockade and the bank fill the view";
}

TEST(FeedbackWindow, TheDirtPatchesMeetTheGrassWithoutADarkDashedSeam) {
  // The clearing's dirt patches, as the scene file lays them out: centre, turn and the two radii.
  std::ifstream in(kScene);
  const Json level = Json::parse(in, nullptr, false);
  ASSERT_FALSE(level.is_discarded());
  struct Patch {
    std::string name;
    Vec3 centre;
    float yaw, radiusX, radiusZ;
  };
  std::vector<Patch> patches;
  for (const Json& group : level["objects"])
    if (group.value("name", "") == "Clearing")
      for (const Json& child : group["children"])
        for (const Json& component : child.value("components", Json::array()))
          if (component.value("type", "") == "MeshRenderer" && component.value("material", "") == "dirt")
            patches.push_back({child["name"].get<std::string>(), ToVec3(child["position"]),
                               child.value("rotation", Json::array({0, 0, 0}))[1].get<float>(),
                               component["size"][0].get<float>() / 2, component["size"][2].get<float>() / 2});
  ASSERT_GE(patches.size(), 2u) << "no dirt patches in the scene's Clearing";

  // No waves, no allies; the player beside the clearing, looking across two patches' near edges.
  const Json steps = Json::array({
      {{"at", 0}, {"set", "LevelManager.enabled"}, {"value", false}},
      {{"at", 0.2}, {"set", "Player:PlayerAvatar.transform.position"}, {"value", {11, 0.5, -8}}},
      {{"at", 0.2}, {"set", "Player:PlayerAvatar.transform.eulerAngles"}, {"value", {0, -20, 0}}},
  });
  WindowPlay play("dirt", Script(steps, With(kCamera, {"MainCamera:Camera.fieldOfView"}), 60));
  std::string why;
  if (!play.Start(why)) WF_SKIP_WITHOUT_WINDOW(why);
  ASSERT_TRUE(play.WaitGame(1.5));
  const test::Screenshot shot = play.Shot("dirt_edges");
  const ScriptOutput reads = play.Output();
  ASSERT_EQ(shot.width, 960);
  const float tanHalf = std::tan(glm::radians(reads.Last("MainCamera:Camera.fieldOfView").get<float>()) / 2);

  // Along every patch's rim, where it shows on the ground in front (clear of the held weapon), the
  // pixels a few rows either side are dirt or grass: nothing there is much darker than both (the seam
  // was a broken line of pixels a third darker).
  int checked = 0, dark = 0;
  for (const Patch& patch : patches) {
    const Quat turn = FromEuler({0, patch.yaw, 0});
    for (int degree = 0; degree < 360; ++degree) {
      const float a = glm::radians(static_cast<float>(degree));
      const Vec3 rim = patch.centre * Vec3(1, 0, 1) +
                       turn * Vec3(patch.radiusX * std::cos(a), 0, patch.radiusZ * std::sin(a));
      // Only the near side of the rim, where an edge facing the eye shows: the far side passes behind
      // the campfire's stones and the weapons lying by the camp.
      const Vec3 outward = turn * Vec3(std::cos(a) / patch.radiusX, 0, std::sin(a) / patch.radiusZ);
      if (glm::dot(outward, ToVec3(reads.Last("MainCamera:Camera.transform.position")) - rim) <= 0) continue;
      const Vec3 v = InView(reads, rim);
      if (v.z < 1) continue;
      const int x = static_cast<int>(480 + 270 * v.x / (v.z * tanHalf));
      const int y = static_cast<int>(270 - 270 * v.y / (v.z * tanHalf));
      if (x < 4 || x >= 956 || y < 280 || y >= 536 || (x > 540 && y > 360)) continue;
      ++checked;
      for (int dy = -3; dy <= 3; ++dy) {
        const auto [r, g, b] = shot.At(x, y + dy);
        if (0.3 * r + 0.59 * g + 0.11 * b < 95) ++dark;
      }
    }
  }
  EXPECT_GT(checked, 100) << "the patches' rims are in view";
  EXPECT_LT(dark, checked / 50) << "dark pixels along the dirt's edges, of " << checked << " rim points";
}

}  // namespace
}  // namespace wf
