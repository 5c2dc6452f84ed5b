// Forces, impulses, torque, the explosion impulse and fixed joints on real Bullet bodies.
#include "platform/physics/FixedJoint.h"
#include "platform/physics/PhysicsFixture.h"

namespace wf {
namespace {

using test::PhysicsTest;

// Steps real rigid bodies through Frames and reads back their velocities, poses, sleep state and
// joint load. The tests build their scenes from the fixture's Object, Sphere, Box and Body
// helpers. Impulses, explosions and pushes that wake a body are read straight after the call,
// while continuous forces, kinematic moves and joints need a frame before their effect can be
// checked. Free fall and resting contact are judged by loose position bounds, and velocities with
// a closed formula by tight ones.
class RigidbodyTest : public PhysicsTest {
 protected:
  // The radius of 0.5 matters to the explosion test, which measures from the closest surface
  // point: a ball at x = 3 is 2.5 away. With gravity off, the velocity holds only what a test
  // applies.
  Rigidbody& FloatingBall(const std::string& name, const Vec3& position, float mass = 1.0f) {
    SceneObject& o = Object(name, position);
    Sphere(o, 0.5f);
    Rigidbody& body = Body(o, mass);
    body.useGravity = false;
    return body;
  }
};

TEST_F(RigidbodyTest, ForceModesChangeVelocityAsTheirUnitsSay) {
  struct Case {
    ForceMode mode;
    float expectedSpeed;  // after one 0.02 s step, mass 2, push 4 (continuous modes: 100)
  };
  const Case cases[] = {
      {ForceMode::Impulse, 2.0f},         // 4 / 2
      {ForceMode::VelocityChange, 4.0f},  // mass ignored
      {ForceMode::Force, 1.0f},           // 100 / 2 * 0.02
      {ForceMode::Acceleration, 2.0f},    // 100 * 0.02
  };
  int i = 0;
  for (const Case& c : cases) {
    // The balls share the axis they are pushed along, so they start 5 apart. The fastest, at speed
    // 4, drifts about 0.48 in the six frames it lives through and never reaches its neighbour.
    Rigidbody& body = FloatingBall("Ball" + std::to_string(i), {i * 5.0f, 0, 0}, 2.0f);
    ++i;
    bool continuous = c.mode == ForceMode::Force || c.mode == ForceMode::Acceleration;
    body.AddForce({continuous ? 100.0f : 4.0f, 0, 0}, c.mode);
    Frames(1);
    EXPECT_NEAR(body.velocity().x, c.expectedSpeed, 1e-4f) << static_cast<int>(c.mode);
    Frames(1);
    EXPECT_NEAR(body.velocity().x, c.expectedSpeed, 1e-4f) << "a force lasts one step only";
  }
}

TEST_F(RigidbodyTest, RelativeTorqueImpulseTurnsAboutTheBodysOwnAxes) {
  Rigidbody& body = FloatingBall("Spinner", {0, 0, 0});
  body.angularDrag = 0;
  body.transform().SetEulerAngles({0, 90, 0});  // local right is world back (-Z)
  Frames(1);
  // A yaw of 90 degrees carries local +X to world -Z, so a positive local torque must show up as a
  // negative world z spin. No frame runs before the read, so the impulse has to act at once.
  body.AddRelativeTorque({7, 0, 0}, ForceMode::Impulse);
  Vec3 w = body.angularVelocity();
  EXPECT_LT(w.z, -1.0f);
  EXPECT_NEAR(w.x, 0.0f, 1e-4f);
  EXPECT_NEAR(w.y, 0.0f, 1e-4f);
  // Yaw leaves the Y axis where it was, so this torque has the same sign in local and world space.
  body.AddRelativeTorque({0, -14, 0}, ForceMode::Impulse);
  EXPECT_LT(body.angularVelocity().y, -1.0f);
}

TEST_F(RigidbodyTest, ExplosionPushesBodiesOutwardAndUpWithLinearFalloffAndSparesThoseBeyondItsRadius) {
  Rigidbody& east = FloatingBall("East", {3, 0, 0});    // closest point 2.5 away
  Rigidbody& north = FloatingBall("North", {0, 0, 2});  // closest point 1.5 away
  Rigidbody& far = FloatingBall("Far", {8, 0, 0});      // 7.5 away, beyond the radius
  Frames(1);
  for (Rigidbody* b : {&east, &north, &far})
    b->AddExplosionForce(10, {0, 0, 0}, 5, 0, ForceMode::Impulse);
  // With mass 1 the speed equals the impulse: 10 * (1 - 0.5) = 5 for east and 10 * (1 - 0.3) = 7
  // for north.
  EXPECT_NEAR(east.velocity().x, 10 * (1 - 2.5f / 5), 1e-4f);
  EXPECT_NEAR(north.velocity().z, 10 * (1 - 1.5f / 5), 1e-4f);
  EXPECT_NEAR(glm::length(Vec3(east.velocity().y, east.velocity().z, north.velocity().x)), 0.0f, 1e-5f);
  EXPECT_EQ(far.velocity(), Vec3(0));

  // The upward modifier lowers the centre for the direction only: the strength stays.
  east.SetVelocity({0, 0, 0});
  // No frame has run since the first blast, so east is still 2.5 from the centre and its cleared
  // velocity leaves this blast alone to be measured.
  east.AddExplosionForce(10, {0, 0, 0}, 5, 2, ForceMode::Impulse);
  Vec3 v = east.velocity();
  EXPECT_GT(v.y, 1.0f);
  EXPECT_GT(v.x, 1.0f);
  EXPECT_NEAR(v.y / v.x, 2.0f / 2.5f, 1e-3f) << "direction from (0,-2,0) to the closest point (2.5,0,0)";
  // The falloff still uses the true distance of 2.5, giving 5. Measured from the lowered centre,
  // about 3.2 away, it would give only about 3.6.
  EXPECT_NEAR(glm::length(v), 5.0f, 1e-3f);
}

// A kinematic body's velocity is that of its last move: none once it stands still, turned to an awkward
// angle or not, and none left over from a move the step before.
TEST_F(PhysicsTest, AKinematicBodyHasTheVelocityOfItsMoveAndNoneWhenItStandsStill) {
  SceneObject& lift = Object("Lift", {2, 1, 0});
  lift.transform().SetRotation(FromEuler({13, 37, 71}));
  Box(lift, {1, 1, 1});
  Rigidbody& body = Body(lift);
  body.isKinematic = true;
  Frames(3);
  EXPECT_EQ(body.velocity(), Vec3(0));
  EXPECT_EQ(body.angularVelocity(), Vec3(0));

  // The move covers 0.5 upward and 10 degrees, about 0.175 rad, in one frame, which is why the
  // spin bound below is 0.1 / kFrame.
  body.MovePosition({2, 1.5f, 0});
  body.MoveRotation(FromEuler({13, 47, 71}));
  Frames(1);
  EXPECT_NEAR(body.velocity().y, 0.5f / kFrame, 0.01f);
  EXPECT_GT(glm::length(body.angularVelocity()), 0.1f / kFrame) << "about 10 degrees in one step";

  Frames(1);
  EXPECT_EQ(body.velocity(), Vec3(0)) << "still again";
  EXPECT_EQ(body.angularVelocity(), Vec3(0));
}

TEST_F(RigidbodyTest, ARestingBodyFallsAsleepAndAPushWakesIt) {
  Ground();
  SceneObject& crate = Object("Crate", {0, 0.5f, 0});
  Box(crate, {1, 1, 1});
  Rigidbody& body = Body(crate);
  Frames(10);
  EXPECT_FALSE(body.IsSleeping());
  Frames(150);
  EXPECT_TRUE(body.IsSleeping());
  body.AddForce({0, 5, 0}, ForceMode::Impulse);
  // Read before the next frame: the push itself must wake the body, not the step after it.
  EXPECT_FALSE(body.IsSleeping());
  Frames(5);
  EXPECT_GT(crate.transform().position().y, 0.6f);
}

// Hangs a 5 kg leg one unit below a kinematic grabber. The sphere ends at 5.8 and the leg's top is
// at 5.5, so they don't touch and only the joint holds the leg up. The listener counts breaks,
// letting tests tell a break from a plain removal.
class JointTest : public PhysicsTest {
 protected:
  SceneObject* leg = nullptr;
  FixedJoint* joint = nullptr;
  int breaks = 0;
  void SetUp() override {
    SceneObject& grabber = Object("Grabber", {0, 6, 0});
    Sphere(grabber, 0.2f);
    Body(grabber).isKinematic = true;
    leg = &Object("Leg", {0, 5, 0});
    Box(*leg, {0.3f, 1, 0.3f});
    Body(*leg, 5);
    joint = &leg->AddComponent<FixedJoint>();
    joint->connectedBody = grabber.GetComponent<Rigidbody>();
    joint->OnJointBreak.AddListener([this] { ++breaks; });
  }
};

TEST_F(JointTest, HoldsUntilItsBreakForceIsZeroThenLetsGoOnce) {
  Frames(50);
  EXPECT_NEAR(leg->transform().position().y, 5.0f, 0.05f);
  EXPECT_NEAR(joint->currentForce(), 5 * 9.81f, 5.0f) << "it carries the leg's weight";
  EXPECT_FALSE(joint->broken());
  // With a limit of zero, the leg's weight of about 49 N is enough to break the joint on the next
  // frame.
  joint->breakForce = 0;
  Frames(1);
  EXPECT_TRUE(joint->broken());
  EXPECT_EQ(breaks, 1);
  Frames(30);
  // Thirty frames of 0.02 s are 0.6 s of free fall, about 1.8 units, which takes the leg from 5 to
  // roughly 3.2.
  EXPECT_LT(leg->transform().position().y, 3.5f);
  EXPECT_EQ(breaks, 1);
}

TEST_F(JointTest, DestroyingTheJointLetsGo) {
  Frames(20);
  EXPECT_NEAR(leg->transform().position().y, 5.0f, 0.05f);
  world.Destroy(*joint);
  Frames(30);
  EXPECT_LT(leg->transform().position().y, 3.5f);
  // Destroying the joint is not a break, so the listener must stay silent.
  EXPECT_EQ(breaks, 0);
}

TEST_F(JointTest, ABreakForceAboveTheLoadHoldsAndOneBelowBreaks) {
  joint->breakForce = 500;  // the leg weighs about 49 N
  Frames(30);
  EXPECT_FALSE(joint->broken());
  joint->breakForce = 10;
  Frames(2);
  EXPECT_TRUE(joint->broken());
}

TEST_F(PhysicsTest, AJointAddedRightAfterMovingTheGrabberKeepsTheNewRelativePose) {
  Ground();
  SceneObject& grabber = Object("Grabber", {0, 6, 0});
  Sphere(grabber, 0.2f);
  Body(grabber).isKinematic = true;
  SceneObject& leg = Object("Leg", {0, 0.5f, 0});
  Box(leg, {0.3f, 1, 0.3f});
  Body(leg, 5);
  Frames(20);
  // The grab: the grabber goes to the leg, then the joint is made, in the same frame.
  grabber.transform().SetPosition({0, 1.2f, 0});
  // The joint must take the offset from the grabber's new place, 1.2 - 0.5 = 0.7, and not the 5.5
  // from where it stood in the last step.
  leg.AddComponent<FixedJoint>().connectedBody = grabber.GetComponent<Rigidbody>();
  Frames(1);
  for (int i = 1; i <= 40; ++i) {
    // Forty moves of 0.1 raise the grabber from 1.2 to 5.2, so the leg should settle at 5.2 - 0.7
    // = 4.5.
    grabber.transform().SetPosition({0, 1.2f + i * 0.1f, 0});
    Frames(1);
  }
  EXPECT_GT(leg.transform().position().y, 3.5f) << "lifted along, a little behind";
  Frames(30);  // the joint catches up once the grabber stops
  EXPECT_NEAR(grabber.transform().position().y, 5.2f, 1e-4f);
  EXPECT_NEAR(leg.transform().position().y, 4.5f, 0.05f) << "the leg hangs 0.7 below the grabber";
}

}  // namespace
}  // namespace wf
