// Gorilla behaviour, attacks and scheduling over real frames with real physics (a ground box, a
// capsule body) and a real animator (tests/fixtures/gorilla): the leap arithmetic and its fallback
// arcs, the strike and leap thresholds at their boundaries, the airborne frame, the escape, the
// boss-only landing shock, seizing and throwing a kit NPC, and the schedule's edge cases.
#include "creatures/GorillaAI.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "creatures/AIHealthManager.h"
#include "creatures/GorillaStateManager.h"
#include "creatures/StatesData.h"
#include "level/LevelManager.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/Asset.h"
#include "platform/core/JsonCodec.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/kit/NpcDamage.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/FixedJoint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "scene/CameraShake.h"

namespace wf {
namespace {

// One frame of the tests. Every duration is counted in these steps: Run(0.1f) is 5 frames and
// Run(0.5f) is 25.
constexpr float kFrame = 0.02f;
// A full path, because Arena points the asset root at the assets folder and the controller lives
// outside it.
const std::string kFixtures = std::string(WF_SOURCE_DIR) + "/tests/fixtures/gorilla/";

// Each call makes a new object, so assigning the result to scheduler->data swaps the whole
// schedule while the scheduler keeps its cursor. The edge-case tests rely on that.
std::shared_ptr<StatesData> Schedule(std::vector<StatesData::Data> entries) {
  auto data = std::make_shared<StatesData>();
  data->states = std::move(entries);
  return data;
}

// Reads a field through the type registry, as JSON, so the tests can check values such as
// isGrounded and finalJumpHeight. The name must match a registered field of GorillaAI.
Json ReadField(const GorillaAI& gorilla, const char* name) {
  const FieldInfo* field = TypeRegistry::Get().Find<GorillaAI>()->FindField(name);
  EXPECT_NE(field, nullptr) << name;
  return field->write(&gorilla);
}

// A ground box (layer 0), the player and one gorilla built like the templates build it: capsule body
// on layer 23 (its rays see only layer 0), animator, health, scheduler, attack box, right hand and a
// kinematic grabber.
struct Arena {
  World world;
  PlayerAvatar* player = nullptr;
  GorillaAI* gorilla = nullptr;
  GorillaStateManager* scheduler = nullptr;
  Rigidbody* body = nullptr;
  Animator* animator = nullptr;
  Transform* grabber = nullptr;

