// Compound bodies, mesh colliders, and the scene-data descriptions of the physics components.
#include <functional>
#include <optional>
#include <vector>

#include "platform/core/JsonCodec.h"
#include "platform/physics/FixedJoint.h"
#include "platform/physics/LayerMaskCodec.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsFixture.h"

namespace wf {
namespace {

using test::ContactRecorder;
using test::PhysicsTest;

// The foot's underside is 1 + 0.5 = 1.5 below the root, so a standing body puts the root at y =
// 1.5 and the head, one unit above the root, at 2.5. Root and foot each carry a recorder, which
// shows that a child collider's contact is delivered to both objects.
TEST_F(PhysicsTest, ABodyMovesWithTheCollidersOfItsChildrenAndBothHearItsContacts) {
  Ground();
  SceneObject& root = Object("Walker", {0, 4, 0});
  Rigidbody& body = Body(root, 10);
  // Without this the tall body, balanced on a single sphere, could topple, and the heights below
  // would no longer follow from the offsets.
  body.freezeRotation = true;
  auto& rootLog = root.AddComponent<ContactRecorder>();
  SceneObject& foot = world.CreateObject("Foot", root);
  foot.transform().SetLocalPosition({0, -1, 0});
  SphereCollider& footShape = Sphere(foot, 0.5f);
  auto& footLog = foot.AddComponent<ContactRecorder>();
  SceneObject& head = world.CreateObject("Head", root);
  head.transform().SetLocalPosition({0, 1, 0});
  Box(head, {1, 1, 1});

  // 120 frames are 2.4 s, enough for the foot to fall its 2.5 units and come to rest.
  Frames(120);
  EXPECT_NEAR(footShape.bounds().min().y, 0.0f, 0.03f) << "the foot stands on the ground";
  EXPECT_NEAR(root.transform().position().y, 1.5f, 0.03f);
  EXPECT_NEAR(head.transform().position().y, 2.5f, 0.03f) << "the head rode along";
  EXPECT_EQ(footShape.attachedRigidbody(), &body);
  ASSERT_FALSE(footLog.stays.empty());
  ASSERT_FALSE(rootLog.stays.empty()) << "the body's object hears its child's contacts";
  EXPECT_EQ(rootLog.stays.back().other, "Ground");
}

// A kinematic body's one collider on its own object is Bullet's shape itself; a second collider, or
// one taken away, changes how the body is built. Rays, overlaps and contacts name the right collider
// throughout.
TEST_F(PhysicsTest, AKinematicBodysCollidersAreHitFoundAndTouchedAsTheyComeAndGo) {
  Ground();
  // The crate spans y = 0 to 1. The knob, at 0.5 + 0.75 = 1.25 with radius 0.25, spans 1.0 to 1.5
  // on top of it. The knob covers x from 0.05 to 0.55 and the ball from -0.5 to -0.1, so the two
  // stay apart and x = 0.3 probes the knob without meeting the ball.
  SceneObject& crate = Object("Crate", {0, 0.5f, 0});
  BoxCollider& shell = Box(crate, {1, 1, 1});
  Rigidbody& body = Body(crate);
  body.isKinematic = true;
  SceneObject& lid = world.CreateObject("Lid", crate);
  lid.transform().SetLocalPosition({0.3f, 0.75f, 0});
  SphereCollider& knob = Sphere(lid, 0.25f);
  // Switched off before the first step, so the body starts with the shell as its one active
  // collider.
  knob.SetEnabled(false);
  SceneObject& ball = Object("Ball", {-0.3f, 2, 0});
  SphereCollider& ballShape = Sphere(ball, 0.2f);
  Body(ball);
  auto& log = ball.AddComponent<ContactRecorder>();

  // What a ray straight down at x finds, and whether it is part of the crate's body.
  auto below = [&](float x) {
    // The ray runs from y = 5 down to -5, so when nothing of the crate is in the way it still ends
    // on the ground. A result of "nothing" would mean that the ground was missed too.
    RaycastHit hit;
    if (!Physics::Raycast({x, 5, 0}, {0, -1, 0}, hit, 10)) return std::string("nothing");
    return hit.collider->object().name() + (hit.rigidbody == &body ? " (crate's body)" : "");
  };
  // The names go into a vector rather than a set, so a collider found twice fails the comparison.
  auto touching = [&](const Vec3& at) {
    std::vector<std::string> names;
    for (Collider* c : Physics::OverlapSphere(at, 0.05f))
      names.push_back(c->object().name());
    return names;
  };
  using Names = std::vector<std::string>;

  Frames(40);
  EXPECT_NEAR(ballShape.bounds().min().y, 1.0f, 0.03f) << "the ball rests on the crate";
  ASSERT_FALSE(log.stays.empty());
  EXPECT_EQ(log.stays.back().other, "Crate");
  EXPECT_EQ(below(0.3f), "Crate (crate's body)");
  EXPECT_EQ(touching({0.3f, 0.5f, 0}), Names{"Crate"});

  // Adding the second collider must not lose the first. The ray now stops at the knob's top, 1.5,
  // before the shell's, 1.0. The probe at y = 1.25 is 0.2 clear of the shell, and the one at 0.5
  // is well below the knob, so each overlap can name only one collider.
  knob.SetEnabled(true);
  Frames(1);
  EXPECT_EQ(below(0.3f), "Lid (crate's body)") << "the knob rides on the crate";
  EXPECT_EQ(touching({0.3f, 1.25f, 0}), Names{"Lid"});
  EXPECT_EQ(touching({0.3f, 0.5f, 0}), Names{"Crate"});

  // With both off, the body is left without a shape. The ball then has nothing under it but the
  // ground, 1 unit lower, and 40 frames (0.8 s) cover that fall.
  shell.SetEnabled(false);
  knob.SetEnabled(false);
  Frames(1);
  EXPECT_EQ(below(0.3f), "Ground") << "a body with no collider left is hit nowhere";
  EXPECT_TRUE(touching({0.3f, 0.5f, 0}).empty());
  Frames(40);
  EXPECT_NEAR(ballShape.bounds().min().y, 0.0f, 0.03f) << "the ball fell through to the ground";
  EXPECT_EQ(log.stays.back().other, "Ground");

  // The ball now lies where the shell comes back, but the probes at x = 0.3 are clear of it, and
  // they are made after a single step.
  shell.SetEnabled(true);
  Frames(1);
  EXPECT_EQ(below(0.3f), "Crate (crate's body)");
  EXPECT_EQ(touching({0.3f, 0.5f, 0}), Names{"Crate"});
}

// The two opposite rays at x = z = 5 cross the same triangle, so only the side they come from
// tells them apart. The ball at x = z = 1 is out of their way.
TEST_F(PhysicsTest, ABallLandsOnAMeshAndRaysSeeOnlyItsFrontFaces) {
  SceneObject& floor = Object("Floor", {0, 0, 0});
  // A triangle faces the way (v1 - v0) x (v2 - v0) points. For 0, 1, 2 that is (0, 0, 20) x (20,
  // 0, 0) = (0, 400, 0), which is up. Swapping two indices of a triangle would turn it to face
  // down.
  auto& mesh = floor.AddComponent<MeshCollider>();
  // A 20 x 20 quad at y = 0 whose front faces up.
  mesh.SetMesh({{-10, 0, -10}, {-10, 0, 10}, {10, 0, -10}, {10, 0, 10}}, {0, 1, 2, 2, 1, 3});
  SceneObject& ball = Object("Ball", {1, 3, 1});
  SphereCollider& sphere = Sphere(ball, 0.5f);
  Body(ball);
  Frames(100);
  EXPECT_NEAR(sphere.bounds().min().y, 0.0f, 0.05f);
  EXPECT_TRUE(physics.Raycast({5, 5, 5}, {0, -1, 0}, nullptr, 10));
  EXPECT_FALSE(physics.Raycast({5, -5, 5}, {0, 1, 0}, nullptr, 10));
  // Extents are half sizes, so the 20-wide quad gives 10.
  EXPECT_NEAR(mesh.bounds().extents.x, 10.0f, 1e-5f);
}

// Each field is found by its type's registered name, read from JSON into a new instance, then
// written back and compared with the input. This catches a component or field that isn't
// registered as well as a reader and writer that disagree.
TEST(PhysicsDescriptions, SceneDataSetsEveryComponentsFields) {
  World world;
  struct Case {
    const char* type;
    const char* field;
    const char* json;
  };
  const Case cases[] = {
      {"BoxCollider", "size", "[1,2,3]"},
      {"BoxCollider", "isTrigger", "true"},
      {"BoxCollider", "center", "[0,1,0]"},
      {"SphereCollider", "radius", "0.25"},
      {"CapsuleCollider", "height", "3"},
      {"CapsuleCollider", "direction", "2"},
      {"MeshCollider", "indices", "[0,1,2]"},
      {"MeshCollider", "vertices", "[[0,0,0],[0,0,1],[1,0,0]]"},
      {"TerrainCollider", "heights", "[0,1,2,3]"},
      {"TerrainCollider", "cellSize", "2"},
      {"Rigidbody", "mass", "80"},
      {"Rigidbody", "isKinematic", "true"},
      {"Rigidbody", "freezeRotation", "true"},
      {"FixedJoint", "breakForce", "100"},
      {"BallJoint", "anchor", "[0,0.5,0]"},
      {"BallJoint", "swingLimit", "45"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << "." << c.field);
    const TypeInfo* info = TypeRegistry::Get().Find(c.type);
    // These checks are fatal because the lines after them use the pointers. The first missing
    // entry therefore ends the test, and the trace names the type and field.
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(info->isComponent && info->create);
    const FieldInfo* field = info->FindField(c.field);
    ASSERT_NE(field, nullptr);
    std::unique_ptr<Object> instance = info->create();
    Diagnostics diagnostics;
    LoadContext ctx(world, diagnostics, "scene.json");
    // Fractions in the table, such as 0.25 and 0.5, are exact in binary, so the equality below
    // doesn't depend on rounding.
    Json value = Json::parse(c.json);
    ASSERT_TRUE(field->read(instance.get(), value, ctx)) << diagnostics.ToString();
    EXPECT_EQ(field->write(instance.get()), value);
  }
}

TEST(PhysicsDescriptions, LayerMasksReadAsNumbersOrLayerListsAndBadOnesAreReported) {
  World world;
  struct Case {
    const char* json;
    bool ok;
    uint32_t bits;
  };
  // A list sets one bit per layer: 0, 11 and 13 give 1 + 2048 + 8192 = 10241. A plain number is
  // the mask itself, so 8192 is layer 13 alone. An empty list is valid and selects nothing. Layer
  // 32 is refused because the bits run from 0 to 31.
  const Case cases[] = {
      {"[0, 11, 13]", true, (1u << 0) | (1u << 11) | (1u << 13)},
      {"8192", true, 8192},
      {"[]", true, 0},
      {"[32]", false, 0},
      {"\"Ground\"", false, 0},
  };
  for (const Case& c : cases) {
    Diagnostics diagnostics;
    LoadContext ctx(world, diagnostics, "scene.json");
    LayerMask mask;
    // The return value and the diagnostics must agree, so a mask can't be refused without a
    // message, nor accepted with one.
    EXPECT_EQ(Codec<LayerMask>::Read(Json::parse(c.json), mask, ctx), c.ok) << c.json;
    EXPECT_EQ(diagnostics.ok(), c.ok) << c.json;
    // The mask is compared only after a successful read; nothing is expected of its value after a
    // refused one.
    if (c.ok) {
      EXPECT_EQ(mask.value, c.bits) << c.json;
    }
  }
  EXPECT_EQ(LayerMask::GetMask({0, 11, 13}).value, (1u << 0) | (1u << 11) | (1u << 13));
  EXPECT_TRUE(LayerMask::GetMask({13}).Contains(13));
  EXPECT_FALSE(LayerMask::GetMask({13}).Contains(12));
}

// Colliders are compared with what Bullet holds at every step, so an edit to a live one takes effect at
// the next step or query, whichever comes first.
TEST_F(PhysicsTest, EditsToALiveColliderReachTheShapeAtTheNextStep) {
  struct Case {
    const char* name;
    // The holder is passed along with the box because one edit is made to the parent, not to the
    // collider or its own object.
    std::function<void(SceneObject& holder, BoxCollider& box)> edit;
    std::optional<float> top;  // where a ray down the middle meets it, or nothing
  };
  // The unedited box has its top at 0.5. A height of 4 moves it to 2, a centre raised by 1 gives 1
  // + 0.5 = 1.5, and a parent scale of 3 gives 0.5 x 3 = 1.5. The trigger and layer edits leave
  // the shape alone but make the ray below pass through it.
  const std::vector<Case> cases = {
      {"nothing", [](SceneObject&, BoxCollider&) {}, 0.5f},
      {"size",
       [](SceneObject&, BoxCollider& box) {
         box.size = {1, 4, 1};
       },
       2.0f},
      {"center",
       [](SceneObject&, BoxCollider& box) {
         box.center = {0, 1, 0};
       },
       1.5f},
      {"parent's scale",
       [](SceneObject& holder, BoxCollider&) {
         holder.transform().SetLocalScale({1, 3, 1});
       },
       1.5f},
      {"trigger", [](SceneObject&, BoxCollider& box) { box.isTrigger = true; }, std::nullopt},
      {"layer", [](SceneObject&, BoxCollider& box) { box.object().SetLayer(8); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject& holder = Object("Holder", {0, 0, 0});
    SceneObject& child = world.CreateObject("Box", holder);
    BoxCollider& box = Box(child, {1, 1, 1});
    // The collider must already be in Bullet before the edit. Otherwise the edit would simply be
    // part of building it for the first time.
    Frames(1);
    c.edit(holder, box);
    Frames(1);
    // The mask leaves out layer 8 and triggers are ignored, so those two edits show up as a miss.
    RaycastHit hit;
    const bool found =
        physics.Raycast({0, 10, 0}, {0, -1, 0}, &hit, 20.0f, ~(1u << 8), QueryTriggers::Ignore);
    EXPECT_EQ(found, c.top.has_value());
    if (found && c.top) {
      EXPECT_NEAR(hit.point.y, *c.top, 1e-3f);
    }
    // Removed at once, so that the next case's ray down the same line meets only its own box.
    world.DestroyImmediate(holder);
  }

  // Hung under a falling body, a static collider becomes part of it (no longer an object of its own in
  // Bullet) and falls with it.
  SceneObject& post = Object("Post", {0, 0, 0});
  Box(post, {1, 1, 1});
  SceneObject& crate = Object("Crate", {5, 10, 0});
  Box(crate, {1, 1, 1});
  Rigidbody& body = Body(crate);
  Frames(1);
  // Counted after a step, when the post and the crate are separate objects in Bullet. Joining them
  // must lower the count by exactly one.
  const int objects = physics.collisionObjectCount();
  post.transform().SetParent(&crate.transform());
  Frames(10);
  EXPECT_EQ(physics.collisionObjectCount(), objects - 1);
  RaycastHit hit;
  // The post keeps its world position when re-parented, so the ray down x = 0 still finds it. Its
  // top started at 0.5, and a hit below 0.45 shows that it falls with the crate's body.
  ASSERT_TRUE(physics.Raycast({0, 10, 0}, {0, -1, 0}, &hit, 20.0f));
  EXPECT_EQ(hit.rigidbody, &body);
  EXPECT_LT(hit.point.y, 0.45f);
}

}  // namespace
}  // namespace wf
