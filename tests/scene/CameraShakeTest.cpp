#include "scene/CameraShake.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"

namespace wf {
namespace {

constexpr float kFrame = 0.05f;

struct Rig {
  Rig() {
    SceneObject& camera = world.CreateObject("CameraRoot");
    SceneObject& holder = world.CreateObject("Holder", camera);
    holder.transform().SetLocalPosition({0.25f, -0.5f, 0.75f});
    shake = &holder.AddComponent<CameraShake>();
    world.Step(kFrame);  // Start records the rest position
  }
  // Frames until no shake routine runs; returns how many. With `checkEach`, every position met on
  // the way must be a shaken one (with two shakes, the one that ends first puts the holder back
  // while the other still runs, so only a lone shake is checked so).
  int FramesUntilStill(float amplitude, bool checkEach) {
    int frames = 0;
    while (world.runningRoutineCount() > 0 && frames < 1000) {
      const Vec3 p = shake->transform().localPosition();
      if (checkEach) {
        EXPECT_LE(std::abs(p.x), amplitude);
        EXPECT_LE(std::abs(p.y), amplitude);
        EXPECT_EQ(p.z, 0.0f) << "a shake writes depth 0";
      }
      world.Step(kFrame);
      ++frames;
    }
    return frames;
  }
  World world;
  CameraShake* shake = nullptr;
};

TEST(CameraShake, AShakeMovesTheHolderForItsDurationAndPutsItBackExactly) {
  Rig rig;
  const Vec3 rest{0.25f, -0.5f, 0.75f};
  EXPECT_EQ(rig.shake->originalPosition, rest);
  rig.shake->StartRoutine(rig.shake->ShakeCamera(0.5f, 0.3f));
  EXPECT_NE(rig.shake->transform().localPosition(), rest) << "the first step runs at once";
  const int frames = rig.FramesUntilStill(0.3f, true);
  EXPECT_EQ(frames, 10) << "0.5 s of 0.05 s frames";
  EXPECT_EQ(rig.shake->transform().localPosition(), rest);
  EXPECT_GE(rig.shake->timeCounter, 0.5f);
}

TEST(CameraShake, OverlappingShakesShareTheirCountAndEndSooner) {
  Rig rig;
  rig.shake->StartRoutine(rig.shake->ShakeCamera(1.0f, 0.2f));
  for (int i = 0; i < 4; ++i)
    rig.world.Step(kFrame);
  rig.shake->StartRoutine(rig.shake->ShakeCamera(1.0f, 0.2f));  // restarts the shared count
  const int frames = rig.FramesUntilStill(0.2f, false);
  // Alone, the second would shake for 20 frames; both add the frame time, so about 10.
  EXPECT_GE(frames, 9);
  EXPECT_LE(frames, 11);
  EXPECT_EQ(rig.shake->transform().localPosition(), rig.shake->originalPosition);
}

TEST(CameraShake, TheShakeStopsWithItsObject) {
  Rig rig;
  rig.shake->StartRoutine(rig.shake->ShakeCamera(5.0f, 0.2f));
  rig.world.Step(kFrame);
  rig.shake->object().SetActive(false);
  EXPECT_EQ(rig.world.runningRoutineCount(), 0u);
}

}  // namespace
}  // namespace wf
