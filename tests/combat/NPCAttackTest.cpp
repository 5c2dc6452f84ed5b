/*
 * Fires an NPC's gun in a small simulated world and checks which weapon it holds, where its shots
 * go, what they hurt and how long a burst lasts. A test builds a Range, then calls Arm before any
 * shot, because the set-up chooses the weapon. The shooting tests use Aim to put in the brain what
 * it would have seen, call Fire, and step the world to carry the burst on. Results come from the
 * gunner's last-shot values and the player rig's WeaponFx, which records tracers and impacts. The
 * final test leaves the brain running, so sight, attack and damage work together.
 */
#include "combat/NPCAttack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "creatures/AIHealthManager.h"
#include "platform/core/Asset.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/kit/LeanHitbox.h"
#include "platform/kit/NpcBrain.h"
#include "platform/kit/NpcDamage.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/kit/PlayerMotor.h"
#include "platform/kit/WeaponFx.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"

namespace wf {
namespace {

const std::string kGunnerTemplate = std::string(WF_SOURCE_DIR) + "/tests/fixtures/gunner/gunner_npc.json";
constexpr float kFrame = 1.0f / 30.0f;
constexpr float kEyeLevel = 1.6f;  // the fixture brain's

// A flat range with the kit's player rig and the fixture gunner (a rifle and a pistol in its hand, a
// visor collider of its own in front of its eyes). The gunner's component is disabled in the fixture
// so that each test picks its settings before the set-up runs.
struct Range {
  // By default the player stands at (15, 0, 15), out of the way of shots that run from the gunner
  // at the origin along z; a test that wants him hit places him itself. The seed goes to the
  // world, so a loop over seeds gets different random draws that still repeat from run to run.
  explicit Range(uint64_t seed = 1, Vec3 playerAt = {15, 0, 15}) : world(seed) {
    SceneObject& ground = world.CreateObject("Ground");
    ground.AddComponent<BoxCollider>().size = {80, 1, 80};
    ground.transform().SetPosition({0, -0.5f, 0});
    Diagnostics diagnostics;
    auto player = world.assets().LoadTemplate("templates/kit/player.json", diagnostics);
    auto npc = world.assets().LoadTemplate(kGunnerTemplate, diagnostics);
    EXPECT_TRUE(player && npc) << diagnostics.ToString();
    playerRoot = &world.Instantiate(*player, playerAt, IdentityRotation());
    avatar = playerRoot->GetComponent<PlayerAvatar>();
    motor = playerRoot->GetComponent<PlayerMotor>();
    // Although this component hangs on the player's weapon root, the gunner's tracers and impacts
    // are recorded in it as well, so the tests count shots here.
    fx = avatar->weaponRoot->GetComponent<WeaponFx>();
    fx->spawnVisuals = false;
    fx->tracerLifetime = 1000;  // keep every tracer for the timing checks
    fx->impactLifetime = 1000;
    npcRoot = &world.Instantiate(*npc, {0, 0, 0}, IdentityRotation());
    gunner = npcRoot->GetComponent<NPCAttack>();
    brain = npcRoot->GetComponent<NpcBrain>();
  }
  // Runs the gunner's set-up (its OnEnable) after `configure`, then one frame so every Start ran.
  void Arm(const std::function<void(NPCAttack&)>& configure = {}) {
    if (configure) configure(*gunner);
    gunner->SetEnabled(true);
    Frames(1);
  }
  // The brain stands aside: the test sets what it would have seen.
  void Aim(Vec3 lastSeen, float targetEyeLevel, Transform* target, NpcBrain* targetBrain = nullptr,
           bool inSight = false) {
    // The brain is switched off first, since a running one could replace the values below in the
    // next frame. The tests pass a targetBrain for another NPC and leave it null for the player or
    // a plain box. targetInSight decides whether a burst goes on after its first shot.
    brain->SetEnabled(false);
    brain->currentTarget = target;
    brain->targetBrain = targetBrain;
    brain->lastSeenTargetPoint = lastSeen;
    brain->targetEyeLevel = targetEyeLevel;
    brain->targetInSight = inSight;
  }
  // A box collider (no body) centred at `at`.
  SceneObject& Box(const std::string& name, Vec3 at, Vec3 size, int layer) {
    SceneObject& o = world.CreateObject(name);
    o.SetLayer(layer);
    o.AddComponent<BoxCollider>().size = size;
    o.transform().SetPosition(at);
    return o;
  }
  // One shot of a fresh burst, then frames until the shot interval has passed and the burst is over.
  void Shoot() {
    // With targetInSight left false the burst ends after this first shot. The rifle's 0.097 s
    // interval takes 3 frames, so 4 frames (0.133 s) see it out and the next call starts anew.
    gunner->Fire();
    Frames(4);
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i)
      world.Step(kFrame);
  }
  // Counts what is still in the list, which is every impact so far only because the constructor
  // made impactLifetime far longer than a test.
  int ImpactsOnLayer(int layer) const {
    int n = 0;
    for (const WeaponFx::Impact& impact : fx->impacts())
      n += impact.layer == layer;
    return n;
  }

