// The first-run hints in a real X window (Xvfb) of the real program on the bundled Gameplay scene,
// played with real X input (xdotool keys, mouse motion and a click) over a preference store file of
// the test's own: on a fresh store the move-and-look line is drawn and goes once the player has walked
// and turned, the fire line follows and goes with a shot, and "F to pick up" shows once an ammunition
// box is in reach; a second launch on the same store draws none of them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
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

const std::string kScene = WF_SOURCE_DIR "/assets/scenes/Gameplay.json";
const std::string kShown = "Guide/Hint:UiRect.object.active";
const std::string kWhich = "Guide:FirstRunHints.shownHint";
const std::string kText = "Guide/Hint/Text:Text.text";
const std::string kStore = "prefs.HintsShown";
const std::string kHints = "Guide:FirstRunHints.";  // the component's settings, read from the run
constexpr int kMove = 1, kFire = 2, kPickUp = 4;    // the hints' bits in the store
// Game seconds into the first run at which an ammunition box is put just ahead of the player, once
// the moves and the shot are done.
constexpr double kBoxAt = 18;

// No waves and no allies: nothing but the player's own doing ends a hint. Reads ten times a second.
Json Script(Json steps, double until) {
  steps.push_back({{"at", 0}, {"set", "LevelManager.enabled"}, {"value", false}});
  steps.push_back({{"at", 0}, {"set", "all:NpcBrain.object.active"}, {"value", false}});
  steps.push_back(
      {{"at", 0.2},
       {"read", {kHints + "maxShowTime", kHints + "moveText", kHints + "fireText", kHints + "pickUpText"}}});
  for (int i = 5; i <= static_cast<int>(until * 10); ++i)
    steps.push_back({{"at", i * 0.1}, {"read", {kShown, kWhich, kText, kStore}}});
  return Json{{"scene", "Gameplay"}, {"until", until}, {"steps", steps}};
}

// Game time of the first read from `after` on at which `path` reads `value`; -1 if none did.
double FirstTime(const test::ScriptOutput& out, const std::string& path, const Json& value,
                 double after = 0) {
  auto it = out.reads.find(path);
  if (it == out.reads.end()) return -1;
  for (const auto& sample : it->second)
    if (sample.t >= after && sample.value == value) return sample.t;
  return -1;
}

// The hint's rect on the window (top-left origin): the window opens at the canvas's 960 x 540.
struct Box {
  int x0, y0, x1, y1;
};
Box HintBox(const test::SceneUi& scene) {
  const Rect r = scene.RectOf("Guide/Hint");
  return {static_cast<int>(std::floor(r.x)), static_cast<int>(std::floor(540 - r.y - r.height)),
          static_cast<int>(std::ceil(r.x + r.width)), static_cast<int>(std::ceil(540 - r.y))};
}

// Pixels of the hint's letters (their colour, within a tolerance) in its rect.
int Letters(const test::Screenshot& shot, const Box& box, const Color& c) {
  int n = 0;
  for (int y = std::max(0, box.y0); y < std::min(shot.height, box.y1); ++y)
    for (int x = std::max(0, box.x0); x < std::min(shot.width, box.x1); ++x) {
      const auto px = shot.At(x, y);
      if (std::abs(px[0] - static_cast<int>(c.r * 255)) <= 30 &&
          std::abs(px[1] - static_cast<int>(c.g * 255)) <= 30 &&
          std::abs(px[2] - static_cast<int>(c.b * 255)) <= 30)
        ++n;
    }
  return n;
}

class HintsWindow : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("wf_hints_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string StoreArgument() const { return "--prefs " + (dir_ / "prefs.sqlite").string(); }

  fs::path dir_;
};

