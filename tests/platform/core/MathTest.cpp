// Rotation helpers at their edges: looking straight up or down and Euler angles near the vertical.
#include <gtest/gtest.h>

#include "platform/core/Math.h"

namespace wf {
namespace {

// Looking straight up should be the limit of looking nearly straight up (as looking straight down is),
// not a half turn about the vertical.
TEST(Math, LookRotationStraightUpOrDownIsTheLimitOfNearlyUpOrDown) {
  struct Case {
    Vec3 exact, near;
  };
  const Case cases[] = {
      {Vectors::up, {0, 1, 0.001f}},
      {Vectors::down, {0, -1, 0.001f}},
  };
  for (const Case& c : cases) {
    const Quat exact = LookRotation(c.exact);
    EXPECT_LT(Distance(exact * Vectors::forward, c.exact), 1e-4f);
    EXPECT_LT(AngleBetween(exact, LookRotation(c.near)), 1.0f) << ToString(c.exact);
  }
}

// ToEuler near straight up/down: dropping the roll inside a band around the vertical would read back as a
// visibly different rotation.
TEST(Math, EulerAnglesRoundTripNearTheVertical) {
  for (float pitch : {88.0f, 89.3f, 89.6f, -89.6f}) {
    const Quat q = FromEuler({pitch, 20, 30});
    EXPECT_LT(AngleBetween(q, FromEuler(ToEuler(q))), 0.05f) << "pitch " << pitch;
  }
}

// Agents turn by the yaw read back every frame: a yaw that differed from ToEuler's in the last bit would
// move every seeded run.
TEST(Math, TheYawAloneIsToEulersYawToTheBit) {
  struct Case {
    const char* what;
    Quat rotation;
  };
  const Case cases[] = {
      {"identity", IdentityRotation()},
      {"yaw only", AngleAxis(137.25f, Vectors::up)},
      {"negative yaw", AngleAxis(-10.5f, Vectors::up)},
      {"pitch, yaw and roll", FromEuler({20, 250, -35})},
      {"straight up (gimbal lock)", FromEuler({90, 40, 25})},
      {"straight down (gimbal lock)", FromEuler({-90, 300, 0})},
      {"not normalised", Quat(2.0f, 0.3f, 1.1f, -0.4f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ToEulerYaw(c.rotation), ToEuler(c.rotation).y);
  }
}

}  // namespace
}  // namespace wf
