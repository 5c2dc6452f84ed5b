// NpcBrain on a real navigation mesh with real physics: choosing what to hunt, seeing it, shooting it
// through the gunner seam and chasing it when it hides.
#include <gtest/gtest.h>

#include "NpcTestFixture.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/kit/PlayerMotor.h"
#include "platform/kit/Ragdoll.h"
#include "platform/render/Camera.h"

namespace wf::test {
namespace {

class NpcBrainTest : public NpcWorld {};

TEST_F(NpcBrainTest, ShootsAGorillaTargetInSightThroughItsGunner) {
  Ground();
  BuildNavMesh();
  SceneObject& target = GorillaTarget({0, 1, 10});
  SceneObject& npc = Soldier({0, 0, -8});
  auto& gunner = npc.AddComponent<RecordingGunner>();
  NpcBrain& brain = *npc.GetComponent<NpcBrain>();
  const double start = world.time().time;

  Run(4.0f);

  EXPECT_EQ(brain.currentTarget.Get(), &target.transform());
  EXPECT_FALSE(brain.targetBrain);
  EXPECT_FALSE(brain.targetIsPlayer);
  EXPECT_TRUE(brain.targetInSight);
  EXPECT_NEAR(glm::distance(brain.lastSeenTargetPoint, target.transform().position()), 0.0f, 1e-3f);
  // 18 units away, inside the attack range: it stays put and shoots, one Fire per attack.
  EXPECT_LT(Flat(npc.transform().position(), {0, 0, -8}), 0.5f);
  EXPECT_TRUE(npc.GetComponent<NavAgent>()->isStopped);
  ASSERT_GE(gunner.fireTimes.size(), 2u);
  EXPECT_EQ(static_cast<int>(gunner.fireTimes.size()), brain.attacksStarted) << "one Fire per attack";
  // The first shot waits the shot delay; attacks are spaced by the delay plus the pause.
  EXPECT_GE(gunner.fireTimes[0] - start, brain.shotDelay - 1e-4);
  EXPECT_GE(gunner.fireTimes[1] - gunner.fireTimes[0], brain.shotDelay + brain.attackPause - 1e-4);
}

// A target behind it: it turns first and fires only once the target is within its fire arc, so the
// gun held in front points at it; a turn too slow for the wait holds that attack's fire.
TEST_F(NpcBrainTest, ATargetBehindIsFiredOnOnlyOnceTheTurnBringsItInFront) {
  class FacingGunner : public NpcGunner {
   public:
    std::vector<float> offAngles;  // degrees between its facing and the target at each Fire
    Ref<Transform> target;
    void Fire() override {
      Vec3 to = target->position() - transform().position(), facing = transform().Forward();
      to.y = facing.y = 0;
      offAngles.push_back(AngleBetween(facing, to));
    }
  };
  Ground();
  BuildNavMesh();
  SceneObject& target = GorillaTarget({0, 1, -14});
  SceneObject& npc = Soldier({0, 0, 0});  // facing +Z, away from the target
  NpcBrain& brain = *npc.GetComponent<NpcBrain>();
  brain.turnSpeed = 90;  // 180 degrees in 2 s: longer than the shot delay and the turn wait
  auto& gunner = npc.AddComponent<FacingGunner>();
  gunner.target = &target.transform();

  Run(4.0f);

  ASSERT_GE(brain.attacksStarted, 2);
  ASSERT_FALSE(gunner.offAngles.empty()) << "it fired once it had turned";
  EXPECT_LT(static_cast<int>(gunner.offAngles.size()), brain.attacksStarted) << "the first attack held fire";
  for (float off : gunner.offAngles)
    EXPECT_LE(off, brain.fireArc + 1e-3f);
}

TEST_F(NpcBrainTest, WithoutAGunnerItOnlyAims) {
  Ground();
  BuildNavMesh();
  GorillaTarget({0, 1, 10});
  SceneObject& npc = Soldier({0, 0, -8});
  Run(3.0f);
  NpcBrain& brain = *npc.GetComponent<NpcBrain>();
  EXPECT_TRUE(brain.targetInSight);
  EXPECT_GE(brain.attacksStarted, 1);
  EXPECT_LT(Flat(npc.transform().position(), {0, 0, -8}), 0.5f);
}

TEST_F(NpcBrainTest, LosesSightBehindAWallAndChasesToWhereTheTargetWasLastSeen) {
  Ground();
  StaticBox("Wall", {0, 1.5f, 0}, {10, 3, 1});
  BuildNavMesh();
  const Vec3 seenAt{-9, 1, 8};
  SceneObject& target = GorillaTarget(seenAt);
  SceneObject& npc = Soldier({0, 0, -8});
  auto& gunner = npc.AddComponent<RecordingGunner>();
  NpcBrain& brain = *npc.GetComponent<NpcBrain>();

  Run(1.5f);
  ASSERT_TRUE(brain.targetInSight) << "the target past the wall's end is in plain view";
  ASSERT_GE(gunner.fireTimes.size(), 1u);

  // The target slips behind the middle of the wall.
  const Vec3 hiddenAt{0, 1, 6};
  target.transform().SetPosition(hiddenAt);
  Run(1.5f);  // lets the attack under way finish
  EXPECT_FALSE(brain.targetInSight);
  EXPECT_NEAR(glm::distance(brain.lastSeenTargetPoint, seenAt), 0.0f, 1e-3f) << "only seen points count";
  NavAgent& agent = *npc.GetComponent<NavAgent>();
  EXPECT_FALSE(agent.isStopped);
  EXPECT_LT(Flat(agent.destination(), seenAt), 1.0f) << "it runs to where it saw the target";
  const size_t shotsWhileHidden = gunner.fireTimes.size();
  const int attacksWhileHidden = brain.attacksStarted;

  // Rounding the wall's end brings the target back into view; nothing was fired at it meanwhile.
  bool blindUntilRound = true;
  const bool resighted = RunUntil(15.0f, [&] {
    if (!brain.targetInSight && brain.attacksStarted != attacksWhileHidden) blindUntilRound = false;
    return brain.targetInSight;
  });
  ASSERT_TRUE(resighted);
  EXPECT_TRUE(blindUntilRound);
  EXPECT_EQ(gunner.fireTimes.size(), shotsWhileHidden);
  const Vec3 at = npc.transform().position();
  EXPECT_TRUE(at.x < -5.0f || at.z > 0.5f)
      << "it walked round the wall's end, now at " << at.x << ", " << at.z;
  EXPECT_NEAR(glm::distance(brain.lastSeenTargetPoint, hiddenAt), 0.0f, 1e-3f);
}

// What a soldier hunts, by what the scene holds.
struct TargetCase {
  const char* name;
  bool gorilla;
  bool enemyNpc;
  bool hostileToPlayer;
  enum { Gorilla, EnemyNpc, Player, Nothing } expected;
};

class NpcTargetChoice : public NpcWorld, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(NpcTargetChoice, PrefersTheGorillaThenNearbyEnemiesThenThePlayer) {
  const TargetCase& c = GetParam();
  Ground();
  BuildNavMesh();
  SceneObject& player = world.CreateObject("Player");
  player.SetTag("Player");
  player.SetLayer(11);
  player.transform().SetPosition({6, 0, 0});
  SceneObject* gorilla = c.gorilla ? &GorillaTarget({0, 1, 12}) : nullptr;
  SceneObject& npc = Soldier({0, 0, -6});
  npc.GetComponent<NpcBrain>()->hostileToPlayer = c.hostileToPlayer;
  SceneObject* enemy = nullptr;
  if (c.enemyNpc) {
    enemy = &Soldier({-6, 0, 0});
    enemy->GetComponent<NpcBrain>()->team = 1;
    enemy->GetComponent<NpcBrain>()->eyeLevel = 1.4f;
  }
  world.Step(kFrame);  // Start runs the choice

