// GameSettings over a real preference store: what a stored value reads as at and beyond the ends of
// each range, and where the steppers stop.
#include "app/GameSettings.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/LogSink.h"
#include "platform/core/World.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/prefs/Preferences.h"

namespace wf {
namespace {

TEST(GameSettings, StoredValuesReadAsThemselvesInsideTheRangeAndAsTheDefaultOutside) {
  struct Case {
    Setting setting;
    int stored;
    int reads;
  };
  // The pairs sit on and just past the limits: 10 and 300 read as themselves, while 9 and 301 both
  // read as 100. A cap of 50 is kept although the steppers below skip it.
  const Case cases[] = {
      {Setting::MouseSensitivity, 10, 10},   {Setting::MouseSensitivity, 9, 100},
      {Setting::MouseSensitivity, 300, 300}, {Setting::MouseSensitivity, 301, 100},
      {Setting::InvertLook, 1, 1},           {Setting::InvertLook, -1, 0},
      {Setting::FieldOfView, 50, 50},        {Setting::FieldOfView, 111, 65},
      {Setting::MasterVolume, 0, 0},         {Setting::MasterVolume, 101, 100},
      {Setting::FrameRateCap, 50, 50},       {Setting::FrameRateCap, 0, 20},
  };
  for (const Case& c : cases) {
    const SettingInfo& info = GameSettings::Info(c.setting);
    SCOPED_TRACE(std::string(info.key) + " = " + std::to_string(c.stored));
    // A new World and store for each case keep the key unwritten for the first check and the log
    // free of other cases' lines.
    World world;
    world.GetSystem<Preferences>().Install(PreferenceStore::InMemory());
    GameSettings settings(world);
    EXPECT_EQ(settings.Get(c.setting), info.fallback) << "never written";
    world.GetSystem<Preferences>().SetInt(info.key, c.stored);
    for (int read = 0; read < 3; ++read)
      EXPECT_EQ(settings.Get(c.setting), c.reads);
    int lines = 0;
    // rfind from position 0 matches only at the start of a line, and the comma ends the number:
    // "MouseSensitivity holds 9," would not match a line about 90.
    for (const LogSink::Line& line : world.log().lines())
      lines += line.text.rfind(std::string(info.key) + " holds " + std::to_string(c.stored) + ",", 0) == 0;
    EXPECT_EQ(lines, c.reads == c.stored ? 0 : 1) << "a bad value is told once, however often it is read";
  }
}

TEST(GameSettings, StepsWalkTheChoicesAndStopAtTheEnds) {
  World world;
  world.GetSystem<Preferences>().Install(PreferenceStore::InMemory());
  GameSettings settings(world);
  // Nothing is stored yet, so the step starts from the fallback of 20.
  EXPECT_EQ(settings.Step(Setting::FrameRateCap, -1), 20) << "already the lowest";
  EXPECT_EQ(settings.Step(Setting::FrameRateCap, 1), 30);
  // A hand-stored value between two choices steps to its neighbours.
  world.GetSystem<Preferences>().SetInt("FrameRateCap", 50);
  EXPECT_EQ(settings.Step(Setting::FrameRateCap, 1), 60);
  // The step up stored 60, so 50 is put back to try the other direction.
  world.GetSystem<Preferences>().SetInt("FrameRateCap", 50);
  EXPECT_EQ(settings.Step(Setting::FrameRateCap, -1), 45);
  // Starting from 45, twenty steps up have to end on 240, the top choice, with any steps left over
  // changing nothing.
  for (int i = 0; i < 20; ++i)
    settings.Step(Setting::FrameRateCap, 1);
  EXPECT_EQ(world.GetSystem<Preferences>().GetInt("FrameRateCap"), 240);
  // Writing and reading treat a bad value differently: 500 is stored as the limit, 110, while a
  // 111 already in the store reads as the default, 65.
  settings.Set(Setting::FieldOfView, 500);
  EXPECT_EQ(world.GetSystem<Preferences>().GetInt("FieldOfView"), 110) << "a write is clamped into the range";
}

}  // namespace
}  // namespace wf