TEST_F(HintsWindow, EachHintShowsOnceOnAFreshStoreAndGoesWhenThePlayerDoesWhatItSays) {
  const test::SceneUi scene(kScene);
  const Box box = HintBox(scene);
  const Color letters = scene.ColorOf("Guide/Hint/Text", "Text");
  const int area = (box.x1 - box.x0) * (box.y1 - box.y0);
  {
    const Json steps = Json::array({{{"at", kBoxAt},
                                     {"spawn", "templates/kit/ammo_box.json"},
                                     {"relativeTo", "Player"},
                                     {"position", {0, 0, 1.6}},
                                     {"name", "Hint Box"}}});
    test::WindowPlay play("hints_first", Script(steps, 40), StoreArgument());
    std::string why;
    if (!play.Start(why)) WF_SKIP_WITHOUT_WINDOW(why);

    // Move and look: drawn in its rect, then gone once the player has walked and turned.
    ASSERT_TRUE(play.WaitRead(kWhich, kMove)) << play.Log();
    const test::ScriptOutput settings = play.Output();
    const double maxShow = settings.Last(kHints + "maxShowTime").get<double>();
    ASSERT_TRUE(play.WaitGame(0.3));
    const test::Screenshot moveShown = play.Shot("move_shown");
    EXPECT_EQ(play.Output().Last(kText), settings.Last(kHints + "moveText")) << play.Log();
    EXPECT_GT(Letters(moveShown, box, letters), area / 40) << "the move hint's letters in its rect";
    const double moveFrom = FirstTime(play.Output(), kWhich, kMove);
    play.X("keydown w");
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    play.X("keyup w");
    play.X("mousemove_relative -- 300 0");  // 45 degrees to the right
    ASSERT_TRUE(play.WaitRead(kWhich, kFire)) << play.Log();
    const test::ScriptOutput moved = play.Output();
    const double moveGone = FirstTime(moved, kWhich, kFire, moveFrom);
    EXPECT_LT(moveGone - moveFrom, maxShow - 1) << "the moves ended it, not its time on screen";
    EXPECT_EQ(moved.Last(kStore).get<int>() & kMove, kMove) << "stored as shown";

    // Fire: drawn, then gone with a real click.
    ASSERT_TRUE(play.WaitGame(0.3));
    const test::Screenshot fireShown = play.Shot("fire_shown");
    EXPECT_EQ(play.Output().Last(kText), settings.Last(kHints + "fireText"));
    EXPECT_GT(Letters(fireShown, box, letters), area / 40) << "the fire hint's letters in its rect";
    // Held for a few frames, as a player presses: a click inside one frame could fall between them.
    play.X("mousedown 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    play.X("mouseup 1");
    ASSERT_TRUE(play.WaitRead(kWhich, 0)) << play.Log();
    const test::ScriptOutput fired = play.Output();
    EXPECT_LT(FirstTime(fired, kWhich, 0, moveGone) - moveGone, maxShow - 1) << "the shot ended it";
    EXPECT_EQ(fired.Last(kStore).get<int>() & kFire, kFire);
    ASSERT_TRUE(play.WaitGame(0.3));
    const test::Screenshot none = play.Shot("none");
    EXPECT_LT(Letters(none, box, letters), area / 400) << "no hint while nothing is in reach";

    // A box in reach: the player looks down at it, 1.6 units ahead, and "F to pick up" shows.
    ASSERT_LT(play.Output().LastTime(), kBoxAt) << "the steps above took longer than the script allows";
    ASSERT_TRUE(play.WaitUntilGameTime(kBoxAt + 0.3)) << play.Log();
    play.X("mousemove_relative -- 0 300");  // 45 degrees down
    ASSERT_TRUE(play.WaitRead(kWhich, kPickUp)) << play.Log();
    ASSERT_TRUE(play.WaitGame(0.3));
    const test::Screenshot pickUpShown = play.Shot("pick_up_shown");
    EXPECT_EQ(play.Output().Last(kText), settings.Last(kHints + "pickUpText"));
    EXPECT_GT(Letters(pickUpShown, box, letters), area / 60) << "the pick-up hint's letters in its rect";
    // Taken with F, the box is gone and so is the hint, stored as shown.
    play.X("key f");
    ASSERT_TRUE(play.WaitRead(kWhich, 0)) << play.Log();
    ASSERT_TRUE(play.WaitGame(0.3));
    EXPECT_EQ(play.Output().Last(kStore), kMove | kFire | kPickUp);
  }

  // The same store again: the bits were kept, and no hint shows through walking, turning and firing.
  test::WindowPlay again("hints_again", Script(Json::array(), 12), StoreArgument());
  std::string why;
  ASSERT_TRUE(again.Start(why)) << why;
  ASSERT_TRUE(again.WaitGame(2.0));
  again.X("keydown w");
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  again.X("keyup w");
  again.X("mousemove_relative -- 300 0");
  again.X("mousedown 1");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  again.X("mouseup 1");
  ASSERT_TRUE(again.WaitGame(1.0));
  const test::Screenshot later = again.Shot("again");
  const test::ScriptOutput out = again.Output();
  EXPECT_EQ(out.Last(kStore), kMove | kFire | kPickUp) << again.Log();
  EXPECT_EQ(FirstTime(out, kShown, true), -1) << "a hint showed on the second launch";
  EXPECT_LT(Letters(later, box, letters), area / 400);
}

}  // namespace
}  // namespace wf
