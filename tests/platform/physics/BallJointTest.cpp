#include <gtest/gtest.h>

#include <algorithm>

#include "PhysicsFixture.h"
#include "platform/physics/BallJoint.h"

namespace wf {
namespace {

using test::PhysicsTest;

// Two 1 m bars laid out horizontally from a world pivot at (0, 5, 0): the upper one hangs from the
// world by its left end, the lower one hangs from the upper one's right end.
class BallChainTest : public PhysicsTest {
 protected:
  SceneObject* upper = nullptr;
  SceneObject* lower = nullptr;
  BallJoint* top = nullptr;
  BallJoint* elbow = nullptr;
  int elbowBreaks = 0;

  void SetUp() override {
    upper = &Object("Upper", {0.5f, 5, 0});
    Box(*upper, {1, 0.2f, 0.2f});
    Body(*upper, 2);
    lower = &Object("Lower", {1.5f, 5, 0});
    Box(*lower, {1, 0.2f, 0.2f});
    Body(*lower, 2);
    top = &upper->AddComponent<BallJoint>();
    top->anchor = {-0.5f, 0, 0};
    elbow = &upper->AddComponent<BallJoint>();
    elbow->anchor = {0.5f, 0, 0};
    elbow->connectedBody = lower->GetComponent<Rigidbody>();
    elbow->OnJointBreak.AddListener([this] { ++elbowBreaks; });
  }
  // Distance between the two ends the elbow pins together.
  float ElbowGap() const {
    return glm::length(upper->transform().TransformPoint({0.5f, 0, 0}) -
                       lower->transform().TransformPoint({-0.5f, 0, 0}));
  }
};

TEST_F(BallChainTest, TheChainSwingsFreelyAboutItsPivotsAndHoldsTogether) {
  float maxBend = 0, maxGap = 0, maxTopDrift = 0;
  for (int i = 0; i < 120; ++i) {
    Frames(1);
    maxBend = std::max(maxBend, AngleBetween(upper->transform().rotation(), lower->transform().rotation()));
    maxGap = std::max(maxGap, ElbowGap());
    maxTopDrift =
        std::max(maxTopDrift, glm::length(upper->transform().TransformPoint({-0.5f, 0, 0}) - Vec3(0, 5, 0)));
  }
  EXPECT_GT(maxBend, 20.0f) << "the lower bar turns relative to the upper one";
  EXPECT_LT(maxGap, 0.05f) << "the elbow holds the two ends together";
  EXPECT_LT(maxTopDrift, 0.05f) << "the top stays pinned to the world";
  EXPECT_LT(upper->transform().TransformPoint({0.5f, 0, 0}).y, 4.6f) << "the chain fell from level";
  EXPECT_FALSE(elbow->broken());
  EXPECT_GT(elbow->currentForce(), 1.0f) << "the elbow carries the lower bar";
}

TEST_F(BallChainTest, ABreakForceOfZeroLetsTheLowerBarGoOnce) {
  Frames(10);
  ASSERT_FALSE(elbow->broken());
  elbow->breakForce = 0;
  Frames(1);
  EXPECT_TRUE(elbow->broken());
  EXPECT_EQ(elbowBreaks, 1);
  EXPECT_EQ(elbow->currentForce(), 0.0f);
  Frames(40);
  EXPECT_GT(ElbowGap(), 1.0f) << "the lower bar fell away";
  EXPECT_EQ(elbowBreaks, 1);
  EXPECT_FALSE(top->broken());
}

// One bar hanging from the world by its end, starting level: free, it swings down to hang upright;
// with a swing limit it stops near the limit.
TEST_F(PhysicsTest, ASwingLimitBoundsHowFarTheBarSwings) {
  struct Case {
    float swingLimit;
    float minDrop, maxDrop;  // degrees the bar turns from level, at most over the run
  };
  const Case cases[] = {{180, 70, 181}, {30, 15, 38}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "swingLimit " << c.swingLimit);
    SceneObject& bar = Object("Bar", {10.5f, 5, 0});
    Box(bar, {1, 0.2f, 0.2f});
    Body(bar, 2);
    auto& joint = bar.AddComponent<BallJoint>();
    joint.anchor = {-0.5f, 0, 0};
    joint.swingLimit = c.swingLimit;
    float maxDrop = 0;
    for (int i = 0; i < 100; ++i) {
      Frames(1);
      maxDrop = std::max(maxDrop, AngleBetween(Vec3(1, 0, 0), bar.transform().Right()));
    }
    EXPECT_GE(maxDrop, c.minDrop);
    EXPECT_LE(maxDrop, c.maxDrop);
    EXPECT_LT(glm::length(bar.transform().TransformPoint({-0.5f, 0, 0}) - Vec3(10, 5, 0)), 0.05f);
    world.Destroy(bar);
    Frames(1);
  }
}

}  // namespace
}  // namespace wf
