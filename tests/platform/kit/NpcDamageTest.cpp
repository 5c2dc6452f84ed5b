// NpcDamage: hit points, the death hook, the ragdoll and the dropped gun, with real physics; and the
// load-time check of the skeleton.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "NpcTestFixture.h"
#include "platform/anim/Animator.h"
#include "platform/kit/NpcDeathHook.h"
#include "platform/kit/Ragdoll.h"
#include "platform/physics/BallJoint.h"
#include "platform/physics/FixedJoint.h"

namespace wf::test {
namespace {

// Drives a template soldier through hits that spare it and hits that kill it, stepping real
// physics between the checks. State on both sides of a fatal TakeDamage call is compared: what the
// hook sees, which components are switched off, which bodies turn dynamic and where the gun ends
// up. Positions and rotations are recorded at death as references, and the later frames are judged
// against them. The remaining tests need no level: they load templates into a fresh World and
// check either the error for an incomplete skeleton or the bones of a good one.
class NpcDamageTest : public NpcWorld {
 protected:
  Transform& Bone(SceneObject& npc, HumanBone bone) {
    Transform* t = Ragdoll::FindBone(npc, bone);
    EXPECT_NE(t, nullptr) << ToString(bone);
    return *t;
  }
  // An object marked destroyed does not count, even while the world still lists it.
  int CountNamed(const std::string& name) {
    int n = 0;
    for (SceneObject* o : world.AllObjects())
      if (o->name() == name && !o->destroyed()) ++n;
    return n;
  }
};

struct DeathCase {
  // Becomes the suffix of the generated test's name, so it must be unique and made of letters,
  // digits or underscores.
  const char* name;
  bool explosion;
};

class NpcDeath : public NpcDamageTest, public ::testing::WithParamInterface<DeathCase> {};

// Two equal hits of 60 are dealt: the first must leave the NPC alive with its hook unrun, the
// second must kill it. Both run with the explosion flag off and on, with the same expectations.
TEST_P(NpcDeath, RunsTheHookFirstThenFallsAsARagdollAndDropsItsGunOnce) {
  Ground();
  BuildNavMesh();
  SceneObject& npc = Soldier({0, 0, 0});
  npc.AddComponent<RecordingGunner>();
  world.Step(kFrame);
  NpcDamage& damage = *npc.GetComponent<NpcDamage>();
  Ragdoll& ragdoll = *damage.ragdoll();
  Transform& gun = *damage.heldGun;
  ASSERT_EQ(gun.object().name(), "Rifle");

  // Both callbacks append here, so one comparison proves their sequence and that each ran exactly
  // once.
  std::vector<std::string> order;
  bool hookSawStanding = false;
  ScopedNpcDeathHook hook([&](NpcDamage& dying) {
    order.push_back("hook");
    // These conditions have to be sampled inside the hook, because by the time TakeDamage returns
    // the agent is disabled, the gun hidden and the ragdoll limp.
    hookSawStanding = &dying == &damage && dying.dead() && dying.hitPoints <= 0 && !ragdoll.limp() &&
                      npc.GetComponent<NavAgent>()->enabled() && gun.object().activeSelf();
  });
  damage.onDie.AddListener([&] { order.push_back(ragdoll.limp() ? "onDie after ragdoll" : "onDie early"); });

  // The attacker stands at negative z and the hits point along positive z, which is why the head
  // must end up at z above 0.5.
  const Vec3 attacker{0, 1, -3};
  Rigidbody* spine = ragdoll.BodyOf(HumanBone::Spine);
  ASSERT_NE(spine, nullptr);
  damage.TakeDamage(60, {0, 0, 1}, attacker, nullptr, true, GetParam().explosion, spine, 120);
  EXPECT_FALSE(damage.dead());
  EXPECT_TRUE(order.empty());
  EXPECT_TRUE(spine->isKinematic) << "a living NPC's bones follow its skeleton";

  // Taken before the fatal hit, since the loose gun must appear where the held one was while the
  // NPC still lived.
  const Vec3 gunAt = gun.position();
  const float headStart = Bone(npc, HumanBone::Head).position().y;
  damage.TakeDamage(60, {0, 0, 1}, attacker, nullptr, true, GetParam().explosion, spine, 120);
  ASSERT_TRUE(damage.dead());
  EXPECT_EQ(order, (std::vector<std::string>{"hook", "onDie after ragdoll"}));
  EXPECT_TRUE(hookSawStanding) << "the hook runs before anything of the NPC changes";
  EXPECT_FALSE(npc.GetComponent<NavAgent>()->enabled());
  EXPECT_FALSE(npc.GetComponent<Animator>()->enabled());
  EXPECT_FALSE(npc.GetComponent<NpcBrain>()->enabled());
  EXPECT_FALSE(npc.GetComponent<RecordingGunner>()->enabled());
  // Matching the full bone list first keeps the loop below from passing on an empty set of bodies.
  ASSERT_EQ(ragdoll.bodies().size(), Ragdoll::RagdollBones().size());
  for (Rigidbody* body : ragdoll.bodies())
    EXPECT_FALSE(body->isKinematic) << body->object().name();
  // The gun in hand is hidden and a loose one lies where it was.
  EXPECT_FALSE(gun.object().activeSelf());
  ASSERT_NE(damage.droppedGun(), nullptr);
  EXPECT_LT(glm::distance(damage.droppedGun()->transform().position(), gunAt), 1e-3f);

  // Distance between the origins of the two left leg bones, measured before a frame has moved the
  // fallen body. After the fall it may differ by 0.05 at most.
  const float shin = glm::distance(Bone(npc, HumanBone::LeftUpperLeg).position(),
                                   Bone(npc, HumanBone::LeftLowerLeg).position());
  Run(3.0f);
  Transform& head = Bone(npc, HumanBone::Head);
  EXPECT_LT(head.position().y, headStart - 0.8f) << "the body toppled under gravity";
  // The ground box is 1 high and centred at y -0.5, so its top is y 0; the 0.2 below that is
  // tolerance.
  EXPECT_GT(head.position().y, -0.2f) << "onto the ground, not through it";
  EXPECT_GT(head.position().z, 0.5f) << "pushed away from the attacker";
  EXPECT_NEAR(glm::distance(Bone(npc, HumanBone::LeftUpperLeg).position(),
                            Bone(npc, HumanBone::LeftLowerLeg).position()),
              shin, 0.05f)
      << "the joints hold the body together";
  EXPECT_LT(damage.droppedGun()->transform().position().y, 0.3f) << "the dropped gun fell";

  // Dead is dead: more hits only push.
  damage.TakeDamage(500, {0, 0, 1}, attacker, nullptr, true, false, nullptr, 50);
  damage.Die();
  // A second death would run the hook and onDie again and make this 4.
  EXPECT_EQ(order.size(), 2u);
  EXPECT_EQ(CountNamed("NpcDroppedRifle"), 1);
}

INSTANTIATE_TEST_SUITE_P(Hits, NpcDeath,
                         ::testing::Values(DeathCase{"Shot", false}, DeathCase{"Explosion", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NpcDamageTest, ADeadBodyFoldsLimpAtItsJointsYetHoldsTogether) {
  Ground();
  SceneObject& npc = Soldier({0, 0, 0});
  world.Step(kFrame);
  NpcDamage& damage = *npc.GetComponent<NpcDamage>();
  Ragdoll& ragdoll = *damage.ragdoll();
  damage.TakeDamage(500, {0, 0, 1}, {0, 1, -3}, nullptr, true, false, ragdoll.BodyOf(HumanBone::Spine), 150);
  ASSERT_TRUE(ragdoll.limp());

  std::vector<BallJoint*> joints;
  for (SceneObject* o : world.AllObjects())
    if (o->transform().IsChildOf(npc.transform()))
      for (BallJoint* j : o->GetComponents<BallJoint>())
        joints.push_back(j);
  // The bones form a tree, so n bones need n - 1 joints.
  ASSERT_EQ(joints.size(), Ragdoll::RagdollBones().size() - 1)
      << "every bone but the hips hangs on its parent";
  // Rotation of the connected body as seen from the joint's own bone. A tumble of the whole body
  // turns both alike and cancels out, so only bending at the joint changes the result.
  auto relative = [](const BallJoint& j) {
    return glm::inverse(j.transform().rotation()) * j.connectedBody->transform().rotation();
  };
  // Runs parallel to joints: entry i is the starting rotation of joint i, taken before any frame
  // after the death.
  std::vector<Quat> atDeath;
  for (BallJoint* j : joints) {
    ASSERT_TRUE(j->connectedBody);
    // A fixed joint beside the ball joint would lock the limb and defeat the limpness tested
    // below.
    EXPECT_EQ(j->object().GetComponent<FixedJoint>(), nullptr) << j->object().name();
    atDeath.push_back(relative(*j));
  }

  // Largest values over every joint and all 90 frames (3 seconds), so a limb that bends and swings
  // back, or a gap that closes again, still counts.
  float maxBend = 0, maxGap = 0;
  for (int frame = 0; frame < 90; ++frame) {
    world.Step(kFrame);
    for (size_t i = 0; i < joints.size(); ++i) {
      const BallJoint& j = *joints[i];
      maxBend = std::max(maxBend, AngleBetween(atDeath[i], relative(j)));
      // The anchor is in the joint's local space; carried into the world it should meet the
      // connected body's origin, and the distance left is how far the joint has been pulled apart.
      maxGap = std::max(maxGap, glm::distance(j.transform().TransformPoint(j.anchor),
                                              j.connectedBody->transform().position()));
    }
  }
  EXPECT_GT(maxBend, 10.0f) << "limbs turn against the bones they hang on: limp, not one stiff block";
  // Swing and twist can add up in one angle, hence the sum of both limits, with 15 to spare.
  EXPECT_LT(maxBend, ragdoll.swingLimit + ragdoll.twistLimit + 15) << "within the joints' bounds";
  EXPECT_LT(maxGap, 0.08f) << "each limb stays hinged to its parent";
  for (BallJoint* j : joints)
    EXPECT_FALSE(j->broken()) << j->object().name();
}

TEST_F(NpcDamageTest, SeizedByTheLeftLowerLegItHangsUntilThatJointBreaks) {
  Ground();
  SceneObject& npc = Soldier({0, 0, 0});
  world.Step(kFrame);
  SceneObject& grabber = world.CreateObject("Grabber");
  Transform& leg = Bone(npc, HumanBone::LeftLowerLeg);
  // Placed exactly on the leg, so the hold starts without an offset to pull out.
  grabber.transform().SetPosition(leg.position());
  // Kinematic, so the weight of the hanging body cannot drag the grabber down.
  grabber.AddComponent<Rigidbody>().isKinematic = true;

  // What a gorilla's seizing does: a deadly blow, then a joint from the leg to its hand.
  npc.GetComponent<NpcDamage>()->TakeDamage(500, {0, 0, 0}, {0, 0, 2}, nullptr, false, false, nullptr, 0);
  ASSERT_TRUE(npc.GetComponent<NpcDamage>()->dead());
  // The throw below fetches the first FixedJoint on the leg, so one left by the ragdoll would be
  // broken in place of the hold.
  EXPECT_EQ(leg.object().GetComponent<FixedJoint>(), nullptr)
      << "the leg carries no ragdoll joint of its own";
  auto& hold = leg.object().AddComponent<FixedJoint>();
  hold.connectedBody = grabber.GetComponent<Rigidbody>();
  const Vec3 heldAt = leg.position();
  Run(1.0f);
  EXPECT_LT(glm::distance(leg.position(), heldAt), 0.1f) << "hanging by the leg";

  // The throw: the first fixed joint on the leg is the gorilla's.
  leg.object().GetComponent<FixedJoint>()->breakForce = 0;
  // The break is looked for only after stepping; the joint stays readable afterwards and reports
  // itself broken.
  Run(1.5f);
  EXPECT_TRUE(hold.broken());
  EXPECT_LT(leg.position().y, heldAt.y - 0.2f) << "let go, the body drops";
}

struct SkeletonCase {
  const char* name;
  const char* fixture;
  // Expected in the error message between single quotes.
  const char* objectPath;
};

class NpcSkeletonCheck : public ::testing::TestWithParam<SkeletonCase> {};

TEST_P(NpcSkeletonCheck, ATemplateWithoutALeftLowerLegIsRefusedWithItsPath) {
  World world;
  Diagnostics diagnostics;
  const std::string file = std::string(WF_SOURCE_DIR) + "/tests/fixtures/kit/" + GetParam().fixture;
  EXPECT_EQ(world.assets().LoadTemplate(file, diagnostics), nullptr);
  // Other components may object too (an Animator binding to nowhere); the NpcDamage's own error:
  const Diagnostic* found = nullptr;
  // Components are indexed from zero, so each fixture must keep its NpcDamage third on the root
  // object for this path to match.
  for (const Diagnostic& d : diagnostics.errors())
    if (d.jsonPath == "/root/components/2") found = &d;
  ASSERT_NE(found, nullptr) << diagnostics.ToString();
  const Diagnostic& error = *found;
  EXPECT_NE(error.message.find("LeftLowerLeg"), std::string::npos) << error.message;
  EXPECT_NE(error.message.find(std::string("'") + GetParam().objectPath + "'"), std::string::npos)
      << error.message;
  // The file name is sought in the formatted error, not in the bare message.
  EXPECT_NE(error.ToString().find(GetParam().fixture), std::string::npos) << error.ToString();
}

INSTANTIATE_TEST_SUITE_P(
    Templates, NpcSkeletonCheck,
    ::testing::Values(SkeletonCase{"NoSuchChild", "npc_missing_leg.json", "OneLeggedNpc"},
                      SkeletonCase{"BindingToNowhere", "npc_bad_binding.json", "MisboundNpc"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NpcSoldierTemplate, LoadsWithEveryBoneOfTheRagdoll) {
  World world;
  Diagnostics diagnostics;
  auto tmpl = world.assets().LoadTemplate("templates/kit/npc_soldier.json", diagnostics);
  ASSERT_NE(tmpl, nullptr) << diagnostics.ToString();
  SceneObject& npc = world.Instantiate(*tmpl, {0, 0, 0}, IdentityRotation());
  for (HumanBone bone : Ragdoll::RagdollBones()) {
    Transform* t = Ragdoll::FindBone(npc, bone);
    ASSERT_NE(t, nullptr) << ToString(bone);
    // Ragdoll and Animator each look the bone up, and must arrive at the very same Transform.
    EXPECT_EQ(t, npc.GetComponent<Animator>()->GetBoneTransform(bone)) << "the animator agrees";
  }
  // No frame has been stepped, so the bodies must exist as soon as the template is instantiated.
  EXPECT_EQ(npc.GetComponent<Ragdoll>()->bodies().size(), Ragdoll::RagdollBones().size());
}

}  // namespace
}  // namespace wf::test
