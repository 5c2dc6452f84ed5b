// Animal behaviour over real frames on a real navigation mesh (a ground box) with a real animator
// (tests/fixtures/animals): the decision rules at their strict boundaries, the patrol points, the
// hurt reaction, the bite dealt by the attack animation, and the report to the spawner when disabled.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "creatures/AIHealthManager.h"
#include "creatures/AnimalAI.h"
#include "level/AnimalSpawnManager.h"
#include "platform/anim/Animator.h"
#include "platform/core/Asset.h"
#include "platform/core/JsonCodec.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/kit/NpcDamage.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/nav/NavAgent.h"
#include "platform/physics/BoxCollider.h"

namespace wf {
namespace {

constexpr float kFrame = 0.05f;

// The fixture field: a 120 x 120 ground, the player at the origin (layer 9) and the real spawner.
struct Field {
  World world;
  PlayerAvatar* player = nullptr;
  AnimalSpawnManager* spawner = nullptr;

  Field() {
    world.assets().SetRoot(std::filesystem::path(WF_SOURCE_DIR) / "tests/fixtures/animals");
    Diagnostics diagnostics;
    EXPECT_TRUE(world.scenes().LoadNow("field.json", diagnostics)) << diagnostics.ToString();
    player = world.Find("Player")->GetComponent<PlayerAvatar>();
    spawner = world.Find("Spawner")->GetComponent<AnimalSpawnManager>();
  }

