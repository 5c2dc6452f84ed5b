// The physics step over real World frames: falling and resting, contacts and exits, triggers,
// transforms moved by code, the layer matrix, determinism and the scene settings section.
#include <algorithm>
#include <cstring>

#include "platform/core/SceneSettings.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsFixture.h"
#include "platform/physics/PhysicsWorld.h"

namespace wf {
namespace {

using test::ContactRecorder;
using test::PhysicsTest;

// The centre is 1 above the object and the height is 2, so the capsule's bottom is at the object's
// own origin. At rest the object's y is therefore the ground's top, 0.
TEST_F(PhysicsTest, CapsuleFallsOntoTheGroundAndRestsOnItsFeet) {
  Ground();
  SceneObject& o = Object("Capsule", {0, 3, 0});
  auto& capsule = o.AddComponent<CapsuleCollider>();
  capsule.radius = 0.5f;
  capsule.height = 2.0f;
  capsule.center = {0, 1, 0};
  Rigidbody& body = Body(o, 80);

  // Checked after 0.2 s, while it is still in the air, so that a body which never moved couldn't
  // pass the resting checks by accident.
  Frames(10);
  EXPECT_LT(o.transform().position().y, 2.9f) << "it falls";
  EXPECT_LT(body.velocity().y, -1.0f);
  Frames(150);
  EXPECT_NEAR(o.transform().position().y, 0.0f, 0.03f) << "the capsule's bottom rests on the ground top";
  EXPECT_NEAR(capsule.bounds().min().y, 0.0f, 0.03f);
  EXPECT_LT(glm::length(body.velocity()), 0.05f);
  EXPECT_NEAR(o.transform().position().x, 0.0f, 0.01f);
  // 10 + 150 frames make 160 steps: one physics step per frame, none skipped or doubled.
  EXPECT_EQ(physics.stepCount(), 160);
}

// Both objects record the same contact, each from its own side. The normal points towards the
// object that receives the callback: up for the crate, down for the ground.
TEST_F(PhysicsTest, ContactPointsLieOnTheTouchingFaceAndExitFollowsSeparation) {
  SceneObject& ground = Ground();
  auto& groundLog = ground.AddComponent<ContactRecorder>();
  SceneObject& box = Object("Crate", {3, 1, 0});
  Box(box, {1, 1, 1});
  Body(box);
  auto& crateLog = box.AddComponent<ContactRecorder>();

  Frames(80);
  ASSERT_FALSE(crateLog.stays.empty());
  const auto& last = crateLog.stays.back();
  EXPECT_EQ(last.other, "Ground");
  ASSERT_GE(last.contacts.size(), 1u);
  for (const ContactPoint& cp : last.contacts) {
    EXPECT_NEAR(cp.point.y, 0.0f, 0.03f) << "on the ground's top face";
    // Half the crate's width is 0.5, with 0.01 allowed for drift.
    EXPECT_NEAR(cp.point.x, 3.0f, 0.51f) << "under the crate";
    EXPECT_NEAR(cp.normal.y, 1.0f, 1e-3f) << "pointing from the ground towards the crate";
  }
  ASSERT_FALSE(groundLog.stays.empty());
  EXPECT_EQ(groundLog.stays.back().other, "Crate");
  EXPECT_NEAR(groundLog.stays.back().contacts.at(0).normal.y, -1.0f, 1e-3f);
  EXPECT_TRUE(crateLog.exits.empty());
  // One stay per step while touching.
  size_t before = crateLog.stays.size();
  Frames(5);
  EXPECT_EQ(crateLog.stays.size(), before + 5);

  // Lifting the crate out of reach by its transform ends the contact at the next step. Each side
  // hears exactly one exit, and no further stay is logged.
  box.transform().SetPosition({3, 10, 0});
  Frames(1);
  EXPECT_EQ(crateLog.exits, std::vector<std::string>{"Ground"});
  EXPECT_EQ(groundLog.exits, std::vector<std::string>{"Crate"});
  EXPECT_EQ(crateLog.stays.size(), before + 5) << "no stay once apart";
}

// The ground ends at x = 20 and the slab begins at 28, so each falling body has only one thing to
// touch. The two are then removed in different ways. A destroyed object can't be named in the
// exit, while a disabled collider still belongs to an object that can.
TEST_F(PhysicsTest, DestroyingOrDisablingTheOtherColliderEndsTheContact) {
  SceneObject& ground = Ground();
  SceneObject& slab = Object("Slab", {30, -0.5f, 0});
  BoxCollider& slabShape = Box(slab, {4, 1, 4});
  SceneObject& crate = Object("Crate", {0, 0.5f, 0});
  Box(crate, {1, 1, 1});
  Body(crate);
  auto& crateLog = crate.AddComponent<ContactRecorder>();
  SceneObject& ball = Object("Ball", {30, 0.5f, 0});
  Sphere(ball, 0.5f);
  Body(ball);
  auto& ballLog = ball.AddComponent<ContactRecorder>();
  // Both bodies start exactly on their support, so 20 frames are ample for contacts to be logged.
  Frames(20);
  ASSERT_FALSE(crateLog.stays.empty());
  ASSERT_FALSE(ballLog.stays.empty());
  world.Destroy(ground);
  slabShape.SetEnabled(false);
  Frames(1);
  EXPECT_EQ(crateLog.exits, std::vector<std::string>{""}) << "the ground is gone: no other collider";
  EXPECT_EQ(ballLog.exits, std::vector<std::string>{"Slab"});
}

// The zone spans y = 3.5 to 6.5 and the ball's underside starts at 8.5, so it begins outside and
// the entry is seen. It then overlaps the zone for many steps, yet each side must hear a single
// enter.
TEST_F(PhysicsTest, FallingThroughATriggerEntersItOnceAndIsNotStopped) {
  Ground();
  SceneObject& zone = Object("Zone", {0, 5, 0});
  Box(zone, {3, 3, 3}).isTrigger = true;
  auto& zoneLog = zone.AddComponent<ContactRecorder>();
  SceneObject& ball = Object("Ball", {0, 9, 0});
  SphereCollider& sphere = Sphere(ball, 0.5f);
  Body(ball);
  auto& ballLog = ball.AddComponent<ContactRecorder>();

  Frames(200);
  EXPECT_EQ(zoneLog.triggerEnters, std::vector<std::string>{"Ball"});
  EXPECT_EQ(ballLog.triggerEnters, std::vector<std::string>{"Zone"});
  EXPECT_TRUE(zoneLog.stays.empty()) << "a trigger does not collide";
  EXPECT_NEAR(sphere.bounds().min().y, 0.0f, 0.03f) << "the ball went through the trigger to the ground";
}

// Colliders nothing can push (static ones, and those on kinematic bodies) never touch each other, so
// a crowd of kinematic animals costs no contacts; a dynamic body still meets them, and a trigger still
// notices a kinematic body.
TEST_F(PhysicsTest, OnlyPairsWithADynamicBodyOrATriggerTouch) {
  // The first object always has a body. `secondKinematic` means something only when `secondBody`
  // is set, and `secondTrigger` also decides which callback is listened for.
  struct Case {
    const char* what;
    bool firstKinematic;
    bool secondBody, secondKinematic, secondTrigger;
    bool touch;  // a stay (or, for a trigger, an enter) is heard
  };
  const Case cases[] = {
      {"kinematic with kinematic", true, true, true, false, false},
      {"kinematic with static", true, false, false, false, false},
      {"kinematic with a static trigger", true, false, false, true, true},
      {"kinematic with dynamic", true, true, false, false, true},
      {"dynamic with static", false, false, false, false, true},
  };
  // Each case has its own world, which hides the fixture's, so no pair from an earlier case is
  // left to touch.
  for (const Case& c : cases) {
    World world;
    SceneObject& first = world.CreateObject("First");
    first.AddComponent<SphereCollider>().radius = 0.5f;
    auto& firstBody = first.AddComponent<Rigidbody>();
    firstBody.isKinematic = c.firstKinematic;
    // Without gravity a dynamic sphere doesn't fall away, so what is heard depends only on the
    // overlap it starts with.
    firstBody.useGravity = false;
    auto& log = first.AddComponent<ContactRecorder>();
    SceneObject& second = world.CreateObject("Second");
    second.transform().SetPosition({0.8f, 0, 0});  // overlapping by 0.2
    second.AddComponent<SphereCollider>().radius = 0.5f;
    second.GetComponent<SphereCollider>()->isTrigger = c.secondTrigger;
    if (c.secondBody) {
      auto& body = second.AddComponent<Rigidbody>();
      body.isKinematic = c.secondKinematic;
      body.useGravity = false;
    }
    for (int i = 0; i < 5; ++i)
      world.Step(kFrame);
    // One callback in the five steps is enough. A dynamic pair may be pushed apart after its first
    // contact, so a stay in every step can't be expected.
    const bool heard = c.secondTrigger ? !log.triggerEnters.empty() : !log.stays.empty();
    EXPECT_EQ(heard, c.touch) << c.what;
  }
}

// Covers the ways a position can be set from code: writing the transform of a body or of a static
// collider, and MovePosition on a kinematic and on a dynamic body. They differ in when the change
// can be seen and whether it gives a velocity.
TEST_F(PhysicsTest, MovingATransformMovesItsBodyAndStaticCollider) {
  Ground();
  SceneObject& crate = Object("Crate", {0, 0.5f, 0});
  Box(crate, {1, 1, 1});
  Rigidbody& body = Body(crate);
  SceneObject& wall = Object("Wall", {0, 1, 20});
  Box(wall, {4, 2, 0.5f});
  // The crate settles first, so that the moves below act on a body at rest.
  Frames(100);
  ASSERT_NEAR(crate.transform().position().y, 0.5f, 0.03f);

  crate.transform().SetPosition({8, 0.5f, 0});
  wall.transform().SetPosition({-8, 1, 0});
  RaycastHit hit;
  // No step has run since the wall was moved. Its centre is at y = 1 and its height is 2, so the
  // ray meets it at 2.
  ASSERT_TRUE(physics.Raycast({-8, 5, 0}, {0, -1, 0}, &hit, 10.0f));
  EXPECT_EQ(hit.collider->object().name(), "Wall") << "a query sees the moved static collider at once";
  EXPECT_NEAR(hit.point.y, 2.0f, 1e-3f);
  Frames(1);
  EXPECT_NEAR(body.position().x, 8.0f, 1e-3f);
  ASSERT_TRUE(physics.Raycast({8, 5, 0}, {0, -1, 0}, &hit, 10.0f));
  EXPECT_EQ(hit.collider->object().name(), "Crate");
  // The ray ends at y = 5 - 4.5 = 0.5. That is short of the ground at 0 but would reach a crate
  // left behind, whose top would be at 1.
  EXPECT_FALSE(physics.Raycast({0, 5, 0}, {0, -1, 0}, &hit, 4.5f)) << "nothing left at the old place";

  // A kinematic body moved with MovePosition gets there in one step and carries the velocity of it.
  SceneObject& lift = Object("Lift", {20, 0.5f, 0});
  Box(lift, {1, 1, 1});
  Rigidbody& kinematic = Body(lift);
  kinematic.isKinematic = true;
  Frames(1);
  kinematic.MovePosition({20, 1.5f, 0});
  Frames(1);
  EXPECT_NEAR(lift.transform().position().y, 1.5f, 1e-4f);
  // One unit in one 0.02 s step is 50 units per second.
  EXPECT_NEAR(kinematic.velocity().y, 1.0f / kFrame, 0.5f);

  // A dynamic body is placed there at the next step and keeps resting.
  body.MovePosition({9, 0.5f, 0});
  // The crate still shows its old place, 8, because MovePosition on a body only takes effect in
  // the step, unlike writing the transform.
  EXPECT_NEAR(crate.transform().position().x, 8.0f, 1e-3f) << "nothing moves before the step";
  Frames(1);
  EXPECT_NEAR(crate.transform().position().x, 9.0f, 1e-3f);
  Frames(20);
  EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.03f);
  EXPECT_NEAR(crate.transform().position().x, 9.0f, 1e-3f);
}

// Only transforms that moved are synced, and a move reaches them also through an ancestor with no
// collider of its own, a re-parent, or a second move after a query had already synced the first.
TEST_F(PhysicsTest, AQuerySeesEveryKindOfMoveMadeJustBeforeIt) {
  SceneObject& holder = Object("Holder", {0, 0, 0});  // no collider: only its child is synced
  SceneObject& post = world.CreateObject("Post", holder);
  Box(post, {1, 1, 1});
  SceneObject& cart = Object("Cart", {30, 0, 0});
  Body(cart).isKinematic = true;
  SceneObject& axle = world.CreateObject("Axle", cart);  // between the body and its member collider
  SceneObject& wheel = world.CreateObject("Wheel", axle);
  Box(wheel, {1, 1, 1});
  SceneObject& hitch = world.CreateObject("Hitch", cart);  // nothing watched below it, yet
  SceneObject& stone = Object("Stone", {-30, 0, 0});
  Box(stone, {1, 1, 1});
  // Has everything in Bullet before the first move, so that what follows tests changes rather than
  // first creation.
  Frames(2);
  // Down the y axis at `x`: the name of the collider hit, or "" for none.
  auto hitAt = [&](float x) {
    RaycastHit hit;
    return physics.Raycast({x, 5, 0}, {0, -1, 0}, &hit, 10.0f) ? hit.collider->object().name()
                                                               : std::string();
  };
  ASSERT_EQ(hitAt(0), "Post");
  ASSERT_EQ(hitAt(30), "Wheel");

  holder.transform().SetPosition({10, 0, 0});
  EXPECT_EQ(hitAt(10), "Post") << "moved with its parent";
  EXPECT_EQ(hitAt(0), "");
  // If the first query left the object marked as already handled, this second move would be
  // missed.
  holder.transform().SetPosition({12, 0, 0});
  EXPECT_EQ(hitAt(12), "Post") << "a second move after a query is seen too";
  EXPECT_EQ(hitAt(10), "");

  // The first call writes the value already there and must not keep the real move after it from
  // being noticed. The wheel ends at 30 + 4 = 34.
  axle.transform().SetLocalPosition({0, 0, 0});
  axle.transform().SetLocalPosition({4, 0, 0});
  EXPECT_EQ(hitAt(34), "Wheel") << "a body's member moved by a transform between them";
  EXPECT_EQ(hitAt(30), "");

  // Passing false keeps the local position, (0, 0, 0), so the post jumps to the hitch at x = 30.
  // It also changes from a static collider into part of the cart's body.
  post.transform().SetParent(&hitch.transform(), false);  // now at the cart's place, part of its body
  EXPECT_EQ(hitAt(30), "Post") << "re-parented: at its new place";
  EXPECT_EQ(hitAt(12), "");
  // Moving the former parent must no longer carry the post. Moving the cart must now carry both:
  // the post to 40 and the wheel, 4 further on, to 44.
  holder.transform().SetPosition({-12, 0, 0});
  EXPECT_EQ(hitAt(30), "Post") << "its old parent no longer moves it";
  cart.transform().SetPosition({40, 0, 0});
  EXPECT_EQ(hitAt(40), "Post");
  EXPECT_EQ(hitAt(44), "Wheel");
  ASSERT_NE(post.GetComponent<BoxCollider>()->attachedRigidbody(), nullptr);

  // Moved and then destroyed before anything synced it: gone, and nothing else is disturbed.
  stone.transform().SetPosition({-20, 0, 0});
  // The stone is destroyed with its move still waiting to be synced. Neither its new nor its old
  // place may answer, and the steps below must run with it gone.
  world.DestroyImmediate(stone);
  EXPECT_EQ(hitAt(-20), "");
  EXPECT_EQ(hitAt(-30), "");
  Frames(2);
  EXPECT_EQ(hitAt(40), "Post");
  EXPECT_EQ(hitAt(44), "Wheel");
}

// No frame is run in this test. Each change is seen by the very next query, including Destroy,
// whose object stops being hit at once.
TEST_F(PhysicsTest, DisabledCollidersAndInactiveObjectsLeaveTheWorldAndComeBack) {
  SceneObject& target = Object("Target", {0, 0, 5});
  BoxCollider& box = Box(target, {1, 1, 1});
  auto hits = [&] { return physics.Raycast({0, 0, 0}, {0, 0, 1}, nullptr, 10.0f); };
  EXPECT_TRUE(hits());
  box.SetEnabled(false);
  EXPECT_FALSE(hits());
  box.SetEnabled(true);
  EXPECT_TRUE(hits());
  target.SetActive(false);
  EXPECT_FALSE(hits());
  EXPECT_TRUE(physics.OverlapSphere({0, 0, 5}, 1.0f).empty());
  target.SetActive(true);
  EXPECT_TRUE(hits());
  world.Destroy(target);
  EXPECT_FALSE(hits());
}

// The pair is set as (8, 9) and read back as (9, 8), since the order of the layers doesn't matter.
// The ghost falls through the ground for 1.2 s, while the solid box on layer 10 shows that the
// ground still stops others.
TEST_F(PhysicsTest, LayerMatrixLetsIgnoredLayersPassThrough) {
  Ground(9);
  physics.IgnoreLayerCollision(8, 9);
  EXPECT_TRUE(physics.GetIgnoreLayerCollision(9, 8));
  SceneObject& ghost = Object("Ghost", {0, 2, 0}, 8);
  Box(ghost, {1, 1, 1});
  Body(ghost);
  SceneObject& solid = Object("Solid", {3, 2, 0}, 10);
  Box(solid, {1, 1, 1});
  Body(solid);
  Frames(60);
  EXPECT_NEAR(solid.transform().position().y, 0.5f, 0.03f);
  EXPECT_LT(ghost.transform().position().y, -2.0f);
}

// The matrix is folded into Bullet's broadphase bits while the layers in use fit; a level using every
// layer for static and moving colliders alike needs more, and must filter just the same.
TEST_F(PhysicsTest, TheLayerMatrixHoldsWhenEveryLayerIsInUse) {
  for (bool everyLayer : {false, true}) {
    SCOPED_TRACE(everyLayer ? "every layer in use" : "three layers in use");
    // The layer setup is different in each round, so each gets its own world, and the names
    // `world` and `physics` hide the fixture's.
    World world;
    PhysicsWorld& physics = world.GetSystem<PhysicsWorld>();
    physics.IgnoreLayerCollision(8, 9);
    auto place = [&](const char* name, const Vec3& at, int layer, const Vec3& size,
                     bool body) -> SceneObject& {
      SceneObject& o = world.CreateObject(name);
      o.transform().SetPosition(at);
      o.SetLayer(layer);
      o.AddComponent<BoxCollider>().size = size;
      if (body) o.AddComponent<Rigidbody>();
      return o;
    };
    // First, so that the bits run out before the objects under test come.
    if (everyLayer)
      for (int layer = 0; layer < 32; ++layer) {
        // One static and one moving box for each of the 32 layers, 64 in all. They stand in rows
        // at z = 15 and z = -15, on the ground but far from the two boxes under test.
        place("Pillar", {-15.0f + layer, 0.5f, 15}, layer, {0.5f, 1, 0.5f}, false);
        place("Crate", {-15.0f + layer, 0.5f, -15}, layer, {0.5f, 1, 0.5f}, true);
      }
    place("Ground", {0, -0.5f, 0}, 9, {40, 1, 40}, false);
    SceneObject& ghost = place("Ghost", {0, 2, 0}, 8, {1, 1, 1}, true);
    SceneObject& solid = place("Solid", {3, 2, 0}, 10, {1, 1, 1}, true);
    for (int i = 0; i < 60; ++i)
      world.Step(kFrame);
    EXPECT_NEAR(solid.transform().position().y, 0.5f, 0.03f);
    EXPECT_LT(ghost.transform().position().y, -2.0f);
  }
}

// A trigger or a mesh riding on a body overlaps the body's own colliders all the time: it neither
// hears nor pushes its own body.
TEST_F(PhysicsTest, PartsOfOneBodyLeaveEachOtherAlone) {
  Ground();
  SceneObject& crate = Object("Crate", {0, 0.5f, 0});
  Box(crate, {1, 1, 1});
  Rigidbody& body = Body(crate);
  auto& log = crate.AddComponent<ContactRecorder>();
  SceneObject& sensor = world.CreateObject("Sensor", crate);
  Sphere(sensor, 1.0f).isTrigger = true;
  // A flat square through the middle of the crate.
  SceneObject& plate = world.CreateObject("Plate", crate);
  plate.AddComponent<MeshCollider>().SetMesh(
      {{-0.4f, 0, -0.4f}, {0.4f, 0, -0.4f}, {0.4f, 0, 0.4f}, {-0.4f, 0, 0.4f}}, {0, 2, 1, 0, 3, 2});
  Frames(50);
  EXPECT_EQ(log.triggerEnters, std::vector<std::string>{"Ground"});
  EXPECT_LT(glm::length(body.velocity()), 0.05f);
  EXPECT_NEAR(crate.transform().position().x, 0.0f, 1e-3f);
  EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.03f);
}

