// Ray casts, ray-cast-all and overlaps against a row of colliders on different layers, a trigger, an
// inactive object and a compound body.
#include <algorithm>
#include <optional>
#include <set>

#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsFixture.h"

namespace wf {
namespace {

using test::PhysicsTest;
using Names = std::set<std::string>;

// The set makes the comparison independent of hit order, but it also hides duplicates. Callers
// therefore check the size of the original list too.
Names NamesOf(const std::vector<RaycastHit>& hits) {
  Names names;
  for (const auto& h : hits)
    names.insert(h.collider->object().name());
  return names;
}
Names NamesOf(const std::vector<Collider*>& colliders) {
  Names names;
  for (Collider* c : colliders)
    names.insert(c->object().name());
  return names;
}

// Along +Z from the origin: Near (box, layer 0) at 5, Zone (trigger, layer 0) at 7.5, Mid (sphere,
// layer 11) at 10, Far (capsule, layer 13) at 15, then a kinematic body Gorilla (layer 13) at 20 with
// a child collider Arm (layer 23) at 22. Hidden (inactive, layer 0) sits at 3.
class QueryTest : public PhysicsTest {
 protected:
  // No step is run here, so the queries themselves must pick up the new colliders. The front faces
  // are 0.5 before the centres: 4.5, 7, 9.5, 14.5, 19.5 and 21.5. Arm's local offset of 2 puts it
  // at z = 22. Hidden, at 3, would be the nearest hit if inactive objects counted.
  void SetUp() override {
    Box(Object("Near", {0, 0, 5}), {1, 1, 1});
    Box(Object("Zone", {0, 0, 7.5f}), {1, 1, 1}).isTrigger = true;
    Sphere(Object("Mid", {0, 0, 10}, 11), 0.5f);
    auto& capsule = Object("Far", {0, 0, 15}, 13).AddComponent<CapsuleCollider>();
    capsule.radius = 0.5f;
    SceneObject& gorilla = Object("Gorilla", {0, 0, 20}, 13);
    Box(gorilla, {1, 1, 1});
    Body(gorilla).isKinematic = true;
    SceneObject& arm = world.CreateObject("Arm", gorilla);
    arm.SetLayer(23);
    arm.transform().SetLocalPosition({0, 0, 2});
    Box(arm, {1, 1, 1});
    SceneObject& hidden = Object("Hidden", {0, 0, 3});
    Box(hidden, {1, 1, 1});
    hidden.SetActive(false);
  }
};

TEST_F(QueryTest, RaycastAndRaycastAllRespectLayerMasksTriggersAndLength) {
  struct Case {
    uint32_t mask;
    QueryTriggers triggers;
    float length;
    const char* closest;  // null: no hit
    float closestDistance;
    Names all;
  };
  // The masks pick out layers: 11 and 13 start at Mid, 9.5 away, and 23 leaves only Arm. Length 9
  // reaches Zone's front at 7 but not Mid's at 9.5. Layers 2 and 5 hold no collider, so that case
  // finds nothing. Zone appears only where triggers aren't ignored and layer 0 is in the mask.
  const Case cases[] = {
      {kAllLayers,
       QueryTriggers::UseGlobal,
       100,
       "Near",
       4.5f,
       {"Near", "Zone", "Mid", "Far", "Gorilla", "Arm"}},
      {kAllLayers, QueryTriggers::Ignore, 100, "Near", 4.5f, {"Near", "Mid", "Far", "Gorilla", "Arm"}},
      {LayerMask::GetMask({11, 13}), QueryTriggers::UseGlobal, 100, "Mid", 9.5f, {"Mid", "Far", "Gorilla"}},
      {LayerMask::GetMask({23}), QueryTriggers::UseGlobal, 100, "Arm", 21.5f, {"Arm"}},
      {LayerMask::GetMask({0}), QueryTriggers::Ignore, 100, "Near", 4.5f, {"Near"}},
      {kAllLayers, QueryTriggers::UseGlobal, 9.0f, "Near", 4.5f, {"Near", "Zone"}},
      {LayerMask::GetMask({2, 5}), QueryTriggers::UseGlobal, 100, nullptr, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mask " << c.mask << " length " << c.length);
    RaycastHit hit;
    // The direction is deliberately not of unit length. Distances must still come out in world
    // units: 4.5 to Near, not 2.25 multiples of (0, 0, 2).
    bool found = Physics::Raycast({0, 0, 0}, {0, 0, 2}, hit, c.length, c.mask, c.triggers);
    ASSERT_EQ(found, c.closest != nullptr);
    if (found) {
      EXPECT_EQ(hit.collider->object().name(), c.closest);
      EXPECT_NEAR(hit.distance, c.closestDistance, 1e-3f);
      // The ray starts at z = 0 and runs along +Z, so the hit point's z equals the distance. The
      // normal points back towards the origin.
      EXPECT_NEAR(hit.point.z, c.closestDistance, 1e-3f);
      EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    }
    std::vector<RaycastHit> all = Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, c.length, c.mask, c.triggers);
    EXPECT_EQ(NamesOf(all), c.all);
    EXPECT_EQ(all.size(), c.all.size()) << "one hit per collider";
    for (const RaycastHit& h : all) {
      // Each collider here is centred on its object and reaches 0.5 towards the ray, so its front
      // can be worked out from the object's position.
      float front = h.collider->object().transform().position().z - 0.5f;
      EXPECT_NEAR(h.distance, front, 1e-3f) << h.collider->object().name();
    }
    // The same hits nearest first, the closest one leading.
    std::vector<RaycastHit> sorted =
        Physics::RaycastAllByDistance({0, 0, 0}, {0, 0, 1}, c.length, c.mask, c.triggers);
    EXPECT_EQ(NamesOf(sorted), c.all);
    ASSERT_EQ(sorted.size(), all.size());
    // Strictly less, because no two fronts are at the same distance.
    for (size_t i = 1; i < sorted.size(); ++i)
      EXPECT_LT(sorted[i - 1].distance, sorted[i].distance) << sorted[i].collider->object().name();
    // Guards front(), which must not be called on the empty list of the case without hits.
    if (c.closest) {
      EXPECT_EQ(sorted.front().collider->object().name(), c.closest);
    }
  }
}

// The layer mask lets the ray pass Gorilla's own box and stop at Arm. The collider reported is the
// child's, while the body and the transform are those of the parent that carries it.
TEST_F(QueryTest, AHitOnAChildColliderReportsItsBodyAndTheBodysTransform) {
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, LayerMask::GetMask({23})));
  SceneObject* gorilla = world.Find("Gorilla");
  ASSERT_NE(gorilla, nullptr);
  EXPECT_EQ(hit.collider->object().name(), "Arm");
  EXPECT_EQ(hit.rigidbody, gorilla->GetComponent<Rigidbody>());
  EXPECT_EQ(hit.transform, &gorilla->transform());
  EXPECT_EQ(hit.collider->attachedRigidbody(), hit.rigidbody);
  // The probe spans z = 21.8 to 22.2, inside Arm's 21.5 to 22.5 and clear of Gorilla, which ends
  // at 20.5.
  std::vector<Collider*> touching = Physics::OverlapSphere({0, 0, 22}, 0.2f);
  ASSERT_EQ(touching.size(), 1u);
  EXPECT_EQ(touching[0]->object().name(), "Arm");
}

