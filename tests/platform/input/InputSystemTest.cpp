// Input edges and scripted values over real frames, read the way game code reads them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"

namespace wf {
namespace {

// What a component saw of one key in each Update.
struct Seen {
  // One Update's reading: held is the level, while down and up are edges that should last a single
  // frame.
  bool held, down, up;
  friend bool operator==(const Seen&, const Seen&) = default;
};

class KeyWatcher : public Component {
 public:
  // Update reads this on every frame, so a test watching another key sets it before its first
  // Step.
  Key key = Key::Escape;
  std::vector<Seen> frames;
  void Update() override {
    // Each Step appends one entry, so the index in frames is the frame number counted from the
    // test's first Step.
    frames.push_back({Input::GetKey(key), Input::GetKeyDown(key), Input::GetKeyUp(key)});
  }
};

TEST(InputSystem, KeyIsDownOnItsFirstFrameOnlyAndUpOnTheFrameItIsReleased) {
  World world;
  KeyWatcher& watcher = world.CreateObject("Watcher").AddComponent<KeyWatcher>();
  InputSystem& input = world.GetSystem<InputSystem>();
  // Per frame: what the front end reports before the frame, then what the frame must see.
  struct Step {
    // With -1 SetKey is not called at all, so those rows check that the key's state carries over
    // by itself.
    int action;  // 1 press, 0 release, -1 nothing
    // The press in row two gives down once, rows three and four stay held without a new report,
    // and the release in row five gives up alone. The last two rows press and release on
    // neighbouring frames, so neither edge may linger.
    Seen expected;
  } steps[] = {
      {-1, {false, false, false}}, {1, {true, true, false}},  {-1, {true, false, false}},
      {-1, {true, false, false}},  {0, {false, false, true}}, {-1, {false, false, false}},
      {1, {true, true, false}},    {0, {false, false, true}},
  };
  std::vector<Seen> expected;
  for (const Step& s : steps) {
    if (s.action >= 0) input.SetKey(Key::Escape, s.action == 1);
    world.Step(0.05f);
    expected.push_back(s.expected);
  }
  EXPECT_EQ(watcher.frames, expected);
}

TEST(InputSystem, APressAndReleaseBetweenTwoFramesIsStillSeen) {
  World world;
  KeyWatcher& watcher = world.CreateObject("Watcher").AddComponent<KeyWatcher>();
  watcher.key = Key::Space;
  InputSystem& input = world.GetSystem<InputSystem>();
  input.SetKey(Key::Space, true);
  // The key ends released before any frame runs, so the first Step must show held false with both
  // down and up true. The second Step, with nothing new reported, must clear both edges.
  input.SetKey(Key::Space, false);
  world.Step(0.05f);
  world.Step(0.05f);
  // A key written straight into the pending state has edges too.
  input.pending().Set(Key::Space, true);
  world.Step(0.05f);
  EXPECT_EQ(watcher.frames,
            (std::vector<Seen>{{false, true, true}, {false, false, false}, {true, true, false}}));
}

TEST(InputSystem, MouseMotionIsPerFrameWhileButtonsAndPointerCarryOver) {
  World world;
  InputSystem& input = world.GetSystem<InputSystem>();
  // Deltas reported before the same frame add up: (3, 1) plus (2, -4) reads as (5, -3).
  input.AddMouseDelta({3, 1});
  input.AddMouseDelta({2, -4});
  input.AddMouseScroll({0, 1});
  input.SetKey(Key::Mouse1, true);
  input.SetPointer({480, 270}, true);
  world.Step(0.05f);
  // These reads come after Step has returned, so the frame's values must stay readable until the
  // next Step.
  EXPECT_EQ(Input::mouseDelta(), Vec2(5, -3));
  EXPECT_EQ(Input::mouseScroll(), Vec2(0, 1));
  EXPECT_TRUE(Input::GetMouseButton(1));
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  EXPECT_FALSE(Input::GetMouseButton(0));
  // An index whose button was never pressed reads as not held.
  EXPECT_FALSE(Input::GetMouseButton(7));
  EXPECT_TRUE(input.pointerPressed());
  EXPECT_EQ(Input::mousePosition(), Vec2(480, 270));

  Touch finger;
  finger.fingerId = 3;
  finger.position = {100, 50};
  // A touch already in its Ended phase is still reported for one frame, so game code can see the
  // lift.
  finger.phase = TouchPhase::Ended;
  input.pending().touches.push_back(finger);
  world.Step(0.05f);
  EXPECT_EQ(Input::mouseDelta(), Vec2(0, 0));
  EXPECT_EQ(Input::mouseScroll(), Vec2(0, 0));
  EXPECT_TRUE(Input::GetMouseButton(1));
  EXPECT_FALSE(Input::GetMouseButtonDown(1));
  EXPECT_TRUE(Input::pointerDown());
  EXPECT_FALSE(input.pointerPressed());
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 3);

  input.SetPointer({480, 270}, false);
  world.Step(0.05f);
  EXPECT_TRUE(input.pointerReleased());
  EXPECT_EQ(Input::touchCount(), 0);  // an ended touch is gone the frame after
}

TEST(InputSystem, ScriptedValuesLatchAtTheFrameAndPersist) {
  World world;
  InputSystem& input = world.GetSystem<InputSystem>();
  input.SetScriptedValue("fire", 1);
  input.SetScriptedValue("moveX", 0.5f);
  // The getter reads the latched value, not the one just set, so the name still reads 0 here.
  EXPECT_FLOAT_EQ(input.GetScriptedValue("fire"), 0);  // not before the next frame
  world.Step(0.05f);
  EXPECT_FLOAT_EQ(Input::GetScriptedValue("moveX"), 0.5f);
  EXPECT_TRUE(input.GetScriptedFlagDown("fire"));
  // An unset name reads 0 just like one set to 0; HasScriptedValue tells them apart.
  EXPECT_FLOAT_EQ(input.GetScriptedValue("jump"), 0);
  EXPECT_FALSE(input.HasScriptedValue("jump"));
  world.Step(0.05f);
  EXPECT_FLOAT_EQ(input.GetScriptedValue("fire"), 1);
  EXPECT_FALSE(input.GetScriptedFlagDown("fire"));
  // The flag has to be latched at 0 for a frame before setting it to 1 counts as a new press.
  input.SetScriptedValue("fire", 0);
  world.Step(0.05f);
  input.SetScriptedValue("fire", 1);
  world.Step(0.05f);
  EXPECT_TRUE(input.GetScriptedFlagDown("fire"));
}

TEST(Key, EveryKeyHasANameThatReadsBackAndScenesCanNameIt) {
  // The cast relies on the Key values running from 0 to kKeyCount - 1 without gaps.
  for (int i = 0; i < kKeyCount; ++i) {
    const Key key = static_cast<Key>(i);
    ASSERT_FALSE(KeyName(key).empty()) << i;
    EXPECT_EQ(KeyFromName(KeyName(key)), key) << KeyName(key);
  }
  EXPECT_EQ(KeyName(Key::Escape), "Escape");
  // Name lookup is case-sensitive, and an unknown name gives an empty optional.
  EXPECT_FALSE(KeyFromName("escape").has_value());
  const EnumInfo* info = TypeRegistry::Get().FindEnum(typeid(Key));
  ASSERT_NE(info, nullptr);
  // ValueOf returns a pointer, so this assertion must come before the dereference below.
  ASSERT_NE(info->ValueOf("Alpha1"), nullptr);
  EXPECT_EQ(*info->ValueOf("Alpha1"), static_cast<int>(Key::Alpha1));
}

}  // namespace
}  // namespace wf
