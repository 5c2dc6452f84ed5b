// The first minutes of the bundled Gameplay level as a newcomer plays them, run for real frames from
// the scene as the menu starts it: a player who stands still where the level puts them sees the first
// attacker on screen before anything bites, the allies keep out of the way of its bursts and fight with
// their rifles in both hands, pointed at what they shoot, and firing those bursts from where it stands
// it still has cartridges when the third wave comes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "combat/NPCAttack.h"
#include "combat/PlayerWeapons.h"
#include "creatures/AIHealthManager.h"
#include "level/AnimalSpawnManager.h"
#include "level/LevelManager.h"
#include "platform/anim/HumanBone.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/kit/NpcBrain.h"
#include "platform/kit/NpcDamage.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/kit/PlayerInput.h"
#include "platform/kit/Ragdoll.h"
#include "platform/kit/WeaponItem.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/prefs/Preferences.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/sim/RunSetup.h"
#include "support/BundledRun.h"

namespace wf {
namespace {

constexpr float kDt = 0.05f;
constexpr float kAspect = 960.0f / 540.0f;  // the game's canvas

struct Level : test::BundledRun {
  Level(int mode, uint64_t seed) {
    RunSetup setup;
    setup.scene = "Gameplay";
    setup.seed = seed;
    setup.beforeScene = [mode](World& w) { w.GetSystem<Preferences>().SetInt("Mode", mode); };
    Start(setup);
    if (world) world->FindObjectOfType<PlayerInput>()->readDevices = false;  // the player stands still
  }
};

// Whether `target` is inside the main camera's picture and nothing but itself is nearer along the
// line from the eye to the middle of its body.
bool OnScreen(const SceneObject& target) {
  const Camera* camera = Camera::main();
  const Collider* body = target.GetComponentInChildren<Collider>();
  if (!camera || !body) return false;
  const Transform& eye = camera->transform();
  const Vec3 toTarget = body->bounds().center - eye.position();
  const float ahead = glm::dot(toTarget, eye.Forward());
  if (ahead <= 0) return false;
  const float tanHalf = std::tan(glm::radians(camera->fieldOfView * 0.5f));
  if (std::abs(glm::dot(toTarget, eye.Right())) > ahead * tanHalf * kAspect ||
      std::abs(glm::dot(toTarget, eye.Up())) > ahead * tanHalf)
    return false;
  const PlayerAvatar* avatar = camera->GetComponentInParent<PlayerAvatar>();
  const SceneObject* player = avatar ? &avatar->object() : nullptr;
  for (const RaycastHit& hit : Physics::RaycastAllByDistance(eye.position(), toTarget, glm::length(toTarget),
                                                             kAllLayers, QueryTriggers::Ignore)) {
    const Transform& t = hit.collider->transform();
    if (player && t.IsChildOf(player->transform())) continue;
    return &t == &target.transform() || t.IsChildOf(target.transform());
  }
  return true;
}

// A player who stays where the level starts them, turns to the nearest living attacker of the wave and
// fires short bursts at it, reloading an empty clip: how a newcomer plays, through the kit's scripted
// input (look, fire, reload), one frame at a time.
class BurstFiringPlayer {
 public:
  explicit BurstFiringPlayer(World& world)
      : world_(world),
        input_(world.GetSystem<InputSystem>()),
        spawner_(*world.FindObjectOfType<AnimalSpawnManager>()),
        weapons_(*world.FindObjectOfType<PlayerWeapons>()) {}

  static constexpr float kTurnSpeed = 240;               // degrees per second
  static constexpr float kAimTolerance = 2.5;            // degrees off the target under which it fires
  static constexpr float kBurst = 0.25f, kPause = 0.6f;  // seconds of fire, seconds between bursts

  void BeforeStep(float dt) {
    float lookX = 0, lookY = 0;
    bool fire = false, reload = false;
    const Camera* camera = Camera::main();
    SceneObject* target = Nearest();
    WeaponItem* held = weapons_.WeaponInSlot(weapons_.currentWeapon);
    if (camera && target) {
      const Transform& eye = camera->transform();
      const Collider* body = target->GetComponentInChildren<Collider>();
      const Vec3 to = (body ? body->bounds().center : target->transform().position()) - eye.position();
      const Vec3 forward = eye.Forward();
      const float yawError = std::remainder(Bearing(to) - Bearing(forward), 360.0f);
      const float pitchError = Elevation(to) - Elevation(forward);
      const float step = kTurnSpeed * dt;
      lookX = std::clamp(yawError, -step, step);
      lookY = std::clamp(pitchError, -step, step);
      const bool aimed = std::abs(yawError) < kAimTolerance && std::abs(pitchError) < kAimTolerance;
      burstClock_ += dt;
      if (burstClock_ >= kBurst + kPause) burstClock_ = 0;
      fire = aimed && glm::length(to) < 70 && burstClock_ < kBurst;
    }
    if (held && !held->isGrenade && held->clipAmmo == 0 && held->reserveAmmo > 0) reload = true;
    input_.SetScriptedValue("lookX", lookX);
    input_.SetScriptedValue("lookY", lookY);
    input_.SetScriptedValue("fire", fire ? 1.0f : 0.0f);
    input_.SetScriptedValue("reload", reload ? 1.0f : 0.0f);
    if (fire) firing = true;
  }