  // Only builds the scene and never steps the world, so a test can still set fields such as
  // isMainBoss or the schedule before the gorilla starts. A kinematic body ignores gravity and
  // pushes, which suits tests of decisions; those that need real flight or a fall pass false. The
  // player waits 40 ahead, outside the strike (2.5) and leap (8) distances.
  explicit Arena(Vec3 at = Vec3(0), bool kinematic = true) {
    world.assets().SetRoot(std::string(WF_SOURCE_DIR) + "/assets");
    Physics::SetGravity(Vec3(0, -9.81f, 0));
    SceneObject& ground = world.CreateObject("Ground");
    // A box 1 thick centred at -0.5 has its top face at y = 0, where the capsule below has its
    // lowest point.
    ground.transform().SetPosition(Vec3(0, -0.5f, 0));
    ground.AddComponent<BoxCollider>().size = Vec3(200, 1, 200);
    SceneObject& p = world.CreateObject("Player");
    p.SetLayer(9);
    p.transform().SetPosition(Vec3(0, 0, 40));
    player = &p.AddComponent<PlayerAvatar>();

    SceneObject& g = world.CreateObject("Gorilla");
    g.SetLayer(23);
    g.transform().SetPosition(at);
    SceneObject& box = world.CreateObject("AttackBox", g);
    box.transform().SetLocalPosition(Vec3(0, 1, 1.5f));
    SceneObject& hand = world.CreateObject("RightHand", g);
    hand.transform().SetLocalPosition(Vec3(0.6f, 1.5f, 0.4f));
    SceneObject& grab = world.CreateObject("Grabber", g);
    grab.SetLayer(2);
    Rigidbody& grabBody = grab.AddComponent<Rigidbody>();
    // Kinematic, so the grabber goes exactly where it is placed and the weight of a held body
    // cannot drag it away through the joint.
    grabBody.isKinematic = true;
    grabber = &grab.transform();

    CapsuleCollider& capsule = g.AddComponent<CapsuleCollider>();
    // Centre 1 and height 2 put the capsule's bottom at the object's own origin, so a standing
    // gorilla has a body height of about 0. The landing check in the jump test depends on this.
    capsule.center = Vec3(0, 1, 0);
    capsule.radius = 0.5f;
    capsule.height = 2;
    body = &g.AddComponent<Rigidbody>();
    body->mass = 200;
    // Keeps the capsule upright when it is not kinematic; tipping over would change the height at
    // which the body rests.
    body->freezeRotation = true;
    body->isKinematic = kinematic;
    animator = &g.AddComponent<Animator>();
    Diagnostics diagnostics;
    animator->controller =
        world.assets().Load<AnimatorController>(kFixtures + "gorilla_controller.json", diagnostics);
    // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used in a
    // constructor.
    EXPECT_NE(animator->controller, nullptr) << diagnostics.ToString();
    AIHealthManager& health = g.AddComponent<AIHealthManager>();
    health.maxHealth = 100;
    scheduler = &g.AddComponent<GorillaStateManager>();
    gorilla = &g.AddComponent<GorillaAI>();
    gorilla->runSpeed = 6;
    gorilla->jumpHeight = 2;
    gorilla->airAttackJumpHeight = 4;
    // The threshold test probes this 8 and the 2.5 below exactly and one hundredth beyond, so its
    // cases must change along with these values.
    gorilla->minDistanceFromTargetToJump = 8;
    gorilla->minDistanceFromTargetToAttack = 2.5f;
    // Only bit 0, the ground's layer. The gorilla's own capsule on 23 and the player on 9 can
    // therefore never count as ground.
    gorilla->detectableLayers = LayerMask(1u << 0);
    gorilla->detectionRange = 1;
    gorilla->radius = 6;
    gorilla->force = 10;
    gorilla->detectionArea = Vec3(1, 1, 1);
    gorilla->detectionTransform = &box.transform();
    gorilla->npcGrabber = grabber;
  }
  // Keeps the gorilla on its state and quarry (the scheduler would otherwise move it on).
  void Hold(States state, Transform* quarry) {
    // The order matters: the scheduler goes off before the first step so that it cannot pick a
    // state, and the state and quarry are written after that step because Start would overwrite
    // the state. A gorilla that has already started is not stepped again.
    scheduler->SetEnabled(false);
    if (!gorilla->started()) world.Step(kFrame);  // Start puts the gorilla in Idle
    gorilla->currentState = state;
    gorilla->targetToKill = quarry;
  }
  void Run(float seconds) {
    // The small margin absorbs the rounding that builds up in t, which could otherwise add one
    // frame too many.
    for (float t = 0; t < seconds - 1e-4f; t += kFrame)
      world.Step(kFrame);
  }
  // A bare object with no collider: good as a quarry at an exact distance, and invisible to
  // physics until a test adds components.
  SceneObject& Marker(const char* name, Vec3 at) {
    SceneObject& m = world.CreateObject(name);
    m.transform().SetPosition(at);
    return m;
  }
};

TEST(GorillaAI, TheOperationsTheAnimationsCallAreBoundByTheTemplateController) {
  Arena arena;
  // One frame is enough for Start to run, which detaches the grabber. Arena creates no
  // GorillaJumpTarget and sets neither of the two values checked last, so all of these come from
  // the gorilla itself.
  arena.Run(kFrame);
  EXPECT_TRUE(arena.animator->CheckEventTargets().empty());
  EXPECT_NE(arena.world.Find("GorillaJumpTarget"), nullptr);
  EXPECT_EQ(arena.grabber->parent(), nullptr) << "the grabber is detached at start";
  EXPECT_FLOAT_EQ(arena.gorilla->lookAtSmoothness, 0.5f);
  EXPECT_FLOAT_EQ(arena.gorilla->timeBetweenRunAndJump_Escaping, 5);
}

TEST(GorillaAI, HopArithmeticOnLevelGround) {
  // An apex of 2 needs an upward speed of sqrt(2 x 9.81 x 2) = 6.264. Rising and falling take
  // 0.639 s each, so 10 units in 1.277 s give 7.83 forward.
  const Vec3 v = GorillaAI::BallisticVelocity(Vec3(0, 0, 10), 2, -9.81f);
  EXPECT_NEAR(v.y, 6.264f, 0.002f);
  EXPECT_NEAR(v.z, 7.83f, 0.005f);
  EXPECT_FLOAT_EQ(v.x, 0);
}

// Where no exact arc exists the leap still gets a finite velocity that can reach the landing point.
TEST(GorillaAI, UndefinedLeapsFallBackToASafeArc) {
  struct Case {
    const char* name;
    Vec3 delta;
    float height;
    float gravity;
  };
  // In the exact formula a landing above the apex or a negative apex puts a negative number under
  // a square root, and zero flight time or zero gravity divides by zero. A landing a hair below is
  // different: from apex 0, a drop of 0.001 lasts 0.0143 s, so 300 units would need about 21000
  // units per second. That is finite, which is why the speed cap is checked separately.
  const Case cases[] = {
      {"landing above the apex", Vec3(0, 5, 6), 2, -9.81f},
      {"apex and landing level with the start", Vec3(4, 0, 0), 0, -9.81f},
      {"negative apex", Vec3(0, -1, 6), -3, -9.81f},
      {"negative apex, landing a hair below", Vec3(0, -0.001f, 10), -3, -9.81f},
      {"no apex, landing a hair below far away", Vec3(0, -0.001f, 300), 0, -9.81f},
      {"no gravity", Vec3(0, 0, 10), 2, 0},
      {"gravity up", Vec3(0, 0, 10), 2, 9.81f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vec3 v = GorillaAI::BallisticVelocity(c.delta, c.height, c.gravity);
    ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    // Standing still would also pass the finite check, so the length is tested too.
    EXPECT_GT(Length(v), 0) << "the gorilla still leaps";
    // Heads towards the landing point horizontally.
    EXPECT_GT(Dot(Vec3(v.x, 0, v.z), Vec3(c.delta.x, 0, c.delta.z)), 0);
    // Applies to the first case alone: to climb 5 units the square of the upward speed must reach
    // 2 x 9.81 x 5 = 98.1, about 9.9 upwards.
    if (c.gravity < 0 && c.delta.y > 0) {
      EXPECT_GE(v.y * v.y, 2 * -c.gravity * c.delta.y - 1e-3f) << "rises high enough";
    }
    EXPECT_LE(std::hypot(v.x, v.z), GorillaAI::kMaxLeapSpeed) << "never faster across the ground";
  }
}

// A leap lands where it aims under real physics, even from scene data that gives it no arc: a
// negative apex with the landing point a hair below the feet once launched the gorilla across the map.
TEST(GorillaAI, AJumpFromTheGroundLandsTenAheadUnderRealPhysics) {
  struct Case {
    const char* name;
    float jumpHeight;
    Vec3 landing;
    float within;  // units; a low arc touches down a little short, the capsule's edge first
  };
  const Case cases[] = {
      {"a hop of apex 2", 2, Vec3(0, 0, 10), 0.6f},
      {"a negative apex, landing a hair below", -3, Vec3(0, -0.001f, 10), 1.0f},
      {"no apex, landing level", 0, Vec3(0, 0, 10), 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Arena arena(Vec3(0), /*kinematic=*/false);
    arena.gorilla->minDistanceFromTargetToAttack = 0;  // no lead
    arena.gorilla->jumpHeight = c.jumpHeight;
    arena.Hold(States::Idle, &arena.Marker("Ahead", c.landing).transform());
    // Lets the dynamic body settle so that the gorilla counts as grounded before the leap. Idle
    // keeps it from striking or leaping by itself meanwhile.
    arena.Run(0.5f);
    ASSERT_TRUE(ReadField(*arena.gorilla, "isGrounded").get<bool>());
    arena.gorilla->Jump();
    // Read before the next step, while gravity has not yet changed the launch velocity.
    const Vec3 launch = arena.body->velocity();
    EXPECT_LE(std::hypot(launch.x, launch.z), GorillaAI::kMaxLeapSpeed);
    // Only the first case has an exact arc with a known speed; the other two are held just to the
    // cap and to where they land.
    if (c.jumpHeight > 0) {
      EXPECT_NEAR(launch.z, 7.83f, 0.01f);
    }
    // Fly until the body comes back down to the ground.
    float landedZ = 0;
    // Allows 4 s, while the hop of apex 2 takes about 1.3 s. The first frames are skipped because
    // the body still starts near y = 0 and would count as landed at once. If it never comes down,
    // landedZ stays 0 and the check below fails.
    for (int i = 0; i < 200; ++i) {
      arena.world.Step(kFrame);
      if (i > 10 && arena.body->position().y < 0.05f) {
        landedZ = arena.body->position().z;
        break;
      }
    }
    EXPECT_NEAR(landedZ, 10, c.within);
  }
}

TEST(GorillaAI, StrikesAndLeapsBeginAtTheirThresholdsAndNotAHairFarther) {
  struct Case {
    States state;
    float distance;
    const char* flag;  // the parameter the close-range branch raises
    bool expected;
    bool running;
  };
  // The thresholds are inclusive: exactly 2.5 or 8 acts, a hundredth more keeps running. Both
  // numbers are exact in float, and the gorilla stands at the origin, so the marker's z is the
  // distance itself.
  const Case cases[] = {
      {States::Attacking, 2.5f, "isAttacking", true, false},
      {States::Attacking, 2.51f, "isAttacking", false, true},
      {States::AirAttack, 8, "jump", true, false},
      {States::AirAttack, 8.01f, "jump", false, true},
      {States::GrabThrowNpc, 2.5f, "grab", true, false},
      {States::GrabThrowNpc, 2.51f, "grab", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.flag) + " at " + std::to_string(c.distance));
    Arena arena;
    arena.Hold(c.state, &arena.Marker("Quarry", Vec3(0, 0, c.distance)).transform());
    arena.world.Step(kFrame);  // the first decision, before the run animation moves the body
    EXPECT_EQ(arena.animator->GetBool(c.flag), c.expected);
    EXPECT_EQ(arena.animator->GetBool("isRunning"), c.running);
    // An air attack uses airAttackJumpHeight (4) rather than jumpHeight (2), and it is set whether
    // the gorilla leaps or is still running up.
    if (c.state == States::AirAttack) {
      EXPECT_FLOAT_EQ(ReadField(*arena.gorilla, "finalJumpHeight").get<float>(), 4);
    }
  }
}

TEST(GorillaAI, AnAirborneGorillaWritesOnlyIsGroundedAndIsRunning) {
  // Thirty units up with a detection range of 1: a few frames of falling cannot bring the ground
  // within reach.
  Arena arena(Vec3(0, 30, 0), /*kinematic=*/false);
  arena.Hold(States::Attacking, &arena.player->transform());
  arena.world.Step(kFrame);
  Animator& a = *arena.animator;
  // Everything is raised first, and attack gets a value of its own, so that any write by the
  // airborne frame shows up as a change.
  for (const char* flag : {"isGrounded", "isRunning", "isAttacking", "grab", "jump", "throw"})
    a.SetBool(flag, true);
  a.SetInteger("attack", 7);
  arena.world.Step(kFrame);
  EXPECT_FALSE(a.GetBool("isGrounded"));
  EXPECT_FALSE(a.GetBool("isRunning"));
  for (const char* flag : {"isAttacking", "grab", "jump", "throw"})
    EXPECT_TRUE(a.GetBool(flag)) << flag;
  EXPECT_EQ(a.GetInteger("attack"), 7);
}

TEST(GorillaAI, AFleeingGorillaFiftyAndAHalfAwayLeavesOnceAndTheLevelAdvances) {
  Arena arena;
  LevelManager& levels = arena.world.CreateObject("Levels").AddComponent<LevelManager>();
  levels.miniFightAtEveryNthLevel = 2;
  levels.fullFightAfterNthMiniFights = 1;
  // Starts the level manager and the gorilla before the level is noted. Hold then finds the
  // gorilla started and adds no step of its own.
  arena.world.Step(kFrame);
  const int levelBefore = levels.currentLevel;
  int escapes = 0;
  arena.gorilla->OnEscape.AddListener([&] { ++escapes; });
  arena.Hold(States::RunAway, &arena.Marker("FarQuarry", Vec3(0, 0, -50.5f)).transform());
  arena.world.Step(kFrame);
  EXPECT_FALSE(arena.gorilla->object().activeSelf());
  // Ten more frames after the gorilla has left, to show that the escape is not reported again. The
  // test never advances the level itself, so the increase comes from the escape.
  arena.Run(0.2f);
  EXPECT_EQ(escapes, 1);
  EXPECT_EQ(levels.currentLevel, levelBefore + 1);
}

TEST(GorillaAI, OnlyTheBossLandingShakesPushesAndMovesTheSchedule) {
  for (bool boss : {false, true}) {
    SCOPED_TRACE(boss ? "boss" : "mini");
    Arena arena;
    arena.gorilla->isMainBoss = boss;
    // Three units away, well inside the radius of 6. Without gravity nothing but the shock can
    // give the crate any speed.
    SceneObject& crate = arena.Marker("Crate", Vec3(3, 0.5f, 0));
    crate.AddComponent<BoxCollider>();
    Rigidbody& crateBody = crate.AddComponent<Rigidbody>();
    crateBody.useGravity = false;
    CameraShake& shake = arena.Marker("Shake", Vec3(0, 1, 8)).AddComponent<CameraShake>();  // < 1.5 x 6
    arena.scheduler->attackPlayer = true;
    // The first entry has duration 0, yet the gorilla must still be in AirAttack after five
    // frames, as the ASSERT below confirms. The later change to Attacking can then be put down to
    // the landing.
    arena.scheduler->data = Schedule({{States::AirAttack, 0}, {States::Attacking, 5}});
    arena.Run(0.1f);
    ASSERT_EQ(arena.gorilla->currentState, States::AirAttack);
    arena.gorilla->AddExplosiveForceOnLand();
    arena.world.Step(kFrame);
    EXPECT_EQ(arena.gorilla->currentState, boss ? States::Attacking : States::AirAttack);
    EXPECT_EQ(crateBody.velocity().x > 0.1f, boss) << "pushed outwards";
    EXPECT_EQ(shake.timeCounter > 0, boss);
  }
}

// The kit's soldier, standing 2 ahead of the gorilla.
NpcDamage& Soldier(Arena& arena, Vec3 at) {
  Diagnostics diagnostics;
  std::shared_ptr<Template> tmpl =
      arena.world.assets().LoadTemplate("templates/kit/npc_soldier.json", diagnostics);
  EXPECT_TRUE(tmpl) << diagnostics.ToString();
  return *arena.world.Instantiate(*tmpl, at, IdentityRotation()).GetComponent<NpcDamage>();
}

TEST(GorillaAI, AGrabThenAThrowLeavesTheNpcFreeAndTheGorillaIdle) {
  Arena arena;
  NpcDamage& npc = Soldier(arena, Vec3(0, 0, 2));
  arena.Hold(States::GrabThrowNpc, &npc.transform());
  arena.Run(0.1f);
  // The soldier is 2 away, within the grab distance of 2.5. Grab is then called directly, in place
  // of the animation event.
  ASSERT_TRUE(arena.animator->GetBool("grab"));
  arena.gorilla->Grab();
  EXPECT_TRUE(npc.dead()) << "500 damage";
  Transform* leg = npc.GetComponentInChildren<Animator>()->GetBoneTransform(HumanBone::LeftLowerLeg);
  ASSERT_NE(leg, nullptr);
  FixedJoint* joint = leg->GetComponent<FixedJoint>();
  ASSERT_NE(joint, nullptr);
  EXPECT_EQ(joint->connectedBody.Get(), arena.grabber->GetComponent<Rigidbody>());
  arena.Run(0.5f);
  // The grabber is no longer a child of the gorilla, so it matches the hand only because its
  // position is updated every frame.
  const Vec3 hand = arena.world.Find("Gorilla/RightHand")->transform().position();
  EXPECT_NEAR(Distance(arena.grabber->position(), hand), 0, 1e-3f) << "the grabber follows the hand";
  EXPECT_LT(Distance(leg->position(), arena.grabber->position()), 0.5f) << "the leg is held";

  arena.gorilla->Throw();
  EXPECT_EQ(arena.gorilla->currentState, States::Idle);
  arena.world.Step(kFrame);
  EXPECT_TRUE(joint->broken());
  // Carry the hand away: the freed leg no longer follows.
  arena.world.Find("Gorilla/RightHand")->transform().SetPosition(Vec3(20, 3, 20));
  arena.Run(0.5f);
  EXPECT_GT(Distance(leg->position(), arena.grabber->position()), 10);
}

TEST(GorillaAI, ThrowWithoutAJointAndGrabWithoutASkeletonSkipTheMissingStep) {
  Arena arena;
  SceneObject& dummy = arena.Marker("Dummy", Vec3(0, 0, 2));
  NpcDamage& bare = dummy.AddComponent<NpcDamage>();  // no animator, no skeleton
  // The scheduler stays enabled here, unlike after Hold. The quarry and state are therefore set by
  // hand after it has run, and only one frame passes before Grab.
  arena.scheduler->attackPlayer = true;
  arena.scheduler->data = Schedule({{States::Attacking, 0}, {States::AirAttack, 0}});
  arena.Run(0.1f);
  arena.gorilla->targetToKill = &dummy.transform();
  arena.gorilla->currentState = States::GrabThrowNpc;
  arena.world.Step(kFrame);
  arena.gorilla->Grab();
  EXPECT_LT(bare.hitPoints, 100) << "the blow still lands";
  arena.gorilla->Throw();
  EXPECT_EQ(arena.gorilla->currentState, States::Idle);
  // Nothing is checked after these frames; they show that the gorilla and its scheduler keep
  // running after a throw with no joint.
  arena.Run(0.2f);
}

// --- The schedule's edge cases ------------------------------------------------------------------------

TEST(GorillaStateManagerEdges, EmptyAndShortenedSchedulesNeverReadPastTheirEnd) {
  Arena arena;
  arena.scheduler->attackPlayer = true;
  // Entries of duration 0 let the schedule advance one entry per frame, which takes the cursor to
  // 2 in two steps.
  arena.scheduler->data = Schedule({{States::Idle, 0}, {States::Idle, 0}, {States::AirAttack, 9}});
  arena.world.Step(kFrame);
  arena.world.Step(kFrame);  // cursor now at 2
  // The cursor of 2 now lies beyond the end, first of an empty list and then of a list of one
  // entry.
  arena.scheduler->data = Schedule({});
  arena.gorilla->currentState = States::Attacking;
  arena.scheduler->UpdateState();
  EXPECT_EQ(arena.gorilla->currentState, States::Attacking) << "an empty schedule applies nothing";
  arena.scheduler->data = Schedule({{States::Attacking, 7}});
  arena.scheduler->UpdateState();
  EXPECT_EQ(arena.gorilla->currentState, States::Attacking) << "restarts at its first entry";
  // The gorilla was already Attacking, so the state alone does not show that the entry was
  // applied; the wait for its duration of 7 does.
  EXPECT_FALSE(arena.scheduler->canChangeState);
}

TEST(GorillaStateManagerEdges, WithNpcsAboutTheScheduleWaitsForIdleAndAZeroDurationIsReadyNextFrame) {
  Arena arena;
  NpcDamage& npc = Soldier(arena, Vec3(0, 0, 6));
  // attackPlayer is left alone here, so the soldier becomes the quarry and the schedule moves on
  // only from Idle.
  arena.scheduler->data = Schedule({{States::Attacking, 0}, {States::GrabThrowNpc, 0}});
  arena.gorilla->currentState = States::Idle;
  arena.world.Step(kFrame);
  ASSERT_EQ(arena.scheduler->otherTargets.size(), 1u);
  EXPECT_EQ(arena.gorilla->targetToKill.Get(), &npc.transform());
  EXPECT_EQ(arena.gorilla->currentState, States::Attacking);
  arena.world.Step(kFrame);
  EXPECT_TRUE(arena.scheduler->canChangeState) << "duration 0: ready the next frame";
  EXPECT_EQ(arena.gorilla->currentState, States::Attacking) << "not Idle: the schedule waits";

  // The last NPC dies while the gorilla attacks it: the list empties and the schedule moves on now.
  npc.Die();
  EXPECT_TRUE(arena.scheduler->otherTargets.empty());
  EXPECT_EQ(arena.gorilla->currentState, States::GrabThrowNpc) << "the quarry is still the NPC: kept";
  arena.world.Step(kFrame);
  EXPECT_EQ(arena.gorilla->targetToKill.Get(), &arena.player->transform());
}

TEST(GorillaStateManagerEdges, DestroyedNpcsAreNeverDrawnAsTheQuarry) {
  Arena arena;
  NpcDamage& first = Soldier(arena, Vec3(5, 0, 5));
  NpcDamage& second = Soldier(arena, Vec3(-5, 0, 5));
  // One long Idle entry keeps the schedule still, so the quarry is chosen by the calls below and
  // not by a change of state.
  arena.scheduler->data = Schedule({{States::Idle, 60}});
  arena.world.Step(kFrame);
  ASSERT_EQ(arena.scheduler->otherTargets.size(), 2u);
  Transform* survivor = &second.transform();
  arena.world.Destroy(first.object());
  // Lets the destruction take effect; the reference first must not be used from here on.
  arena.world.Step(kFrame);
  // Repeated because one lucky draw proves little: with an even choice between two entries, twenty
  // draws would miss the dead one about once in a million runs.
  for (int i = 0; i < 20; ++i) {
    arena.scheduler->UpdateOtherTargets();
    ASSERT_EQ(arena.gorilla->targetToKill.Get(), survivor);
  }
  EXPECT_EQ(arena.scheduler->otherTargets.size(), 1u);
}

}  // namespace
}  // namespace wf