// The static ground rests like the bodies asleep on it, so Bullet stops testing the pair; what it knew
// of the contact holds until something wakes the body, on a box as on a triangle mesh.
class RestingOnStatic : public PhysicsTest, public ::testing::WithParamInterface<bool> {};

// The same steps run on a box and on a mesh. A contact must last while the body sleeps, the
// sleeper must wake when hit, and it must then settle on the ground again rather than sink into
// it.
TEST_P(RestingOnStatic, ABodyAsleepOnTheGroundStillTouchesItAndABodyLandingOnItWakesIt) {
  const bool mesh = GetParam();
  SceneObject& ground = Object("Ground", {0, 0, 0});
  // Both grounds have their surface at y = 0. The box is shifted down by half its height because
  // the object itself sits at the origin.
  if (mesh)
    ground.AddComponent<MeshCollider>().SetMesh({{-20, 0, -20}, {20, 0, -20}, {20, 0, 20}, {-20, 0, 20}},
                                                {0, 2, 1, 0, 3, 2});
  else
    Box(ground, {40, 1, 40}).center = {0, -0.5f, 0};
  SceneObject& crate = Object("Crate", {0, 0.5f, 0});
  Box(crate, {1, 1, 1});
  Rigidbody& body = Body(crate);
  auto& log = crate.AddComponent<ContactRecorder>();
  Frames(150);
  // Fatal, because the checks that follow say nothing about sleep if the crate is still awake.
  ASSERT_TRUE(body.IsSleeping());

  const size_t before = log.stays.size();
  Frames(5);
  EXPECT_EQ(log.stays.size(), before + 5) << "one stay per step while it sleeps";
  EXPECT_EQ(log.stays.back().other, "Ground");
  EXPECT_NEAR(log.stays.back().contacts.at(0).normal.y, 1.0f, 1e-3f);
  EXPECT_TRUE(log.exits.empty());

  SceneObject& ball = Object("Ball", {0.3f, 3, 0});
  Sphere(ball, 0.3f);
  Body(ball, 5);
  bool woke = false;
  // Looks after each frame and stops at the first sign of waking, since the crate may fall asleep
  // again. The ball's underside drops from 2.7 to the crate's top at 1, well within 60 frames.
  for (int frame = 0; frame < 60 && !woke; ++frame) {
    Frames(1);
    woke = !body.IsSleeping();
  }
  EXPECT_TRUE(woke) << "the ball landed on the crate";
  Frames(200);
  EXPECT_TRUE(body.IsSleeping()) << "and it settled again";
  EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.03f) << "on the ground, not in it";
  // Cleared so that only the stays of the next step count. The ball may be touching the crate too,
  // so the ground is looked for among them and not expected to be last.
  log.stays.clear();
  Frames(1);
  EXPECT_TRUE(std::any_of(log.stays.begin(), log.stays.end(), [](const auto& s) {
    return s.other == "Ground";
  })) << "asleep again on the ground it touches";
}