  // Cartridges of the held gun, in the clip and spare; -1 while no gun is in hand (empty hands at the
  // start, a switch).
  int Cartridges() const {
    const WeaponItem* held = weapons_.WeaponInSlot(weapons_.currentWeapon);
    if (!held || held->isMelee || held->isGrenade) return -1;
    return held->clipAmmo + held->reserveAmmo;
  }
  bool firing = false;  // it fired at least once

 private:
  static float Bearing(const Vec3& v) { return glm::degrees(std::atan2(v.x, v.z)); }
  static float Elevation(const Vec3& v) { return glm::degrees(std::atan2(v.y, std::hypot(v.x, v.z))); }
  SceneObject* Nearest() const {
    SceneObject* best = nullptr;
    float bestDistance = 1e9f;
    const Vec3 at = weapons_.transform().position();
    for (const Ref<SceneObject>& ref : spawner_.attackersOfCurrentWave) {
      SceneObject* a = ref.Get();
      if (!a || !a->GetComponent<AIHealthManager>()->isAlive) continue;
      const float d = glm::distance(a->transform().position(), at);
      if (d < bestDistance) bestDistance = d, best = a;
    }
    return best;
  }

  World& world_;
  InputSystem& input_;
  AnimalSpawnManager& spawner_;
  PlayerWeapons& weapons_;
  float burstClock_ = 0;
};

TEST(GameplayOpening, APlayerStandingStillOnMediumSeesTheFirstAttackerBeforeItBites) {
  for (uint64_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Level level(1, seed);
    ASSERT_TRUE(level.world);
    World& world = *level.world;
    PlayerAvatar& player = *world.FindObjectOfType<PlayerAvatar>();
    AnimalSpawnManager& spawner = *world.FindObjectOfType<AnimalSpawnManager>();
    const size_t allPoints = spawner.spawnPoints.size();
    float seenAt = -1, bittenAt = -1;
    const float startLife = player.lifePoints;
    for (float t = 0; t < 60 && bittenAt < 0; t += kDt) {
      world.Step(kDt);
      if (player.lifePoints < startLife) bittenAt = t;
      if (seenAt < 0)
        for (const Ref<SceneObject>& attacker : spawner.attackersOfCurrentWave)
          if (SceneObject* a = attacker.Get();
              a && a->GetComponent<AIHealthManager>()->isAlive && OnScreen(*a))
            seenAt = t;
    }
    EXPECT_EQ(world.FindObjectOfType<LevelManager>()->currentLevel, 1);
    EXPECT_GE(seenAt, 0) << "no attacker of the first wave was ever on screen";
    if (bittenAt >= 0) {
      EXPECT_LT(seenAt, bittenAt) << "bitten at " << bittenAt << " s";
    }
    EXPECT_EQ(spawner.spawnPoints.size(), allPoints) << "later waves come from every spawn point again";
  }
}

// Each ally's hit points, to tell the hits the player's own shots dealt them.
struct AllyHits {
  explicit AllyHits(World& world) {
    for (NpcBrain* ally : world.FindObjectsOfType<NpcBrain>())
      if (NpcDamage* damage = ally->GetComponent<NpcDamage>()) allies.push_back({damage, damage->hitPoints});
  }
  void AfterStep() {
    for (auto& [damage, last] : allies) {
      if (damage->hitPoints < last && damage->lastHitFromPlayer()) ++fromPlayer;
      last = damage->hitPoints;
    }
  }
  std::vector<std::pair<NpcDamage*, float>> allies;
  int fromPlayer = 0;
};

TEST(GameplayOpening, AlliesStayOutOfTheLineOfFireOfAPlayerShootingTheFirstWave) {
  for (uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Level level(1, seed);
    ASSERT_TRUE(level.world);
    World& world = *level.world;
    BurstFiringPlayer player(world);
    AllyHits hits(world);
    ASSERT_FALSE(hits.allies.empty());
    for (float t = 0; t < 60; t += kDt) {
      player.BeforeStep(kDt);
      world.Step(kDt);
      hits.AfterStep();
    }
    EXPECT_TRUE(player.firing) << "the player never had an attacker in its sights";
    EXPECT_EQ(hits.fromPlayer, 0) << "the player's shots hit an ally";
  }
}

// An ally's gun as the player sees it: the model in its hand (what it drops at death), the muzzle at the
// model's front (where its flash and tracers start) and its two hands.
struct AllyGun {
  explicit AllyGun(NpcBrain& ally)
      : brain(ally),
        damage(*ally.GetComponent<NpcDamage>()),
        gunner(*ally.GetComponent<NPCAttack>()),
        gun(damage.heldGun.Get()),
        rightHand(Ragdoll::FindBone(ally.object(), HumanBone::RightHand)),
        leftHand(Ragdoll::FindBone(ally.object(), HumanBone::LeftHand)) {
    if (gun && gun->childCount() > 0) muzzle = gun->children()[0];
    if (const MeshRenderer* mesh = gun ? gun->object().GetComponent<MeshRenderer>() : nullptr)
      length = mesh->size.z * gun->lossyScale().z;
  }
  bool complete() const { return gun && muzzle && rightHand && leftHand && length > 0; }
  bool fighting() const { return !damage.dead() && brain.isActiveAndEnabled(); }
  // How far `hand` is from the gun's barrel line, within the gun's length.
  float OffTheGun(const Transform& hand) const {
    const Vec3 along = gun->Forward();
    const float at = std::clamp(glm::dot(hand.position() - gun->position(), along), -length / 2, length / 2);
    return glm::distance(hand.position(), gun->position() + along * at);
  }
  // Where the ally's shots go, without their spread.
  Vec3 AimPoint() const {
    return brain.lastSeenTargetPoint + (brain.targetIsPlayer ? Vectors::up * brain.targetEyeLevel : Vec3(0));
  }

