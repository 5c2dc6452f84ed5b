// WF_ASSERT stays on in the build the tests run (NDEBUG or not) and says where and why it fired.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/core/Assert.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"

namespace wf {
namespace {

TEST(AssertDeathTest, FailedCheckAbortsWithFileLineConditionAndMessage) {
  // The volatile read happens at run time, so the compiler cannot fold the comparison to a
  // constant.
  volatile int apples = 2;
  // EXPECT_DEATH runs the statement in a child process and matches its stderr against this regular
  // expression. The line number is left as digits, so moving the check does not break the test.
  EXPECT_DEATH(WF_ASSERT(apples == 3, "three apples were counted"),
               "AssertTest\\.cpp:[0-9]+: assertion failed: apples == 3: three apples were counted");
}

TEST(AssertDeathTest, PassingCheckEvaluatesItsConditionOnce) {
  int evaluations = 0;
  // Evaluated twice, the condition would compare 2 with 1 and abort; skipped, it would leave the
  // counter at 0 for the next line to catch.
  WF_ASSERT(++evaluations == 1, "evaluated once");
  EXPECT_EQ(evaluations, 1);
}

// The name becomes the test's suffix, so it must be unique and hold only letters, digits or
// underscores. The message is a regular expression, which is why literal dots are escaped.
struct EngineMisuse {
  std::string name;
  std::function<void()> misuse;
  std::string message;
};

class EngineAssertDeathTest : public testing::TestWithParam<EngineMisuse> {};

TEST_P(EngineAssertDeathTest, EngineInvariantFiresInThisBuild) {
  // The misuse is called only in the child, so any World it builds and the abort never touch the
  // parent.
  EXPECT_DEATH(GetParam().misuse(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Misuses, EngineAssertDeathTest,
                         testing::Values(EngineMisuse{"CurrentWorldWithoutAWorld", [] { World::Current(); },
                                                      "no World exists"},
                                         EngineMisuse{"LayerOutOfRange",
                                                      [] {
                                                        World world;
                                                        // 32 is the first value past the top layer, 31.
                                                        world.CreateObject("A").SetLayer(32);
                                                      },
                                                      "layers are 0\\.\\.31"},
                                         EngineMisuse{"TransformDestroyedAlone",
                                                      [] {
                                                        World world;
                                                        SceneObject& o = world.CreateObject("A");
                                                        world.Destroy(o.transform());
                                                      },
                                                      "a Transform goes with its object"}),
                         [](const testing::TestParamInfo<EngineMisuse>& info) { return info.param.name; });

}  // namespace
}  // namespace wf