// The body a hit reports follows re-parenting and bodies coming and going at once, with no frame
// between the change and the ray.
TEST_F(QueryTest, AHitReportsTheBodyItsColliderHangsUnderAtTheMomentOfTheRay) {
  SceneObject* gorilla = world.Find("Gorilla");
  SceneObject* arm = world.Find("Arm");
  ASSERT_NE(gorilla, nullptr);
  ASSERT_NE(arm, nullptr);
  Rigidbody* gorillaBody = gorilla->GetComponent<Rigidbody>();
  const uint32_t armLayer = LayerMask::GetMask({23});
  // The two empty answers differ: nullopt means that the ray missed, while a null pointer means
  // that it hit a collider with no body. Comparing with nullptr therefore can't pass on a miss.
  // The checks inside are EXPECTs because the fatal ASSERT forms can't be used in a function that
  // returns a value.
  auto bodyHit = [&]() -> std::optional<Rigidbody*> {
    RaycastHit hit;
    if (!Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, armLayer)) return std::nullopt;
    EXPECT_EQ(hit.collider->object().name(), "Arm");
    EXPECT_EQ(hit.transform, hit.rigidbody ? &hit.rigidbody->transform() : &arm->transform());
    std::vector<RaycastHit> all = Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 100, armLayer);
    EXPECT_EQ(all.size(), 1u);
    if (!all.empty()) {
      EXPECT_EQ(all[0].rigidbody, hit.rigidbody);
    }
    return hit.rigidbody;
  };
  ASSERT_EQ(bodyHit(), gorillaBody);

  // The crate has no collider, so it can't block the ray. Re-parenting keeps Arm's world position,
  // and the same ray goes on hitting it throughout.
  SceneObject& crate = Object("Crate", {0, 0, 30});
  Rigidbody& crateBody = Body(crate);
  crateBody.isKinematic = true;
  arm->transform().SetParent(&crate.transform());
  EXPECT_EQ(bodyHit(), &crateBody) << "moved under another body";
  arm->transform().SetParent(nullptr);
  EXPECT_EQ(bodyHit(), nullptr) << "on its own";
  // The one step in this test, to show that stepping doesn't bring the former body back.
  Frames(1);
  EXPECT_EQ(bodyHit(), nullptr) << "still on its own after a step";
  arm->transform().SetParent(&crate.transform());
  // A disabled body doesn't claim the colliders below it: Arm is still hit, but reported without a
  // body, until the body is enabled again.
  crateBody.SetEnabled(false);
  EXPECT_EQ(bodyHit(), nullptr) << "under a disabled body";
  crateBody.SetEnabled(true);
  EXPECT_EQ(bodyHit(), &crateBody) << "under a body enabled again";
}