// Runs the test once with false and once with true, and gives the two runs readable names.
INSTANTIATE_TEST_SUITE_P(Grounds, RestingOnStatic, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "TriangleMesh" : "Box"; });

// Bullet keeps a sleeping body where it is when what it lies on leaves the world; ours falls.
TEST_F(PhysicsTest, ABodyAsleepOnAColliderThatGoesFallsWhetherItIsDestroyedOrSwitchedOff) {
  struct Case {
    const char* how;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*remove)(World&, SceneObject&);
  };
  const Case cases[] = {
      {"destroyed", [](World& w, SceneObject& slab) { w.Destroy(slab); }},
      {"switched off",
       [](World&, SceneObject& slab) { slab.GetComponent<BoxCollider>()->SetEnabled(false); }},
      {"deactivated", [](World&, SceneObject& slab) { slab.SetActive(false); }},
  };
  Ground();
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The columns are 5 apart and the slabs 2 wide, so a crate or slab from one case can't touch
    // those of the next, though they stay in the world.
    const float x = 5.0f * static_cast<float>(i);
    SceneObject& slab = Object("Slab", {x, 2.25f, 0});
    Box(slab, {2, 0.5f, 2});
    SceneObject& crate = Object("Crate", {x, 3.0f, 0});
    Box(crate, {1, 1, 1});
    Rigidbody& body = Body(crate);
    Frames(150);
    ASSERT_TRUE(body.IsSleeping()) << cases[i].how;
    cases[i].remove(world, slab);
    Frames(60);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.05f)
        << "the slab " << cases[i].how << ": on the ground";
  }
}

