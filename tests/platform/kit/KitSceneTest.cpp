// The kit played as a whole: a small scene file (player, rifle, pistol, grenades, a target dummy, a
// crate, an ammo box and an armed NPC) loaded through the real loader and driven by scripted input
// over real frames. The game's seams are stood in for by the small components registered here.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "WeaponTestRig.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/Scene.h"
#include "platform/core/TypeRegistry.h"
#include "platform/kit/AmmoBox.h"
#include "platform/kit/Grenade.h"
#include "platform/kit/NpcBrain.h"
#include "platform/kit/NpcDamage.h"
#include "platform/kit/NpcDeathHook.h"
#include "platform/kit/NpcGunner.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/kit/Ragdoll.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

namespace wf::test {

// The game's inventory as far as this scene needs it: the fake holder, following the camera and
// taking a "Usable" item in reach when use is pressed, the way the game's inventory does.
class KitSceneHolder : public FakeHolder {
 public:
  float detectionRadius = 2;

  void Start() override {
    for (int i = 0; i < WeaponSlotCount(); ++i)
      if (WeaponItem* w = WeaponInSlot(i)) w->slotIndex = i;
    StartSelectWeapon(active, false, false);
  }
  void LateUpdate() override {
    Camera* camera = Camera::main();
    if (!camera) return;
    transform().SetPosition(camera->transform().position());
    PlayerAvatar* avatar = FindObjectOfType<PlayerAvatar>();
    PlayerInput* input = FindObjectOfType<PlayerInput>();
    if (!avatar || !input || !input->usePressed) return;
    for (Collider* c : Physics::OverlapSphere(transform().position(), detectionRadius))
      if (c->object().CompareTag("Usable")) {
        avatar->PickUpFromCollider(*c);
        return;
      }
  }
  static void Describe(Describer<KitSceneHolder>& d) {
    d.Field<std::vector<Ref<WeaponItem>>>("slots", &KitSceneHolder::slots);
    d.Field<int>("active", &KitSceneHolder::active);
    d.Field("detectionRadius", &KitSceneHolder::detectionRadius);
  }
};

// The game's creature health, reduced to a number.
class KitSceneDummy : public CreatureDamageReceiver {
 public:
  int health = 100;
  int hits = 0;
  void GetDamage(int _damage) override {
    health -= _damage;
    ++hits;
  }
  bool IsAlive() const override { return health > 0; }
  static void Describe(Describer<KitSceneDummy>& d) { d.Field("health", &KitSceneDummy::health); }
};

// The game's NPC gunner, reduced to one hit on the player per Fire().
class KitSceneGunner : public NpcGunner {
 public:
  float damage = 1;
  int fired = 0;
  void Fire() override {
    ++fired;
    NpcBrain* brain = GetComponent<NpcBrain>();
    if (!brain || !brain->playerObject) return;
    if (auto* avatar = brain->playerObject->GetComponent<PlayerAvatar>())
      avatar->TakeHit(damage, &transform(), false);
  }
};

WF_REGISTER_COMPONENT(KitSceneHolder, Component)
WF_REGISTER_COMPONENT(KitSceneDummy, Component)

namespace {

class KitScene : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 50.0f;
  World world{11};
  InputSystem& input = world.GetSystem<InputSystem>();

  void SetUp() override {
    Diagnostics diagnostics;
    ASSERT_TRUE(world.scenes().LoadNow(std::string(WF_SOURCE_DIR) + "/tests/fixtures/kit/kit_scene.json",
                                       diagnostics))
        << diagnostics.ToString();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i)
      world.Step(kFrame);
  }
  void Seconds(float s) { Frames(static_cast<int>(std::lround(s / kFrame))); }
  template <class F>
  bool Until(float seconds, F done) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
      world.Step(kFrame);
      if (done()) return true;
    }
    return done();
  }
  void Press(const char* flag) {
    input.SetScriptedValue(flag, 1);
    Frames(1);
    input.SetScriptedValue(flag, 0);
    Frames(1);
  }
  template <class T>
  T& Find(const char* path) {
    SceneObject* o = world.Find(path);
    EXPECT_NE(o, nullptr) << path;
    T* c = o ? o->GetComponent<T>() : nullptr;
    if (!c) throw std::runtime_error(std::string("no component on ") + path);
    return *c;
  }
};