class OverlapTest : public PhysicsTest {};

// The query sphere has radius 1, so a sphere of radius 0.25 touches it when its centre is closer
// than 1.25: 1.2 is in, 1.3 is out. These pairs lie close to the limit so that a test of bounding
// boxes alone, or a small error in size, would show.
TEST_F(OverlapTest, SphereAndRotatedBoxFindExactlyTheCollidersTheyTouch) {
  Sphere(Object("Touching", {1.2f, 0, 0}), 0.25f);  // 0.05 inside a radius-1 sphere at the origin
  Sphere(Object("JustOutside", {1.3f, 0, 0}), 0.25f);
  Sphere(Object("Layer5", {0, 0.9f, 0}, 5), 0.25f);
  Sphere(Object("Trigger", {0, 0, -1}), 0.25f).isTrigger = true;
  Sphere(Object("OnAxis", {2, 0, -2}), 0.25f);   // along the rotated box's long axis
  Sphere(Object("OffAxis", {2, 0, 2}), 0.25f);   // inside its world bounds, outside the box itself
  Sphere(Object("Above", {0, 1.5f, 0}), 0.25f);  // over the box's thin side

  struct Case {
    const char* query;
    uint32_t mask;
    QueryTriggers triggers;
    Names expected;
  };
  // The box reaches 3 along its long axis and 0.5 across it. OnAxis is 2.83 along that axis, so it
  // is inside, and OffAxis is as far out sideways. Layer5 has its underside at 0.9 - 0.25 = 0.65,
  // above the box's top at 0.5, and Above is higher still.
  const Case cases[] = {
      {"sphere", kAllLayers, QueryTriggers::UseGlobal, {"Touching", "Layer5", "Trigger"}},
      {"sphere", ~LayerMask::GetMask({5}).value, QueryTriggers::UseGlobal, {"Touching", "Trigger"}},
      {"sphere", kAllLayers, QueryTriggers::Ignore, {"Touching", "Layer5"}},
      // Trigger: 0.707 from the long axis, within 0.5 + 0.25; Touching: 0.85, outside.
      {"box", kAllLayers, QueryTriggers::UseGlobal, {"Trigger", "OnAxis"}},
      {"box", kAllLayers, QueryTriggers::Ignore, {"OnAxis"}},
  };
  // Local +X of a 45 degree yaw is world (0.707, 0, -0.707).
  const Quat yaw45 = FromEuler({0, 45, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.query << " mask " << c.mask);
    std::vector<Collider*> found =
        std::string(c.query) == "sphere"
            ? physics.OverlapSphere({0, 0, 0}, 1.0f, c.mask, c.triggers)
            : physics.OverlapBox({0, 0, 0}, {3.0f, 0.5f, 0.5f}, yaw45, c.mask, c.triggers);
    EXPECT_EQ(NamesOf(found), c.expected);
    EXPECT_EQ(found.size(), c.expected.size()) << "each collider once";
  }
}

}  // namespace
}  // namespace wf

namespace wf {
namespace {

// The rays are 5 long, too short to reach the next shape: from the origin to z = 5, where the ball
// begins at 9. Each can therefore only meet the collider it starts in, and both the single and the
// collecting query must report nothing.
TEST_F(OverlapTest, ARayStartingInsideAColliderDoesNotHitIt) {
  Box(Object("Box", {0, 0, 0}), {2, 2, 2});
  Sphere(Object("Ball", {0, 0, 10}), 1);
  Object("Capsule", {0, 0, 20}).AddComponent<CapsuleCollider>();
  for (Vec3 origin : {Vec3(0, 0, 0), Vec3(0, 0, 10), Vec3(0, 0, 20)}) {
    EXPECT_TRUE(physics.RaycastAll(origin, {0, 0, 1}, 5).empty()) << ToString(origin);
    EXPECT_FALSE(physics.Raycast(origin, {0, 0, 1}, nullptr, 5)) << ToString(origin);
  }
  RaycastHit hit;
  // From z = 5 the box is behind the ray and the ball's near side is 4 ahead, well before the
  // capsule.
  ASSERT_TRUE(physics.Raycast({0, 0, 5}, {0, 0, 1}, &hit, 20));
  EXPECT_EQ(hit.collider->object().name(), "Ball") << "but it does from outside";
}

}  // namespace
}  // namespace wf