// Builds a pile from a fixed seed, runs it and reduces the final poses to one number. Random
// values come only from the world's own generator, and objects are made and hashed in index order,
// so two runs differ only if the simulation itself does.
uint64_t RunPileAndHash(int frames) {
  World world(7);
  world.GetSystem<PhysicsWorld>();
  SceneObject& ground = world.CreateObject("Ground");
  ground.transform().SetPosition({0, -0.5f, 0});
  ground.AddComponent<BoxCollider>().size = {40, 1, 40};
  std::vector<SceneObject*> bodies;
  for (int i = 0; i < 30; ++i) {
    SceneObject& o = world.CreateObject("B" + std::to_string(i));
    Vec3 jitter = world.random().InsideUnitSphere() * 0.4f;
    o.transform().SetPosition(Vec3((i % 3) * 0.7f, 1.0f + i * 1.1f, (i % 2) * 0.5f) + jitter);
    // The two draws sit in a braced list, which C++ evaluates from left to right. As ordinary
    // function arguments their order would be unspecified, and the pile could differ between
    // compilers.
    o.transform().SetEulerAngles({world.random().Range(0.0f, 90.0f), world.random().Range(0.0f, 90.0f), 0});
    if (i % 3 == 0)
      o.AddComponent<BoxCollider>().size = {1, 0.6f, 0.8f};
    else if (i % 3 == 1)
      o.AddComponent<SphereCollider>().radius = 0.4f;
    else
      o.AddComponent<CapsuleCollider>().radius = 0.3f;
    // Masses cycle through 1 to 4 while shapes cycle through three kinds, so the combinations
    // repeat only every 12 bodies.
    o.AddComponent<Rigidbody>().mass = 1.0f + i % 4;
    bodies.push_back(&o);
  }
  for (int f = 0; f < frames; ++f)
    world.Step(0.02f);
  uint64_t hash = 1469598103934665603ull;
  auto mix = [&](float v) {
    // Hashes the float's bits rather than a rounded value, so a difference in the last bit counts.
    // The multiplication makes the order of the values matter, and its unsigned overflow wraps in
    // a defined way.
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    hash = (hash ^ bits) * 1099511628211ull;
  };
  for (SceneObject* o : bodies) {
    Vec3 p = o->transform().position();
    Quat q = o->transform().rotation();
    for (float v : {p.x, p.y, p.z, q.w, q.x, q.y, q.z})
      mix(v);
  }
  return hash;
}