TEST_F(KitScene, WalkShootReloadPickUpThrowAndFightAnNpc) {
  SceneObject& player = *world.Find("Player");
  auto& avatar = Find<PlayerAvatar>("Player");
  auto& holder = Find<KitSceneHolder>("Weapons");
  auto& rifle = Find<WeaponItem>("Weapons/Rifle");
  ASSERT_NE(holder.WeaponInSlot(3), nullptr);  // inactive, so not found by path
  WeaponItem& grenades = *holder.WeaponInSlot(3);
  auto& dummy = Find<KitSceneDummy>("Dummy");
  auto& crate = Find<Rigidbody>("Crate");
  auto& npc = Find<NpcDamage>("Soldier");
  auto& brain = Find<NpcBrain>("Soldier");
  auto& gunner = world.Find("Soldier")->AddComponent<KitSceneGunner>();
  brain.hostileToPlayer = true;
  rifle.spread = 0;  // the NPC fight below is at 20+ metres
  grenades.throwSpeed = 5;

  bool limpAtHook = true;
  int hookRuns = 0;
  ScopedNpcDeathHook hook([&](NpcDamage& dying) {
    ++hookRuns;
    limpAtHook = dying.ragdoll() && dying.ragdoll()->limp();
  });

  Seconds(2.5f);  // settle; the menu gave everything at start
  ASSERT_TRUE(rifle.isCarried && grenades.isCarried);
  EXPECT_TRUE(rifle.IsHeld());
  const float health0 = avatar.lifePoints;

  // Walk forward to about z = 4.
  input.SetScriptedValue("moveY", 1);
  ASSERT_TRUE(Until(5, [&] { return player.transform().position().z > 4.0f; }));
  input.SetScriptedValue("moveY", 0);
  Seconds(0.5f);
  EXPECT_NEAR(player.transform().position().x, 0, 0.3f);

  // Fire at the dummy on layer 23: it loses health through the creature seam, "hit" is logged.
  int logHits = world.log().Count("hit");
  input.SetScriptedValue("fire", 1);
  Seconds(0.55f);
  input.SetScriptedValue("fire", 0);
  Frames(1);
  EXPECT_GE(dummy.hits, 4);
  EXPECT_EQ(dummy.health, 1000 - 25 * dummy.hits);
  EXPECT_EQ(world.log().Count("hit") - logHits, dummy.hits);
  EXPECT_EQ(rifle.clipAmmo, 30 - rifle.shotsFired);

  // Empty the clip: the automatic reload refills it from the reserve.
  int reserveBefore = rifle.reserveAmmo;
  input.SetScriptedValue("fire", 1);
  ASSERT_TRUE(Until(5, [&] { return rifle.clipAmmo == 0; }));
  input.SetScriptedValue("fire", 0);
  Frames(1);
  EXPECT_TRUE(rifle.reloading);
  ASSERT_TRUE(Until(3, [&] { return !rifle.reloading; }));
  EXPECT_EQ(rifle.clipAmmo, 30);
  EXPECT_EQ(rifle.reserveAmmo, reserveBefore - 30);

  // The ammo box in reach is taken with the use button.
  Ref<SceneObject> box(world.Find("RifleAmmo"));
  ASSERT_TRUE(box);
  EXPECT_EQ(box->tag(), "Usable");
  Frames(10);
  EXPECT_TRUE(box);  // not without the button
  int reserveAfterReload = rifle.reserveAmmo;
  Press("use");
  EXPECT_FALSE(box);
  EXPECT_EQ(rifle.reserveAmmo, std::min(reserveAfterReload + 60, rifle.reserveAmmoMax));

  // A grenade thrown near the crate pushes it.
  holder.StartSelectWeapon(3, false, false);
  Frames(2);
  ASSERT_TRUE(grenades.IsHeld());
  Vec3 crateStart = crate.transform().position();
  Press("fire");
  Grenade* thrown = world.FindObjectOfType<Grenade>();
  ASSERT_NE(thrown, nullptr);
  Ref<Grenade> grenade(thrown);
  ASSERT_TRUE(Until(4, [&] { return !grenade; }));
  Seconds(0.5f);
  EXPECT_GT(Length(crate.transform().position() - crateStart), 0.3f);

  // Meanwhile the NPC has seen the player and shot: TakeHit lowered lifePoints.
  EXPECT_TRUE(Until(6, [&] { return gunner.fired > 0; }));
  EXPECT_GT(brain.attacksStarted, 0);
  EXPECT_LT(avatar.lifePoints, health0);
  EXPECT_GE(avatar.lifePoints, 1);

  // Turn to the NPC and shoot it dead: the death hook runs before the ragdoll goes limp.
  holder.StartSelectWeapon(1, false, false);
  Frames(2);
  bool dead = false;
  for (int attempt = 0; attempt < 40 && !dead; ++attempt) {
    Camera* camera = Camera::main();
    Vec3 eye = camera->transform().position();
    Vec3 chest = npc.transform().position() + Vec3(0, 1.3f, 0);
    Vec3 to = Normalized(chest - eye);
    float yaw = SignedAngle(Vec3(camera->transform().Forward().x, 0, camera->transform().Forward().z),
                            Vec3(to.x, 0, to.z), Vectors::up);
    input.SetScriptedValue("lookX", yaw);
    Frames(1);
    input.SetScriptedValue("lookX", 0);
    input.SetScriptedValue("fire", 1);
    Frames(6);
    input.SetScriptedValue("fire", 0);
    Frames(2);
    dead = npc.dead();
  }
  ASSERT_TRUE(dead) << "hit points left: " << npc.hitPoints;
  EXPECT_EQ(hookRuns, 1);
  EXPECT_FALSE(limpAtHook);
  ASSERT_NE(npc.ragdoll(), nullptr);
  EXPECT_TRUE(npc.ragdoll()->limp());
  int firedAtDeath = gunner.fired;
  Seconds(2);
  EXPECT_EQ(gunner.fired, firedAtDeath);  // the dead do not shoot
}

}  // namespace
}  // namespace wf::test
