// A dead ally on the bundled Gameplay level: its ragdoll falls, comes to rest on the terrain and its
// bones fall asleep (so they cost nothing while it lies there), and a grenade going off beside it or a
// crate dropped on it wakes it; it settles again, still in one piece.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "level/LevelManager.h"
#include "platform/core/Asset.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/kit/Grenade.h"
#include "platform/kit/NpcDamage.h"
#include "platform/kit/PlayerInput.h"
#include "platform/kit/Ragdoll.h"
#include "platform/physics/BallJoint.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace wf {
namespace {

// Kills one soldier of the loaded Gameplay scene and steps the world in fixed frames, polling the
// ragdoll's rigidbodies until they all report sleep. The fixture loads the scene, switches off
// device input, the level manager and the other two soldiers, then runs one second before a test
// begins. Each test calls Die and waits through SecondsUntil, which advances the world itself
// while it polls. The blow test waits for a waking before it waits for sleep again, because the
// other order would succeed at once on the body still at rest.
constexpr float kDt = 0.05f;
constexpr float kRestWithin = 20;  // game seconds from the death (or the blow) until every bone sleeps

class GameplayRagdoll : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.assets().SetRoot(WF_SOURCE_DIR "/assets");
    Diagnostics diagnostics;
    ASSERT_TRUE(world_.scenes().LoadNow("scenes/Gameplay.json", diagnostics)) << diagnostics.ToString();
    world_.FindObjectOfType<PlayerInput>()->readDevices = false;
    world_.FindObjectOfType<LevelManager>()->SetEnabled(false);
    // One body on its own, as allies fall in a fight.
    for (const char* other : {"Allies/Soldier 2", "Allies/Soldier 3"})
      world_.Find(other)->SetActive(false);
    soldier_ = world_.Find("Allies/Soldier 1");
    ASSERT_NE(soldier_, nullptr);
    world_.Run(1, kDt);
  }

  std::vector<Rigidbody*> Bones() { return soldier_->GetComponent<Ragdoll>()->bodies(); }
  // An empty list counts as asleep too, so the answer means something only while the ragdoll has
  // bodies; the first test checks their number right after Die.
  bool AllAsleep() {
    for (Rigidbody* bone : Bones())
      if (!bone->IsSleeping()) return false;
    return true;
  }
  bool AnyAwake() { return !AllAsleep(); }
  // Game seconds until `done` holds, or a negative number when `limit` passed first.
  float SecondsUntil(float limit, const std::function<bool()>& done) {
    // The condition is tested before each step, so one that already holds returns 0 without moving
    // the world. Zero is therefore a success, and callers compare with >= 0. A limit of 2 allows
    // about 40 steps of 0.05 s.
    for (float t = 0; t <= limit; t += kDt) {
      if (done()) return t;
      world_.Step(kDt);
    }
    return -1;
  }
  Vec3 Hips() { return world_.Find("Allies/Soldier 1/Hips")->transform().position(); }

  World world_;
  SceneObject* soldier_ = nullptr;
};

TEST_F(GameplayRagdoll, ADeadAllyFallsComesToRestAndItsBonesSleepWhereItLies) {
  // Taken before Die, while the soldier still stands, as the height the fall is measured against.
  const float standing = Hips().y;
  soldier_->GetComponent<NpcDamage>()->Die();
  ASSERT_EQ(Bones().size(), Ragdoll::RagdollBones().size());
  // Ten frames of falling. Finding a bone awake here shows that the sleep awaited next follows a
  // real fall.
  world_.Run(0.5f, kDt);
  EXPECT_TRUE(AnyAwake()) << "falling";
  const float slept = SecondsUntil(kRestWithin, [&] { return AllAsleep(); });
  EXPECT_GE(slept, 0) << "every bone asleep within " << kRestWithin << " s of the death";
  EXPECT_LT(Hips().y, standing - 0.5f) << "it lies on the ground";

  const Vec3 lying = Hips();
  world_.Run(5, kDt);
  EXPECT_TRUE(AllAsleep());
  // Exact equality on purpose: even the smallest drift over these 100 frames fails.
  EXPECT_EQ(Hips(), lying) << "a sleeping body does not creep";
}

struct Blow {
  // Becomes the suffix of the generated test's name, so it may hold only letters, digits and
  // underscores.
  const char* name;
  std::function<void(World&, const Vec3& hips)> strike;
};

class GameplayRagdollWoken : public GameplayRagdoll, public ::testing::WithParamInterface<Blow> {};

TEST_P(GameplayRagdollWoken, ABlowWakesTheRestingBodyAndItSettlesAgainInOnePiece) {
  soldier_->GetComponent<NpcDamage>()->Die();
  ASSERT_GE(SecondsUntil(kRestWithin, [&] { return AllAsleep(); }), 0) << "it came to rest first";
  const Vec3 lying = Hips();

  GetParam().strike(world_, lying);
  // Two seconds leave room for the grenade's 0.2 s fuse and for the crate's drop, since neither
  // strikes in the frame it is created.
  EXPECT_GE(SecondsUntil(2, [&] { return AnyAwake(); }), 0) << "the blow woke it";
  EXPECT_GE(SecondsUntil(kRestWithin, [&] { return AllAsleep(); }), 0) << "and it came to rest again";
  EXPECT_GT(glm::length(Hips() - lying), 0.01f) << "the blow moved it";
  for (BallJoint* joint : soldier_->GetComponentsInChildren<BallJoint>())
    EXPECT_FALSE(joint->broken()) << joint->object().name();
  // Complements the joint check: a body stretched far apart fails here even if no joint reports
  // itself broken.
  for (Rigidbody* bone : Bones())
    EXPECT_LT(glm::length(bone->transform().position() - Hips()), 1.2f) << bone->object().name();
}

INSTANTIATE_TEST_SUITE_P(Blows, GameplayRagdollWoken,
                         ::testing::Values(Blow{"AGrenadeGoingOffBesideIt",
                                                [](World& world, const Vec3& hips) {
                                                  SceneObject& grenade = world.CreateObject("Grenade");
                                                  grenade.transform().SetPosition(hips + Vec3(1.5f, 0.3f, 0));
                                                  grenade.AddComponent<SphereCollider>().radius = 0.05f;
                                                  grenade.AddComponent<Rigidbody>().mass = 0.4f;
                                                  auto& fuse = grenade.AddComponent<Grenade>();
                                                  // Four frames of 0.05 s, so it goes off well within
                                                  // the two seconds allowed for waking.
                                                  fuse.fuseTime = 0.2f;
                                                  fuse.fromPlayer = false;
                                                }},
                                           Blow{"ACrateDroppedOnIt",
                                                [](World& world, const Vec3& hips) {
                                                  SceneObject& crate = world.CreateObject("Crate");
                                                  // Starts 1.5 units above the hips and gets no push;
                                                  // falling alone delivers the blow.
                                                  crate.transform().SetPosition(hips + Vec3(0, 1.5f, 0));
                                                  crate.AddComponent<BoxCollider>().size = {0.5f, 0.5f, 0.5f};
                                                  crate.AddComponent<Rigidbody>().mass = 20;
                                                }}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wf