TEST(PhysicsDeterminism, TheSamePileHashesTheSameTwice) {
  uint64_t first = RunPileAndHash(150);
  EXPECT_EQ(first, RunPileAndHash(150));
  // Guards against a hash that ignores the poses: stopping one step earlier must give a different
  // number, which needs the pile still to be moving by then.
  EXPECT_NE(first, RunPileAndHash(149)) << "the hash sees the motion";
}

TEST_F(PhysicsTest, SceneSettingsSetGravityAndTheMatrixAndRejectBadData) {
  // The handler is looked up by section name, as registered, and called directly, so no scene file
  // is needed.
  const SceneSettingsHandler* handler = FindSceneSettings("physics");
  ASSERT_NE(handler, nullptr);
  Diagnostics diagnostics;
  LoadContext ctx(world, diagnostics, "level.json");
  (*handler)(world,
             Json::parse(R"({"gravity": [0, -20, 0], "ignore": [[11, 13]], "queriesHitTriggers": false})"),
             ctx);
  EXPECT_TRUE(diagnostics.ok()) << diagnostics.ToString();
  EXPECT_EQ(physics.gravity(), Vec3(0, -20, 0));
  // The file lists the pair as [11, 13]; reading it the other way round shows that it holds in
  // both directions. Layer 12 shows that the neighbours are left alone.
  EXPECT_TRUE(physics.GetIgnoreLayerCollision(13, 11));
  EXPECT_FALSE(physics.GetIgnoreLayerCollision(11, 12));
  EXPECT_FALSE(physics.queriesHitTriggers);

  struct Bad {
    const char* json;
    const char* mentions;
  };
  // A wrong value type, a layer above 31 and a misspelled key. The message must contain the path
  // or key at fault, such as /ignore/0 for the first pair in the list.
  for (const Bad& bad :
       {Bad{R"({"gravity": [0, "down", 0]})", "/gravity"}, Bad{R"({"ignore": [[11, 40]]})", "/ignore/0"},
        Bad{R"({"gravty": [0, -1, 0]})", "gravty"}}) {
    // Fresh diagnostics for each section, so an earlier error can't make a later one appear to be
    // reported.
    Diagnostics d;
    LoadContext c(world, d, "bad.json");
    (*handler)(world, Json::parse(bad.json), c);
    ASSERT_FALSE(d.ok()) << bad.json;
    EXPECT_NE(d.ToString().find(bad.mentions), std::string::npos) << d.ToString();
  }
  EXPECT_EQ(physics.gravity(), Vec3(0, -20, 0)) << "bad sections change nothing";
}

}  // namespace
}  // namespace wf
