// The cached world matrix of Transform against one composed from scratch, over a few hundred random
// moves and re-parents of a small hierarchy in a real World: a cache keyed by the wrong version would
// hand back a matrix from before a move of the transform or of one of its ancestors.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"

namespace wf {
namespace {

Mat4 ComposedFromScratch(const Transform& t) {
  const Mat4 local = glm::translate(Mat4(1), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
                     glm::scale(Mat4(1), t.localScale());
  return t.parent() ? ComposedFromScratch(*t.parent()) * local : local;
}

float LargestDifference(const Mat4& a, const Mat4& b) {
  float largest = 0;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      largest = std::max(largest, std::abs(a[c][r] - b[c][r]));
  return largest;
}

TEST(TransformCache, WorldMatrixFollowsEveryRandomChange) {
  World world;
  std::vector<Transform*> all;
  SceneObject& a = world.CreateObject("A");
  SceneObject& b = world.CreateObject("B", a);
  SceneObject& c = world.CreateObject("C", b);
  SceneObject& d = world.CreateObject("D", a);
  SceneObject& e = world.CreateObject("E");
  SceneObject& f = world.CreateObject("F", e);
  SceneObject& g = world.CreateObject("G", c);
  for (SceneObject* o : {&a, &b, &c, &d, &e, &f, &g})
    all.push_back(&o->transform());

  std::mt19937 random(20261223);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  auto vec = [&](float lo, float hi) { return Vec3{uniform(lo, hi), uniform(lo, hi), uniform(lo, hi)}; };
  auto quat = [&] {
    return glm::angleAxis(uniform(-kPi, kPi), glm::normalize(vec(-1, 1) + Vec3{0, 1e-3f, 0}));
  };

  int reparents = 0;
  for (int change = 0; change < 300; ++change) {
    Transform& t = *all[pick(all.size())];
    const int kind = static_cast<int>(pick(7));
    switch (kind) {
      case 0:
        t.SetLocalPosition(vec(-5, 5));
        break;
      case 1:
        t.SetLocalRotation(quat());
        break;
      case 2:
        // Non-uniform, so a wrong order of parent and local shows.
        t.SetLocalScale(vec(0.6f, 1.6f));
        break;
      case 3:
        t.SetPosition(vec(-8, 8));
        break;
      case 4:
      case 5: {
        Transform* parent = all[pick(all.size())];
        const bool keepWorld = kind == 4;
        const Vec3 before = t.position();
        const bool allowed = parent != &t && !parent->IsChildOf(t);
        t.SetParent(parent, keepWorld);
        if (allowed) {
          ++reparents;
          EXPECT_EQ(t.parent(), parent);
          if (keepWorld) {
            const Vec3 after = t.position();
            EXPECT_LT(glm::length(after - before), 1e-3f * std::max(1.0f, glm::length(before)))
                << "change " << change;
          }
        }
        break;
      }
      default:
        t.SetParent(nullptr, pick(2) == 0);
        EXPECT_EQ(t.parent(), nullptr);
        break;
    }
    // Read back in a random order, so sometimes a child fills its parent's cache first.
    std::vector<Transform*> order = all;
    std::shuffle(order.begin(), order.end(), random);
    for (Transform* each : order)
      ASSERT_LT(LargestDifference(each->localToWorldMatrix(), ComposedFromScratch(*each)), 1e-4f)
          << "change " << change << " (kind " << kind << ") on " << t.object().name() << ", checking "
          << each->object().name();
    if (change % 25 == 0) world.Step(1.0f / 60);
  }
  EXPECT_GT(reparents, 40);  // the hierarchy really was reshaped, not just moved
}

// Systems that mirror transforms notice moves by a changed version, so a re-parent that moves the object
// must change it (a version summed over the parent chain could come back to the same value).
TEST(TransformCache, VersionChangesWhenReparentingMovesTheObject) {
  World world;
  SceneObject& hand = world.CreateObject("Hand");
  hand.transform().SetPosition({5, 0, 0});
  SceneObject& gun = world.CreateObject("Gun", hand);
  const uint64_t before = gun.transform().version();
  const Vec3 at = gun.transform().position();
  gun.transform().SetParent(nullptr, false);  // dropped: local values now read as world values
  ASSERT_GT(Distance(at, gun.transform().position()), 1.0f);
  EXPECT_NE(gun.transform().version(), before);
}

}  // namespace
}  // namespace wf