  AnimalAI& Spawn(const char* templatePath, const Vec3& position) {
    Diagnostics diagnostics;
    std::shared_ptr<Template> tmpl = world.assets().LoadTemplate(templatePath, diagnostics);
    EXPECT_TRUE(tmpl) << diagnostics.ToString();
    return *world.Instantiate(*tmpl, position, IdentityRotation()).GetComponent<AnimalAI>();
  }
  void Run(float seconds) {
    for (float t = 0; t < seconds - 1e-4f; t += kFrame)
      world.Step(kFrame);
  }
};

Json ReadField(const AnimalAI& animal, const char* name) {
  const FieldInfo* field = TypeRegistry::Get().Find<AnimalAI>()->FindField(name);
  EXPECT_NE(field, nullptr) << name;
  return field->write(&animal);
}
bool PatrolRandomly(const AnimalAI& animal) {
  return ReadField(animal, "patrolRandomly").get<bool>();
}
Vec3 PatrolPoint(const AnimalAI& animal) {
  const Json j = ReadField(animal, "randomPatrolPoint");
  return Vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
}
// The hurt reaction re-rolls the patrol choice; roll until it comes out as wanted.
void ForcePatrolRandomly(AnimalAI& animal, bool want) {
  for (int i = 0; i < 200 && PatrolRandomly(animal) != want; ++i)
    animal.OnGetDamageReaction();
  ASSERT_EQ(PatrolRandomly(animal), want);
}
float GroundDistance(Vec3 a, Vec3 b) {
  a.y = b.y = 0;
  return Distance(a, b);
}

enum class Behaviour { Attack, Chase, FindPlayer, Patrol, Idle, Escape };
const char* Name(Behaviour b) {
  const char* names[] = {"Attack", "Chase", "FindPlayer", "Patrol", "Idle", "Escape"};
  return names[static_cast<int>(b)];
}

// What one decision step left on the agent and the animator.
void ExpectBehaviour(Field& field, AnimalAI& animal, Behaviour expected) {
  SCOPED_TRACE(Name(expected));
  NavAgent& agent = *animal.GetComponent<NavAgent>();
  Animator& animator = *animal.GetComponent<Animator>();
  const Vec3 player = field.player->transform().position();
  float speed = 0;
  bool running = false, walking = false, attacking = false;
  Vec3 destination = player;
  switch (expected) {
    case Behaviour::Attack:
      speed = 0.1f, attacking = true;
      break;
    case Behaviour::Chase:
      speed = animal.runSpeed, running = true;
      break;
    case Behaviour::FindPlayer:
      speed = animal.walkSpeed, walking = true;
      break;
    case Behaviour::Patrol:
      speed = animal.walkSpeed, walking = true, destination = PatrolPoint(animal);
      break;
    case Behaviour::Idle:
      speed = 0;
      break;
    case Behaviour::Escape:
      speed = animal.walkSpeed + animal.runSpeed, running = true;
      destination = field.world.Find("EscapeTarget")->transform().position();
      break;
  }
  EXPECT_FLOAT_EQ(agent.speed, speed);
  EXPECT_EQ(animator.GetBool("isRunning"), running);
  EXPECT_EQ(animator.GetBool("isWalking"), walking);
  EXPECT_EQ(animator.GetBool("isAttacking"), attacking);
  if (expected != Behaviour::Idle) {
    EXPECT_LT(GroundDistance(agent.destination(), destination), 0.3f)
        << ToString(agent.destination()) << " vs " << ToString(destination);
  }
  if (expected == Behaviour::Idle || expected == Behaviour::Chase || expected == Behaviour::Attack) {
    EXPECT_EQ(PatrolPoint(animal), Vec3(0)) << "these behaviours reset the patrol point";
  }
}

TEST(AnimalAI, DecisionsFollowTheDistanceRulesAtTheirStrictBoundaries) {
  // d is the measured 3D distance to the player (prey: the ground distance); each case sets the
  // animal's ranges around it and runs one decision step between frames.
  struct Case {
    const char* name;
    bool prey;
    Vec3 position;
    float attackOffset;  // minDistanceToAttack = d + this (attackers)
    float radiusOffset;  // targetDetectionRadius = d + this; prey: 0 means the float boundary itself
    bool findPlayer;
    bool patrolRandomly;
    Behaviour expected;
  };
  const Case cases[] = {
      {"JustInsideAttack", false, {6, 0, 0}, 0.01f, 10, false, true, Behaviour::Attack},
      {"ExactlyAtAttackChases", false, {6, 0, 0}, 0, 10, false, true, Behaviour::Chase},
      {"JustInsideDetection", false, {0, 0, 9}, -8, 0.01f, false, true, Behaviour::Chase},
      {"ExactlyAtDetectionFindsPlayer", false, {0, 0, 9}, -8, 0, true, true, Behaviour::FindPlayer},
      {"ExactlyAtDetectionPatrols", false, {0, 0, 9}, -8, 0, false, true, Behaviour::Patrol},
      {"ExactlyAtDetectionIdles", false, {0, 0, 9}, -8, 0, false, false, Behaviour::Idle},
      {"OutsideDetectionIdles", false, {-7, 0, 7}, -8, -0.01f, false, false, Behaviour::Idle},
      {"PreyJustInsideFlees", true, {5, 0, 6}, 0, 1e-6f, false, true, Behaviour::Escape},
      {"PreyAtTheBoundaryPatrols", true, {5, 0, 6}, 0, 0, false, true, Behaviour::Patrol},
      {"PreyAtTheBoundaryIdles", true, {5, 0, 6}, 0, 0, false, false, Behaviour::Idle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field field;
    AnimalAI& animal = field.Spawn(c.prey ? "deer.json" : "wolf.json", c.position);
    field.world.Step(kFrame);
    ForcePatrolRandomly(animal, c.patrolRandomly);
    animal.findPlayer = c.findPlayer;
    if (c.prey) {
      animal.transform().SetPosition(c.position);
      field.player->transform().SetPosition(c.position - Vec3(19, 0, 0));
    }
    const Vec3 self = animal.transform().position();
    const Vec3 player = field.player->transform().position();
    if (c.prey) {
      // Exactly 19 units on the ground from the player, so that a radius of 20 puts the player on the
      // flee boundary itself (20 x 0.95 is 19 in float arithmetic); the inside case is the next float.
      ASSERT_EQ(GroundDistance(self, player), 19.0f);
      ASSERT_EQ(20.0f * 0.95f, 19.0f);
      animal.targetDetectionRadius = c.radiusOffset > 0 ? std::nextafter(20.0f, 30.0f) : 20.0f;
    } else {
      const float d = Distance(self, player);
      animal.minDistanceToAttack = d + c.attackOffset;
      animal.targetDetectionRadius = d + c.radiusOffset;
    }
    animal.UpdateStates();
    ExpectBehaviour(field, animal, c.expected);
    if (c.expected == Behaviour::Attack) {
      Vec3 facing = animal.transform().Forward();
      EXPECT_NEAR(facing.y, 0, 1e-4f) << "faces the player without tilting";
      EXPECT_GT(Dot(Normalized(Vec3(facing.x, 0, facing.z)), Normalized(player - self)), 0.999f);
    }
    if (c.expected == Behaviour::Escape) {
      // Twice the radius from the world origin, opposite the player's direction from the animal.
      const Vec3 u = Normalized(player - self);
      const Vec3 marker = field.world.Find("EscapeTarget")->transform().position();
      EXPECT_LT(Distance(marker, -2 * animal.targetDetectionRadius * u), 1e-3f) << ToString(marker);
      const Vec3 point = PatrolPoint(animal);
      EXPECT_FLOAT_EQ(point.y, 1) << "escape draws a new patrol point";
      EXPECT_LE(std::fabs(point.x - 12), 10.0f);
      EXPECT_LE(std::fabs(point.z + 8), 6.0f);
    }
  }
}

TEST(AnimalAI, GroundDistanceDecidesForPreyAndThreeDimensionalDistanceForAttackers) {
  // The player stands 50 units above, 8 units away on the ground.
  Field field;
  field.player->transform().SetPosition(Vec3(0, 50, 0));
  AnimalAI& deer = field.Spawn("deer.json", {8, 0, 0});
  AnimalAI& wolf = field.Spawn("wolf.json", {0, 0, -8});
  field.world.Step(kFrame);
  ForcePatrolRandomly(wolf, false);
  deer.targetDetectionRadius = 12;  // 0.95 x 12 = 11.4 > 8 on the ground: flees
  wolf.targetDetectionRadius = 20;  // ~50 units in 3D: out of range
  wolf.minDistanceToAttack = 2.5f;
  deer.UpdateStates();
  ExpectBehaviour(field, deer, Behaviour::Escape);
  wolf.UpdateStates();
  ExpectBehaviour(field, wolf, Behaviour::Idle);
}

TEST(AnimalAI, PatrolPointsAreAbsoluteRandomEverySevenSecondsAndReplacedWhenReached) {
  Field field;
  AnimalAI& wolf = field.Spawn("wolf.json", {20, 0, 20});
  field.world.Step(kFrame);
  ForcePatrolRandomly(wolf, true);
  wolf.targetDetectionRadius = 1;  // the player is far out of every range
  wolf.minDistanceToAttack = 0.5f;

  // After Idle the stored point is the origin, and the next Patrol heads there.
  wolf.patrolAreaOffset = Vec2(30, -20);
  ForcePatrolRandomly(wolf, false);
  wolf.UpdateStates();
  EXPECT_EQ(PatrolPoint(wolf), Vec3(0));
  ForcePatrolRandomly(wolf, true);
  wolf.targetDetectionRadius = 1;
  wolf.UpdateStates();
  ExpectBehaviour(field, wolf, Behaviour::Patrol);
  EXPECT_EQ(PatrolPoint(wolf), Vec3(0)) << "20 units from the origin: not replaced yet";

  // Within 5 of the point it is replaced, inside the rectangle (half-sizes 10 x 6 about (30, -20)).
  wolf.transform().SetPosition(Vec3(3, 0, 2));
  field.world.Step(kFrame);
  wolf.UpdateStates();
  const Vec3 point = PatrolPoint(wolf);
  EXPECT_FLOAT_EQ(point.y, 1);
  EXPECT_GE(point.x, 20.0f);
  EXPECT_LE(point.x, 40.0f);
  EXPECT_GE(point.z, -26.0f);
  EXPECT_LE(point.z, -14.0f);
  ExpectBehaviour(field, wolf, Behaviour::Patrol);

  // A rectangle of (0, 0) pins every point to its centre, at height 1.
  wolf.patrolArea = Vec2(0, 0);
  wolf.transform().SetPosition(Vec3(point.x, 0, point.z));
  field.world.Step(kFrame);
  wolf.UpdateStates();
  EXPECT_EQ(PatrolPoint(wolf), Vec3(30, 1, -20));

  // The routine draws a fresh point every 7 s whatever the animal does (walking to the player
  // leaves the point alone).
  Field timed;
  AnimalAI& finder = timed.Spawn("wolf.json", {25, 0, 0});
  finder.findPlayer = true;
  finder.walkSpeed = 0.5f;  // stays far from the player for the whole test
  finder.targetDetectionRadius = 1;
  timed.Run(6.9f);
  EXPECT_EQ(PatrolPoint(finder), Vec3(0));
  timed.Run(0.2f);
  const Vec3 first = PatrolPoint(finder);
  EXPECT_FLOAT_EQ(first.y, 1);
  timed.Run(6.8f);
  EXPECT_EQ(PatrolPoint(finder), first);
  timed.Run(0.3f);
  EXPECT_NE(PatrolPoint(finder), first);
  EXPECT_FLOAT_EQ(PatrolPoint(finder).y, 1);
}

TEST(AnimalAI, HurtReactionGrowsSmallRadiiAndTurnsAttackersOnThePlayerAtOnce) {
  Field field;
  AnimalAI& wolf = field.Spawn("wolf.json", {0, 0, 30});
  AnimalAI& deer = field.Spawn("deer.json", {30, 0, 0});
  field.world.Step(kFrame);
  ForcePatrolRandomly(wolf, false);
  ForcePatrolRandomly(deer, false);
  wolf.targetDetectionRadius = 18;
  deer.targetDetectionRadius = 20;
  AIHealthManager& wolfHealth = *wolf.GetComponent<AIHealthManager>();
  AIHealthManager& deerHealth = *deer.GetComponent<AIHealthManager>();
  field.world.Step(kFrame);
  ExpectBehaviour(field, wolf, Behaviour::Idle);

  // The hit goes through the health component, whose OnGetDamage list the template binds.
  wolfHealth.GetDamage(10);
  deerHealth.GetDamage(10);
  EXPECT_FLOAT_EQ(wolf.targetDetectionRadius, 23);
  EXPECT_FLOAT_EQ(deer.targetDetectionRadius, 20) << "20 or more never grows";
  ExpectBehaviour(field, wolf, Behaviour::Chase);
  EXPECT_FLOAT_EQ(deer.GetComponent<NavAgent>()->speed, 0) << "prey does nothing more";
  wolfHealth.GetDamage(10);
  EXPECT_FLOAT_EQ(wolf.targetDetectionRadius, 23) << "23 is not below 20";

  // The next frame decides normally again: 30 units is beyond 23.
  const bool patrols = PatrolRandomly(wolf);
  field.world.Step(kFrame);
  ExpectBehaviour(field, wolf, patrols ? Behaviour::Patrol : Behaviour::Idle);

  // The fatal hit runs the reaction too; nothing stops the agent afterwards.
  wolfHealth.GetDamage(1000);
  EXPECT_FALSE(wolfHealth.isAlive);
  NavAgent& agent = *wolf.GetComponent<NavAgent>();
  EXPECT_FLOAT_EQ(agent.speed, wolf.runSpeed);
  const Vec3 before = wolf.transform().position();
  field.player->transform().SetPosition(Vec3(-20, 0, -20));
  field.Run(1.0f);
  EXPECT_LT(Distance(wolf.transform().position(), before), 10.0f);
  EXPECT_GT(Distance(wolf.transform().position(), before), 2.0f) << "the dead animal's agent keeps running";
  EXPECT_LT(GroundDistance(agent.destination(), Vec3(0)), 0.3f) << "towards where the player was";
}

TEST(AnimalAI, TheBiteHurtsTheFirstQualifyingTargetInTheAttackSphere) {
  struct Case {
    const char* name;
    bool npc;
    bool playerInReach;
  };
  const Case cases[] = {{"PlayerOnly", false, true}, {"NpcOnly", true, false}, {"Both", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field field;
    NpcDamage* npc = nullptr;
    if (c.npc) {
      // The NPC's collider is on a child of the object carrying NpcDamage, on layer 13.
      SceneObject& root = field.world.CreateObject("Soldier");
      root.transform().SetPosition(Vec3(0.3f, 0, 1.3f));
      npc = &root.AddComponent<NpcDamage>();
      SceneObject& body = field.world.CreateObject("Body", root);
      body.SetLayer(13);
      auto& box = body.AddComponent<BoxCollider>();
      box.isTrigger = true;
      box.size = Vec3(0.5f, 1.8f, 0.5f);
      box.center = Vec3(0, 0.9f, 0);
    }
    if (!c.playerInReach) field.player->transform().SetPosition(Vec3(0, 0, -0.6f));
    // Before any attack there is no target list: nothing happens.
    AnimalAI& wolf = field.Spawn("wolf.json", {0, 0, 3});
    wolf.ApplyDamage(50);
    EXPECT_FLOAT_EQ(field.player->lifePoints, 100);

    // The attack animation bites at 0.3 s of each 0.6 s loop with 15.5.
    field.Run(1.0f);
    ASSERT_TRUE(wolf.GetComponent<Animator>()->IsInState(0, "Bite"));
    const float playerLoss = 100 - field.player->lifePoints;
    const float npcLoss = npc ? 100 - npc->hitPoints : 0;
    const float bites = (playerLoss + npcLoss) / 15.5f;
    EXPECT_GE(bites, 1.0f);
    EXPECT_NEAR(bites, std::round(bites), 1e-4f);
    if (!c.npc) {
      EXPECT_GT(playerLoss, 0);
    }
    if (c.npc && !c.playerInReach) {
      EXPECT_GT(npcLoss, 0);
    }
    if (c.npc && c.playerInReach) {
      // One call, one target: both in the sphere, only one of them is hurt.
      EXPECT_TRUE(playerLoss == 0 || npcLoss == 0) << playerLoss << " " << npcLoss;
      const float before = field.player->lifePoints + (npc ? npc->hitPoints : 0);
      wolf.ApplyDamage(7);
      EXPECT_FLOAT_EQ(field.player->lifePoints + npc->hitPoints, before - 7);
    }
  }
}

TEST(AnimalAI, DisablingReportsToTheSpawnerOnceAndRemovesTheFleeMarker) {
  Field field;
  AnimalAI& wolf = field.Spawn("wolf.json", {0, 0, 30});
  AnimalAI& wolf2 = field.Spawn("wolf.json", {0, 0, -30});
  AnimalAI& wolf3 = field.Spawn("wolf.json", {30, 0, 30});
  AnimalAI& deer = field.Spawn("deer.json", {30, 0, 0});
  AnimalAI& deer2 = field.Spawn("deer.json", {-30, 0, 0});
  field.world.Step(kFrame);
  auto markers = [&] {
    int n = 0;
    for (SceneObject* o : field.world.AllObjects())
      if (o->name() == "EscapeTarget" && !o->destroyed()) ++n;
    return n;
  };
  EXPECT_EQ(markers(), 5);
  for (AnimalAI* a : {&wolf, &wolf2, &wolf3})
    field.spawner->attackersOfCurrentWave.emplace_back(&a->object());
  for (AnimalAI* a : {&deer, &deer2})
    field.spawner->othersInScene.emplace_back(&a->object());

  // Two dead attackers (both listed) and one dead prey; the list update removes the first dead entry.
  wolf.GetComponent<AIHealthManager>()->GetDamage(1000);
  wolf2.GetComponent<AIHealthManager>()->GetDamage(1000);
  deer.GetComponent<AIHealthManager>()->GetDamage(1000);
  wolf2.object().SetActive(false);
  field.world.Step(kFrame);
  EXPECT_EQ(field.spawner->attackersOfCurrentWave.size(), 2u) << "exactly one call, one entry removed";
  EXPECT_EQ(field.spawner->othersInScene.size(), 2u) << "an attacker does not touch the prey list";
  EXPECT_EQ(markers(), 4);

  field.world.Destroy(deer.object());
  field.world.Step(kFrame);
  EXPECT_EQ(field.spawner->othersInScene.size(), 1u);
  EXPECT_EQ(field.spawner->attackersOfCurrentWave.size(), 2u);
  EXPECT_EQ(markers(), 3);
  EXPECT_EQ(field.spawner->othersInScene[0].Get(), &deer2.object());

  // Removed 15 s after death with removeBodyOnDie: the disable comes then.
  wolf3.GetComponent<AIHealthManager>()->removeBodyOnDie = true;
  wolf3.GetComponent<AIHealthManager>()->GetDamage(1000);
  field.Run(14.5f);
  EXPECT_EQ(field.spawner->attackersOfCurrentWave.size(), 2u);
  field.Run(1.0f);
  EXPECT_EQ(field.spawner->attackersOfCurrentWave.size(), 1u);
  EXPECT_EQ(markers(), 2);
}

}  // namespace
}  // namespace wf