  NpcBrain& brain;
  NpcDamage& damage;
  const NPCAttack& gunner;
  Transform* gun;
  Transform* muzzle = nullptr;
  Transform* rightHand;
  Transform* leftHand;
  float length = 0;
  int lastShots = 0;
};

TEST(GameplayOpening, AlliesHoldTheirRiflesInBothHandsAndPointThemAtWhatTheyShoot) {
  constexpr float kOnTheGun = 0.06f;    // units from a hand to the barrel line
  constexpr float kMuzzleReach = 0.6f;  // units from the right hand to the muzzle, under the gun's length
  constexpr float kOnTarget = 5;        // degrees between the barrel and the line to the target
  for (uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Level level(1, seed);
    ASSERT_TRUE(level.world);
    World& world = *level.world;
    BurstFiringPlayer player(world);
    std::vector<AllyGun> allies;
    for (NpcBrain* brain : world.FindObjectsOfType<NpcBrain>()) {
      allies.emplace_back(*brain);
      ASSERT_TRUE(allies.back().complete()) << brain->object().Path();
    }
    ASSERT_FALSE(allies.empty());
    float rightOff = 0, leftOff = 0, muzzleFar = 0, worstAim = 0;
    int shots = 0;
    std::string worstShot;
    for (float t = 0; t < 45; t += kDt) {
      player.BeforeStep(kDt);
      world.Step(kDt);
      for (AllyGun& ally : allies) {
        if (!ally.fighting()) continue;
        rightOff = std::max(rightOff, ally.OffTheGun(*ally.rightHand));
        leftOff = std::max(leftOff, ally.OffTheGun(*ally.leftHand));
        muzzleFar = std::max(muzzleFar, glm::distance(ally.muzzle->position(), ally.rightHand->position()));
        const int fired = ally.gunner.burstShotsFired();
        if (fired != ally.lastShots && fired > 0) {
          ++shots;
          const Vec3 toTarget = ally.AimPoint() - ally.muzzle->position();
          const float off = AngleBetween(ally.gun->Forward(), toTarget);
          if (off > worstAim) {
            worstAim = off;
            worstShot = ally.brain.object().Path() + " at " + std::to_string(t) + " s, target " +
                        std::to_string(glm::length(toTarget)) + " units away";
          }
        }
        ally.lastShots = fired;
      }
    }
    ASSERT_GE(shots, 10) << "the allies hardly fought";
    EXPECT_LT(rightOff, kOnTheGun) << "the right hand left the gun";
    EXPECT_LT(leftOff, kOnTheGun) << "the left hand left the gun";
    EXPECT_LT(muzzleFar, kMuzzleReach) << "the muzzle strayed from the hand";
    EXPECT_LT(worstAim, kOnTarget) << "of " << shots << " shots, the worst: " << worstShot;
  }
}

TEST(GameplayOpening, ABurstFiringPlayerStillHasCartridgesWhenTheThirdWaveComes) {
  struct Case {
    const char* name;
    int mode;
    uint64_t seed;
  };
  const Case cases[] = {
      {"Easy", 0, 1}, {"Easy, another seed", 0, 2}, {"Medium", 1, 1}, {"Medium, another seed", 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Level level(c.mode, c.seed);
    ASSERT_TRUE(level.world);
    World& world = *level.world;
    BurstFiringPlayer player(world);
    const LevelManager& manager = *world.FindObjectOfType<LevelManager>();
    const PlayerAvatar& avatar = *world.FindObjectOfType<PlayerAvatar>();
    int least = -1;
    for (float t = 0; t < 600 && manager.currentLevel < 3 && !avatar.isDead(); t += kDt) {
      player.BeforeStep(kDt);
      world.Step(kDt);
      if (const int left = player.Cartridges(); left >= 0) least = least < 0 ? left : std::min(least, left);
    }
    ASSERT_GE(least, 0) << "no gun was ever in hand";
    ASSERT_FALSE(avatar.isDead()) << "died at level " << manager.currentLevel;
    ASSERT_GE(manager.currentLevel, 3) << "the third wave never came";
    EXPECT_GT(least, 0) << "the gun ran dry before the third wave";
  }
}

}  // namespace
}  // namespace wf