  NpcBrain& brain = *npc.GetComponent<NpcBrain>();
  EXPECT_EQ(brain.playerObject.Get(), &player) << "found by its tag";
  switch (c.expected) {
    case TargetCase::Gorilla:
      EXPECT_EQ(brain.currentTarget.Get(), &gorilla->transform());
      EXPECT_FALSE(brain.targetBrain);
      break;
    case TargetCase::EnemyNpc:
      EXPECT_EQ(brain.currentTarget.Get(), &enemy->transform());
      EXPECT_EQ(brain.targetBrain.Get(), enemy->GetComponent<NpcBrain>());
      EXPECT_FLOAT_EQ(brain.targetEyeLevel, 1.4f);
      break;
    case TargetCase::Player:
      EXPECT_EQ(brain.currentTarget.Get(), &player.transform());
      EXPECT_FALSE(brain.targetBrain) << "unset for the player";
      EXPECT_TRUE(brain.targetIsPlayer);
      EXPECT_FLOAT_EQ(brain.targetEyeLevel, brain.playerEyeLevel);
      break;
    case TargetCase::Nothing:
      EXPECT_FALSE(brain.currentTarget);
      break;
  }
  if (c.expected == TargetCase::Player) {
    Run(0.5f);
    ASSERT_TRUE(brain.targetInSight);
    // The player's point is its feet: the gunner lifts the aim by targetEyeLevel.
    EXPECT_NEAR(glm::distance(brain.lastSeenTargetPoint, player.transform().position()), 0.0f, 1e-3f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, NpcTargetChoice,
    ::testing::Values(TargetCase{"GorillaBeatsEverything", true, true, true, TargetCase::Gorilla},
                      TargetCase{"EnemyNpcWithoutGorilla", false, true, true, TargetCase::EnemyNpc},
                      TargetCase{"PlayerWhenHostile", false, false, true, TargetCase::Player},
                      TargetCase{"NothingWhenFriendly", false, false, false, TargetCase::Nothing}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NpcBrainTest, NpcBonesOnTheCreatureLayerAreNotTakenForCreatures) {
  Ground();
  BuildNavMesh();
  SceneObject& wolf = StaticBox("Wolf", {0, 0.5f, 10}, {1, 1, 1}, 23);
  wolf.AddComponent<Rigidbody>().isKinematic = true;
  SceneObject& npc = Soldier({0, 0, -4});
  SceneObject& friendNpc = Soldier({2, 0, -4});  // same team, much nearer than the wolf
  SceneObject& deadEnemy = Soldier({-2, 0, -4});
  deadEnemy.GetComponent<NpcBrain>()->team = 1;
  world.Step(kFrame);
  for (SceneObject* o : {&friendNpc, &deadEnemy})
    for (HumanBone bone : {HumanBone::Hips, HumanBone::Head, HumanBone::LeftLowerLeg})
      ASSERT_EQ(Ragdoll::FindBone(*o, bone)->object().layer(), 13) << "the kit's NPCs live on layer 13";
  deadEnemy.GetComponent<NpcDamage>()->TakeDamage(500, {0, 0, 0}, {0, 0, 0}, nullptr, false, false, nullptr,
                                                  0);
  ASSERT_TRUE(deadEnemy.GetComponent<NpcDamage>()->dead());

  NpcBrain& brain = *npc.GetComponent<NpcBrain>();
  brain.SetEnabled(false);
  brain.SetEnabled(true);  // choose again, with the enemy dead
  EXPECT_EQ(brain.currentTarget.Get(), &wolf.transform())
      << "the wolf, not a bone of the friend or of the dead enemy";
  EXPECT_FALSE(brain.targetBrain);
}

TEST_F(NpcBrainTest, ADeadCreatureIsNoTargetAndTheGorillaIsTakenWhenTheBrainIsEnabledAgain) {
  Ground();
  BuildNavMesh();
  SceneObject& wolf = StaticBox("Wolf", {4, 0.5f, 0}, {1, 1, 1}, 23);
  wolf.AddComponent<Rigidbody>().isKinematic = true;
  bool wolfAlive = true;
  NpcBrain::creatureAlive = [&](const SceneObject& o) { return &o != &wolf || wolfAlive; };
  SceneObject& npc = Soldier({0, 0, -4});
  NpcBrain& brain = *npc.GetComponent<NpcBrain>();
  world.Step(kFrame);
  EXPECT_EQ(brain.currentTarget.Get(), &wolf.transform()) << "the nearest live creature";

  wolfAlive = false;
  Run(1.5f);  // past the retarget interval
  EXPECT_FALSE(brain.currentTarget) << "a dead creature is dropped";

  SceneObject& gorilla = GorillaTarget({0, 1, 12});
  brain.SetEnabled(false);
  brain.SetEnabled(true);
  EXPECT_EQ(brain.currentTarget.Get(), &gorilla.transform());
  NpcBrain::creatureAlive = nullptr;
}

TEST_F(NpcBrainTest, AHostileNpcHuntsTheKitPlayerByItsLeanPivotAndStopsWhenThePlayerIsDead) {
  Ground();
  BuildNavMesh();
  Diagnostics diagnostics;
  auto rig = world.assets().LoadTemplate("templates/kit/player.json", diagnostics);
  ASSERT_TRUE(rig) << diagnostics.ToString();
  SceneObject& player = world.Instantiate(*rig, {0, 0, 8}, IdentityRotation());
  SceneObject& npc = Soldier({0, 0, -8});
  auto& gunner = npc.AddComponent<RecordingGunner>();
  NpcBrain& brain = *npc.GetComponent<NpcBrain>();
  brain.hostileToPlayer = true;
  Run(2.0f);

  PlayerMotor& motor = *player.GetComponent<PlayerMotor>();
  ASSERT_TRUE(motor.leanPivot);
  EXPECT_EQ(brain.playerMotor.Get(), &motor);
  EXPECT_EQ(brain.currentTarget.Get(), &motor.leanPivot->transform());
  EXPECT_TRUE(brain.targetIsPlayer);
  EXPECT_FALSE(brain.targetBrain);
  EXPECT_FLOAT_EQ(brain.targetEyeLevel, motor.eyeHeight());
  EXPECT_TRUE(brain.targetInSight);
  EXPECT_LT(glm::distance(brain.lastSeenTargetPoint, player.transform().position()), 1e-3f);
  ASSERT_GE(gunner.fireTimes.size(), 1u);

  player.GetComponent<PlayerAvatar>()->TakeHit(1000, nullptr, false);
  Run(2.0f);
  EXPECT_FALSE(brain.currentTarget) << "a dead player is no target";
  const size_t shots = gunner.fireTimes.size();
  Run(2.0f);
  EXPECT_EQ(gunner.fireTimes.size(), shots);
}

TEST_F(NpcBrainTest, AFriendlyNpcWithNothingToFightFollowsThePlayerWhenTheSceneSaysSo) {
  Ground();
  BuildNavMesh();
  SceneObject& player = world.CreateObject("Player");
  player.SetTag("Player");
  player.transform().SetPosition({8, 0, 8});
  SceneObject& follower = Soldier({-8, 0, -8});
  follower.GetComponent<NpcBrain>()->followPlayer = true;
  SceneObject& stayer = Soldier({-8, 0, 8});
  Run(10.0f);
  NpcBrain& brain = *follower.GetComponent<NpcBrain>();
  EXPECT_FALSE(brain.currentTarget);
  EXPECT_LT(Flat(follower.transform().position(), player.transform().position()),
            brain.followDistance + 1.5f);
  EXPECT_LT(Flat(stayer.transform().position(), {-8, 0, 8}), 0.5f) << "without followPlayer it stays put";
}

TEST_F(NpcBrainTest, AGorillaThatTurnsUpReplacesACreatureTarget) {
  Ground();
  BuildNavMesh();
  SceneObject& wolf = StaticBox("Wolf", {4, 0.5f, 0}, {1, 1, 1}, 13);
  wolf.AddComponent<Rigidbody>().isKinematic = true;
  SceneObject& npc = Soldier({0, 0, -4});
  NpcBrain& brain = *npc.GetComponent<NpcBrain>();
  world.Step(kFrame);
  ASSERT_EQ(brain.currentTarget.Get(), &wolf.transform());

  SceneObject& gorilla = GorillaTarget({-3, 1, 10});
  EXPECT_TRUE(RunUntil(2 * brain.retargetInterval,
                       [&] { return brain.currentTarget.Get() == &gorilla.transform(); }));
  EXPECT_FALSE(brain.targetBrain);
}

// An ally minding the player's aim: the one standing in the line the player looks along steps out of
// it, the ones beside it or behind the player stay put; when the player turns onto one, it steps out.
TEST_F(NpcBrainTest, AnAllyMindingThePlayersAimStepsOutOfTheLineOfFire) {
  Ground();
  BuildNavMesh();
  SceneObject& player = world.CreateObject("Player");
  player.SetTag("Player");
  SceneObject& eye = world.CreateObject("Eye", player);
  eye.SetTag("MainCamera");
  eye.transform().SetLocalPosition({0, 1.6f, 0});
  eye.AddComponent<Camera>();
  struct Case {
    const char* name;
    Vec3 start;
    bool steps;  // leaves its place while the player looks along +Z
  };
  const Case cases[] = {{"in the line, 8 ahead", {0, 0, 8}, true},
                        {"a little off the line, 14 ahead", {-0.8f, 0, 14}, true},
                        {"well beside the line", {9, 0, 9}, false},
                        {"behind the player", {0, 0, -8}, false}};
  std::vector<SceneObject*> soldiers;
  for (const Case& c : cases) {
    SceneObject& soldier = Soldier(c.start);
    soldier.GetComponent<NpcBrain>()->aimLineClearance = 1.5f;
    soldiers.push_back(&soldier);
  }
  Run(4.0f);
  for (size_t i = 0; i < soldiers.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const Vec3 at = soldiers[i]->transform().position();
    if (cases[i].steps) {
      const float clearance = 1.5f + at.z * 0.05f;
      EXPECT_GE(std::abs(at.x), clearance - 0.3f) << "still in the line at x " << at.x;
    } else {
      EXPECT_LT(Flat(at, cases[i].start), 0.5f) << "it had no reason to move";
    }
  }
  // The player turns towards the one beside the line (at 45 degrees): now that one steps aside.
  player.transform().SetRotation(AngleAxis(45, Vectors::up));
  Run(4.0f);
  const Vec3 turnedOnto = soldiers[2]->transform().position();
  const Vec3 right = glm::normalize(Vec3{1, 0, -1});  // the right of the player's new view
  EXPECT_GE(std::abs(glm::dot(turnedOnto, right)), 1.5f) << "the ally stayed in the turned line of fire";
}

}  // namespace
}  // namespace wf::test