  World world;
  SceneObject* playerRoot = nullptr;
  PlayerAvatar* avatar = nullptr;
  PlayerMotor* motor = nullptr;
  WeaponFx* fx = nullptr;
  SceneObject* npcRoot = nullptr;
  NPCAttack* gunner = nullptr;
  NpcBrain* brain = nullptr;
};

TEST(NPCAttack, SetUpHoldsOneWeaponDestroysTheOthersAndTellsNpcDamageWhatToDrop) {
  struct Case {
    const char* name;
    int index;
    bool randomDrop;
    int held;
    float fireRate, damage, inaccuracy;
    int burstShots;
  };
  const Case cases[] = {
      {"the rifle keeps the component's spread (its own is 0)", 0, false, 0, 0.097f, 10.9f, 0.5f, 3},
      {"the pistol brings its own spread", 1, false, 1, 0.3f, 25, 0.2f, 1},
      {"a random drop still holds the chosen weapon", 1, true, 1, 0.3f, 25, 0.2f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Range range;
    // Both models must be there before the set-up, or the later check that the other one was
    // destroyed would pass on a fixture that never had it.
    SceneObject* rifle = range.gunner->weapons[0].weaponInHand.Get();
    SceneObject* pistol = range.gunner->weapons[1].weaponInHand.Get();
    ASSERT_TRUE(rifle && pistol);
    const NPCAttack::Weapon weapon = range.gunner->weapons[c.held];
    range.Arm([&](NPCAttack& g) {
      g.defaultWeaponIndex = c.index;
      g.randomlyDropWeapon = c.randomDrop;
    });
    NPCAttack& g = *range.gunner;
    EXPECT_EQ(g.heldWeaponIndex(), c.held);
    SceneObject* held = g.weapons[c.held].weaponInHand.Get();
    ASSERT_TRUE(held) << "the chosen model survives";
    EXPECT_TRUE(held->activeSelf()) << "and is shown";
    EXPECT_FALSE(g.weapons[1 - c.held].weaponInHand) << "the other model is destroyed";
    EXPECT_EQ(g.muzzleFlash.Get(), held->child(0).GetComponent<MeshRenderer>());
    EXPECT_FLOAT_EQ(g.fireRate, c.fireRate);
    EXPECT_FLOAT_EQ(g.damage, c.damage);
    EXPECT_FLOAT_EQ(g.inaccuracy, c.inaccuracy);
    EXPECT_EQ(g.burstShots, c.burstShots);
    EXPECT_EQ(g.randomShots, c.burstShots);
    EXPECT_EQ(g.firesnd, weapon.fireSound);
    NpcDamage* damage = range.npcRoot->GetComponent<NpcDamage>();
    EXPECT_EQ(damage->heldGun.Get(), &held->transform());
    if (c.randomDrop) {
      EXPECT_TRUE(damage->droppedGunTemplate == g.dropableWeapons[0] ||
                  damage->droppedGunTemplate == g.dropableWeapons[1]);
    } else {
      EXPECT_EQ(damage->droppedGunTemplate, weapon.weaponToDrop);
    }
    ASSERT_TRUE(damage->droppedGunTemplate);
  }
}

TEST(NPCAttack, AnOutOfRangeIndexPicksAtRandomAndAReEnabledGunnerKeepsItsWeapon) {
  std::set<int> picked;
  // The draw depends on the seed, so each world may hold another weapon. If both are equally
  // likely, 16 equal picks have a chance of 1 in 32768, and as the seeds are fixed the outcome is
  // the same in every run.
  for (uint64_t seed = 1; seed <= 16; ++seed) {
    Range range(seed);
    range.Arm([](NPCAttack& g) { g.defaultWeaponIndex = -1; });
    const int held = range.gunner->heldWeaponIndex();
    ASSERT_TRUE(held == 0 || held == 1);
    picked.insert(held);
    EXPECT_EQ(range.gunner->weapons[1 - held].weaponInHand, nullptr);
    // Enabling again runs the set-up again. A second random draw could choose the model already
    // destroyed, so the first choice has to stand.
    range.gunner->SetEnabled(false);
    range.Frames(1);
    range.gunner->SetEnabled(true);
    range.Frames(1);
    EXPECT_EQ(range.gunner->heldWeaponIndex(), held);
    EXPECT_TRUE(range.gunner->weapons[held].weaponInHand) << "the held model is never destroyed";
    EXPECT_TRUE(range.gunner->muzzleFlash);
  }
  EXPECT_EQ(picked.size(), 2u) << "16 seeds never picked one of the two weapons";
}

TEST(NPCAttack, AimLiftsOnlyAStandingPlayerFarAwayAndSpreadsOnlyBeyondPointBlank) {
  constexpr float kLift = 3.0f;  // far outside the spread, so a lift cannot pass for spread
  struct Case {
    const char* name;
    Vec3 lastSeen;
    bool npcTarget;
    bool crouched, prone;
    bool spread;
    float lift;
  };
  // Distance is judged by the last seen point, not by where the target is: the player stands some
  // 21 m away even in the 2.5 m row. A point exactly 2.5 m off still counts as point blank, and
  // {1, 0, 2} is 2.24 m off.
  const Case cases[] = {
      {"standing player far away: spread and eye lift", {0, 0, 12}, false, false, false, true, kLift},
      {"crouched player: spread, no lift", {0, 0, 12}, false, true, false, true, 0},
      {"prone player: spread, no lift", {0, 0, 12}, false, false, true, true, 0},
      {"player within 2.5 m: exactly the point", {0, 0, 2.5f}, false, false, false, false, 0},
      {"other NPC far away: spread, no lift", {3, 0, 10}, true, false, false, true, 0},
      {"other NPC within 2.5 m: exactly the point", {1, 0, 2}, true, false, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Range range;
    range.Arm();
    SceneObject& other = range.world.CreateObject("OtherNpc");
    NpcBrain& otherBrain = other.AddComponent<NpcBrain>();
    range.Aim(c.lastSeen, kLift,
              c.npcTarget ? &other.transform() : range.motor->leanPivot->transform().parent(),
              c.npcTarget ? &otherBrain : nullptr);
    float widest = 0;
    for (int shot = 0; shot < 12; ++shot) {
      range.motor->isCrouched = c.crouched;
      range.motor->isProne = c.prone;
      range.Shoot();
      // What is left after taking away the point and the expected lift is the spread. An aim at
      // (0.2, 3.1, 11.7) in the first case leaves (0.2, 0.1, -0.3), within 0.5 on each axis; had
      // the lift been missed, y would come out near -3 and fail.
      const Vec3 offset = range.gunner->lastTargetPos() - c.lastSeen - Vec3(0, c.lift, 0);
      for (int axis = 0; axis < 3; ++axis) {
        EXPECT_LE(std::abs(offset[axis]), 0.5f + 1e-4f) << "axis " << axis;
        widest = std::max(widest, std::abs(offset[axis]));
      }
      EXPECT_NEAR(glm::distance(range.gunner->lastRayOrigin(), Vec3(0, kEyeLevel, 0)), 0, 1e-5f);
      EXPECT_NEAR(glm::length(range.gunner->lastTargetDir()), 1, 1e-4f);
    }
    // Twelve shots give 36 offsets, enough for one beyond 0.2 m when the spread is 0.5 m. At point
    // blank the difference must be exactly zero, for no random offset is added at all.
    if (c.spread)
      EXPECT_GT(widest, 0.2f) << "12 shots with a 0.5 m spread all landed near the point";
    else
      EXPECT_EQ(widest, 0.0f);
  }
}

TEST(NPCAttack, ShotsSkipTheGunnersOwnCollidersEndAtTheAimPointAndPushBodies) {
  struct Case {
    const char* name;
    float aimZ;
    bool hits;
  };
  // The wall's front face is at z 7.9; the gunner's own visor sits at z 0.3, right in the ray's way.
  const Case cases[] = {
      {"a wall before the aim point is hit", 10, true},
      {"a wall just behind the aim point is not", 7.8f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Range range;
    // This zero lasts only because the default weapon is the rifle, whose own spread of 0 leaves
    // the component's value alone; the pistol would bring in its 0.2.
    range.Arm([](NPCAttack& g) { g.inaccuracy = 0; });
    range.Box("Wall", {0, 1.6f, 8}, {4, 4, 0.2f}, 0);
    SceneObject& other = range.world.CreateObject("OtherNpc");
    // The shot ends at the aim point. At z 10 it passes the front face at 7.9 and hits; at z 7.8
    // it stops 0.1 m short of it.
    range.Aim({0, kEyeLevel, c.aimZ}, 0, &other.transform(), &other.AddComponent<NpcBrain>());
    const int tracers = range.fx->tracersSpawned;
    range.Shoot();
    EXPECT_EQ(range.fx->tracersSpawned, tracers + 1) << "every shot draws its tracer";
    EXPECT_EQ(range.gunner->lastShotHit(), c.hits);
    ASSERT_EQ(range.ImpactsOnLayer(0), c.hits ? 1 : 0);
    if (c.hits) {
      EXPECT_NEAR(range.fx->impacts()[0].point.z, 7.9f, 1e-3f) << "on the wall, not the visor";
    }
  }

  Range range;
  range.Arm([](NPCAttack& g) { g.inaccuracy = 0; });
  SceneObject& crate = range.Box("Crate", {0, kEyeLevel, 6}, {0.5f, 0.5f, 0.5f}, 0);
  Rigidbody& body = crate.AddComponent<Rigidbody>();
  body.mass = 1;
  // Without gravity the crate stays at eye height in the line of fire, and any speed it gains
  // comes from the shot.
  body.useGravity = false;
  range.Frames(1);
  SceneObject& other = range.world.CreateObject("OtherNpc");
  range.Aim({0, kEyeLevel, 6}, 0, &other.transform(), &other.AddComponent<NpcBrain>());
  range.gunner->Fire();
  range.Frames(1);
  EXPECT_GT(body.velocity().z, 0.1f) << "the hit body is pushed along the shot";
  EXPECT_NEAR(body.velocity().x, 0, 1e-3f);
}

TEST(NPCAttack, DamageGoesByTheLayerOfTheHitObject) {
  enum class Victim { Creature13, Creature23, Lean20, Player11 };
  struct Case {
    const char* name;
    Victim victim;
    int creatureHealth;  // after the hit (from 100)
    float lifePoints;    // the player's after the hit (from 100)
    int impacts;
  };
  const Case cases[] = {
      {"layer 13 child: nearest creature health, 10.9 truncated to 10", Victim::Creature13, 90, 100, 1},
      {"layer 23: an impact but no damage", Victim::Creature23, 100, 100, 1},
      {"layer 20 lean collider: the player, no impact", Victim::Lean20, 100, 100 - 10.9f, 0},
      {"layer 11 player: TakeHit, no impact", Victim::Player11, 100, 100 - 10.9f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool playerInLine = c.victim == Victim::Player11;
    // Only the last case stands the player in the line of fire. In the lean case he is well away,
    // so his loss shows that the damage travelled through LeanHitbox::avatar.
    Range range(1, playerInLine ? Vec3(0, 0, 6) : Vec3(15, 0, 15));
    range.Arm([](NPCAttack& g) { g.inaccuracy = 0; });
    SceneObject& creature = range.world.CreateObject("Creature");
    AIHealthManager& health = creature.AddComponent<AIHealthManager>();
    health.maxHealth = 100;
    if (c.victim == Victim::Creature13 || c.victim == Victim::Creature23) {
      SceneObject& part = range.world.CreateObject("Body", creature);
      part.SetLayer(c.victim == Victim::Creature13 ? 13 : 23);
      part.AddComponent<BoxCollider>().size = {1, 3, 0.4f};
      part.transform().SetPosition({0, 1.6f, 6});
      if (c.victim == Victim::Creature23) part.AddComponent<AIHealthManager>().maxHealth = 100;
    } else if (c.victim == Victim::Lean20) {
      SceneObject& lean = range.Box("Lean", {0, 1.6f, 6}, {1, 1, 0.4f}, 20);
      lean.AddComponent<LeanHitbox>().avatar = range.avatar;
    }
    range.Frames(1);
    // Both forms give a level shot at y 1.6. For the player the point is at his feet and the eye
    // level of 1.6 is added, as he stands more than 2.5 m off; otherwise the height is in the
    // point and nothing is added.
    range.Aim({0, playerInLine ? 0.0f : kEyeLevel, 6}, playerInLine ? kEyeLevel : 0,
              range.playerRoot->transform().Find("LeanPivot"));
    range.Shoot();
    EXPECT_TRUE(range.gunner->lastShotHit());
    EXPECT_EQ(health.health, c.creatureHealth);
    EXPECT_NEAR(range.avatar->lifePoints, c.lifePoints, 1e-4f);
    EXPECT_EQ(range.fx->impactsSpawned, c.impacts);
    if (c.victim == Victim::Player11) {
      EXPECT_EQ(range.avatar->lastAttacker.Get(), &range.npcRoot->transform());
    }
  }
}

TEST(NPCAttack, BurstsRunBurstShotsPlusADrawnExtraOneShotEveryThirdFrame) {
  std::set<int> lengths;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Range range(seed);
    range.Arm();
    SceneObject& target = range.Box("Target", {0, 1.6f, 10}, {1, 1, 1}, 0);
    range.Aim({0, 1.6f, 10}, 0, &target.transform(), nullptr, true);
    MeshRenderer* flash = range.gunner->muzzleFlash.Get();
    ASSERT_TRUE(flash);
    for (int burst = 0; burst < 2; ++burst) {
      const int before = range.fx->tracersSpawned;
      range.gunner->Fire();
      int frames = 0, flashFrames = 0;
      // The limit of 60 frames makes a burst that never ends fail the test instead of hanging it;
      // the longest expected one, 5 shots 3 frames apart, is far shorter.
      for (; range.gunner->burstRunning() && frames < 60; ++frames) {
        const int shots = range.fx->tracersSpawned;
        range.Frames(1);
        // The flash shows for the first third of the interval: the frame of a shot only, at 30 fps.
        const bool shotThisFrame = range.fx->tracersSpawned > shots;
        EXPECT_EQ(flash->enabled(), shotThisFrame) << "frame " << frames;
        flashFrames += flash->enabled();
      }
      const int length = range.fx->tracersSpawned - before;
      EXPECT_GE(length, 3);
      EXPECT_LE(length, 5);
      lengths.insert(length);
      // For 7 tracers and a burst of 4 the loop below starts at 4 and checks the gaps 3-4, 4-5 and
      // 5-6, so the pause before the burst is not measured.
      const auto& tracers = range.fx->tracers();
      // 0.097 s tested once per 1/30 s frame: 0.1 s between shots.
      for (size_t i = tracers.size() - length + 1; i < tracers.size(); ++i)
        EXPECT_NEAR(tracers[i].time - tracers[i - 1].time, 3 * kFrame, 1e-4);
      // The first shot leaves inside Fire, before the loop looks, so a burst of 4 shows 3 flash
      // frames.
      EXPECT_EQ(flashFrames, length - 1) << "one flash frame per continued shot";
      range.Frames(10);
    }
  }
  EXPECT_GE(lengths.size(), 2u) << "24 bursts all had the same length: the extra is not drawn";

  // The burst stops when the brain loses sight of its target.
  Range range;
  range.Arm();
  SceneObject& target = range.Box("Target", {0, 1.6f, 10}, {1, 1, 1}, 0);
  range.Aim({0, 1.6f, 10}, 0, &target.transform(), nullptr, true);
  const int before = range.fx->tracersSpawned;
  range.gunner->Fire();
  range.Frames(4);
  // By now the shots of frame 0 and frame 3 are out. A full burst has at least 3, so stopping at 2
  // is due to the lost sight.
  range.brain->targetInSight = false;
  range.Frames(10);
  EXPECT_EQ(range.fx->tracersSpawned - before, 2);
  EXPECT_FALSE(range.gunner->burstRunning());
}

TEST(NPCAttack, TheBrainSeesThePlayerAndItsBurstsLowerLifePoints) {
  Range range(3, {0, 0, 12});
  range.Arm([](NPCAttack& g) { g.inaccuracy = 0; });
  range.world.Run(2.0f, kFrame);
  EXPECT_TRUE(range.brain->targetIsPlayer);
  EXPECT_GE(range.brain->attacksStarted, 1);
  const int shots = range.fx->tracersSpawned;
  EXPECT_GT(shots, range.brain->attacksStarted) << "the gunner continues each burst itself";
  const float lost = 100 - range.avatar->lifePoints;
  EXPECT_GT(lost, 0);
  // The added 0.001 guards against rounding: a loss of 21.7999 instead of 21.8 would leave a
  // remainder near 10.9, but 21.8009 leaves 0.0009.
  EXPECT_NEAR(std::fmod(lost + 1e-3f, 10.9f), 0, 1e-2f) << "whole hits of 10.9";
  EXPECT_EQ(range.ImpactsOnLayer(11), 0);
}

}  // namespace
}  // namespace wf
