/*
 * Feeds key presses and releases to a panel with GoAwayAtEscapeKey and checks that only releasing
 * Escape deactivates it.
 */
#include "scene/GoAwayAtEscapeKey.h"

#include <gtest/gtest.h>

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"

namespace wf {
namespace {

TEST(GoAwayAtEscapeKey, TheBackKeysReleaseHidesTheObjectNotItsPress) {
  World world;
  InputSystem& input = world.GetSystem<InputSystem>();
  SceneObject& panel = world.CreateObject("Panel");
  panel.AddComponent<GoAwayAtEscapeKey>();
  world.Step(0.1f);
  input.SetKey(Key::Return, true);
  world.Step(0.1f);
  // Released too, since a release is what the component reacts to; a press alone would prove
  // little.
  input.SetKey(Key::Return, false);
  world.Step(0.1f);
  EXPECT_TRUE(panel.activeSelf()) << "other keys do nothing";
  input.SetKey(Key::Escape, true);
  world.Step(0.1f);
  // The second frame covers a held key as well as the fresh press.
  world.Step(0.1f);
  EXPECT_TRUE(panel.activeSelf()) << "pressed and held";
  input.SetKey(Key::Escape, false);
  world.Step(0.1f);
  EXPECT_FALSE(panel.activeSelf());
}

}  // namespace
}  // namespace wf
