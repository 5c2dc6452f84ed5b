// WeaponItem over real frames: firing from the main camera at the fire rate, the creature layer rule
// and truncation, props, NPCs and bodies, the clip and the "Reload" routine, and grenades.
#include <gtest/gtest.h>

#include "WeaponTestRig.h"
#include "platform/kit/Grenade.h"
#include "platform/kit/NpcDamage.h"
#include "platform/physics/SphereCollider.h"

namespace wf::test {
namespace {

TEST(WeaponItem, ShotsReachCreatureHealthOnlyThroughLayers13And23) {
  struct Case {
    const char* name;
    int layer;
    bool receiverOnParent;  // else on the hit object itself
    bool expectHit;
  };
  // Layer 13 searches upwards from the hit object, so a receiver on the parent counts. Layer 23
  // looks at the hit object alone, and layer 0 reaches no creature even with the receiver right on
  // it.
  const Case cases[] = {
      {"layer 13, receiver on the hit object", 13, false, true},
      {"layer 13, receiver on an ancestor", 13, true, true},
      {"layer 23, receiver on the hit object", 23, false, true},
      {"layer 23, receiver only on an ancestor", 23, true, false},
      {"layer 0, receiver on the hit object", 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WeaponRig rig;
    rig.Weapon("Rifle", [](WeaponItem& w) { w.damage = 25; });
    SceneObject& body = rig.world.CreateObject("Creature");
    // The part is a child of the body in every case; what varies is which of the two carries the
    // receiver.
    SceneObject& part = rig.Target("Part", 10, c.layer, &body);
    FakeCreature& creature =
        c.receiverOnParent ? body.AddComponent<FakeCreature>() : part.AddComponent<FakeCreature>();
    rig.Frames(1);
    rig.Set("fire", 1);
    rig.Frames(1);
    rig.Set("fire", 0);
    rig.Frames(2);
    if (c.expectHit) {
      ASSERT_EQ(creature.hits.size(), 1u);
      EXPECT_EQ(creature.hits[0], 25);
      EXPECT_EQ(rig.world.log().Count("hit"), 1);
    } else {
      EXPECT_TRUE(creature.hits.empty());
      EXPECT_EQ(rig.world.log().Count("hit"), 0);
    }
    // Tracer and impact belong to the ray hitting something, so they are expected even where no
    // creature is hurt.
    EXPECT_EQ(rig.fx->tracersSpawned, 1);
    EXPECT_EQ(rig.fx->impactsSpawned, 1);
  }
}

TEST(WeaponItem, HeldFireShootsAtTheFireRateUntilTheClipIsEmptyThenOnlyClicks) {
  WeaponRig rig;
  WeaponItem& gun = rig.Weapon("Rifle", [](WeaponItem& w) {
    // fireRate is the time between shots in seconds, not shots per second: 0.1 is one shot every 5
    // frames.
    w.fireRate = 0.1f;
    w.clipSize = 8;
    w.clipAmmo = 8;
    w.cartridgesPerReloadStep = 8;
    // With a reserve the empty clip would reload by itself, and the clicks checked below would not
    // come.
    w.reserveAmmo = 0;
  });
  SceneObject& target = rig.Target("Dummy", 15, 23);
  FakeCreature& creature = target.AddComponent<FakeCreature>();
  rig.Set("fire", 1);
  rig.Seconds(0.5f);
  // 0.5 s at one shot per 0.1 s: five or six shots depending on where the first lands in its frame.
  EXPECT_GE(gun.shotsFired, 5);
  EXPECT_LE(gun.shotsFired, 6);
  EXPECT_EQ(gun.clipAmmo, 8 - gun.shotsFired);
  EXPECT_TRUE(gun.isFiring);
  // Eight shots need about 0.8 s. The 2 s in total leave more than a second of held fire on an
  // empty clip.
  rig.Seconds(1.5f);
  EXPECT_EQ(gun.shotsFired, 8);
  EXPECT_EQ(gun.clipAmmo, 0);
  EXPECT_EQ(creature.hits.size(), 8u);
  EXPECT_GE(gun.emptyClicks, 1);
  EXPECT_FALSE(gun.reloading);  // nothing in reserve
  rig.Set("fire", 0);
  rig.Seconds(0.3f);
  EXPECT_FALSE(gun.isFiring);
}

TEST(WeaponItem, DoesNotFireUnlessItIsTheHeldWeapon) {
  WeaponRig rig;
  WeaponItem& rifle = rig.Weapon("Rifle");
  WeaponItem& pistol = rig.Weapon("Pistol");
  auto& holder = rig.world.CreateObject("Holder").AddComponent<FakeHolder>();
  // Slot 0 stands for empty hands, so the rifle is slot 1 and the pistol slot 2.
  holder.slots = {nullptr, &rifle, &pistol};
  holder.active = 2;  // the pistol is held; the rifle's model is still active but not the held one
  rig.Set("fire", 1);
  rig.Frames(3);
  EXPECT_EQ(rifle.shotsFired, 0);
  EXPECT_GT(pistol.shotsFired, 0);
  // Fire is still held from above, so the pistol would go on shooting if the carried flag were not
  // looked at.
  pistol.isCarried = false;
  int before = pistol.shotsFired;
  rig.Seconds(0.5f);
  EXPECT_EQ(pistol.shotsFired, before);
}

TEST(WeaponItem, ShotsPassOverThePlayersOwnCollidersAndPushBodiesPropsAndNpcs) {
  WeaponRig rig;
  // Centred on the player's origin, it spans y from -2 to 2 around the camera at 1.6. A ray that
  // did not skip it could end on the player.
  rig.player.AddComponent<BoxCollider>().size = Vec3(1, 4, 1);  // the camera sits inside it
  rig.Weapon("Rifle", [](WeaponItem& w) {
    w.damage = 30;
    w.bodyForce = 3;
    w.fireRate = 1;  // one shot per target below
  });
  SceneObject& box = rig.Target("Crate", 5, 0);
  auto& body = box.AddComponent<Rigidbody>();
  // Without gravity the crate stays at eye height, in the line of the shot.
  body.useGravity = false;
  rig.Set("fire", 1);
  rig.Frames(1);
  rig.Set("fire", 0);
  rig.Frames(2);
  EXPECT_GT(body.velocity().z, 1.0f);  // 3 kg*m/s on 1 kg

  // Each target goes before the next is shot at: they stand on one line, and the ray would stop at
  // the nearer one.
  rig.world.Destroy(box);
  SceneObject& prop = rig.Target("Barrel", 6, 0);
  FakeProp& barrel = prop.AddComponent<FakeProp>();
  // fireRate is 1, so a full second has to pass before the next press can fire.
  rig.Seconds(1.0f);
  rig.Set("fire", 1);
  rig.Frames(1);
  rig.Set("fire", 0);
  rig.Frames(1);
  ASSERT_EQ(barrel.hits.size(), 1u);
  EXPECT_FLOAT_EQ(barrel.hits[0], 30.0f);

  rig.world.Destroy(prop);
  SceneObject& npc = rig.Target("Soldier", 7, 13);
  auto& damage = npc.AddComponent<NpcDamage>();
  damage.hitPoints = 100;
  rig.Seconds(1.0f);
  rig.Set("fire", 1);
  rig.Frames(1);
  rig.Set("fire", 0);
  rig.Frames(1);
  // 100 hit points less the rifle's 30 damage.
  EXPECT_FLOAT_EQ(damage.hitPoints, 70.0f);
  // The attacker handed on is the player's root, not the camera the ray starts from or the gun.
  EXPECT_EQ(damage.lastAttacker(), &rig.player.transform());
  EXPECT_TRUE(damage.lastHitFromPlayer());
}

TEST(WeaponItem, MeleeStrikesPassTheOffhandMeleeDamageTruncated) {
  struct Case {
    float meleeDamage;
    int passed;
  };
  // The float damage is cut off, not rounded: 37.9 passes 37, where rounding would give 38, and
  // 0.5 passes 0.
  for (Case c : {Case{37.9f, 37}, Case{0.5f, 0}}) {
    SCOPED_TRACE(c.meleeDamage);
    WeaponRig rig;
    rig.Weapon("Knife", [&](WeaponItem& w) {
      w.isMelee = true;
      w.damage = 99;  // the gun's damage must not be what a strike passes
      w.meleeDamage = c.meleeDamage;
      w.meleeRange = 2;
    });
    // The box is 0.5 deep, so its near face is 1.25 away, within the melee range of 2.
    FakeCreature& near = rig.Target("Near", 1.5f, 23).AddComponent<FakeCreature>();
    FakeCreature& far = rig.Target("Far", 4, 23, nullptr).AddComponent<FakeCreature>();
    far.transform().SetPosition(Vec3(1.5f, 1.6f, 4));  // off the strike's line and out of reach anyway
    rig.Set("fire", 1);
    rig.Frames(1);
    rig.Set("fire", 0);
    rig.Frames(1);
    ASSERT_EQ(near.hits.size(), 1u);
    EXPECT_EQ(near.hits[0], c.passed);
    EXPECT_TRUE(far.hits.empty());
    EXPECT_EQ(rig.world.log().Count("hit"), 1);  // a 0 hit still counts as a hit
  }
}

TEST(WeaponItem, TheMeleeButtonStrikesWithTheOffhandOncePerPressAndMeleeRate) {
  WeaponRig rig;
  WeaponItem& gun = rig.Weapon("Pistol", [](WeaponItem& w) {
    w.damage = 99;
    w.clipSize = w.clipAmmo = 6;
    w.meleeDamage = 37.9f;
    w.meleeRange = 2;
    w.meleeRate = 0.5f;
  });
  FakeCreature& near = rig.Target("Near", 1.5f, 23).AddComponent<FakeCreature>();
  rig.Frames(1);
  // One frame down and one frame up, so every call is a new press. It takes 0.04 s, far less than
  // the meleeRate of 0.5 s.
  auto press = [&] {
    rig.Set("melee", 1);
    rig.Frames(1);
    rig.Set("melee", 0);
    rig.Frames(1);
  };
  press();
  ASSERT_EQ(near.hits.size(), 1u);
  EXPECT_EQ(near.hits[0], 37) << "the off-hand melee damage, not the gun's";
  EXPECT_EQ(gun.clipAmmo, 6) << "a strike spends no cartridge";
  EXPECT_FALSE(gun.meleeActive);
  press();  // within meleeRate
  EXPECT_EQ(near.hits.size(), 1u);
  // Lets meleeRate run out, so the next press is free to strike again.
  rig.Seconds(0.5f);
  rig.Set("melee", 1);
  rig.Frames(5);  // held: one strike
  rig.Set("melee", 0);
  EXPECT_EQ(near.hits.size(), 2u);

  // Not the held weapon: no strike.
  gun.isCarried = false;
  // Longer than meleeRate, so that only the missing carried flag can hold the strike back.
  rig.Seconds(0.6f);
  press();
  EXPECT_EQ(near.hits.size(), 2u);
}

TEST(WeaponItem, ReloadRefillsTheClipFromTheReserveWholeOrStepByStep) {
  struct Case {
    const char* name;
    int clipSize, clipAmmo, step, reserve;
    float reloadTime;
    int clipAfter, reserveAfter;
    float expectedSeconds;  // the routine's length
  };
  // The first row lacks 26 cartridges, leaving 100 - 26 = 74. In the second the reserve gives out
  // at 4 + 10 = 14. The third takes 3 steps of 0.5 s and ends at 5 of 6 because the reserve is
  // empty. The last goes 1, 3, 5, 6: its third step takes just one cartridge, so 5 leave the
  // reserve of 20.
  const Case cases[] = {
      {"whole clip", 30, 4, 30, 100, 1.0f, 30, 74, 1.0f},
      {"whole clip, short reserve", 30, 4, 30, 10, 1.0f, 14, 0, 1.0f},
      {"one cartridge per step", 6, 2, 1, 3, 0.5f, 5, 0, 1.5f},
      {"two per step", 6, 1, 2, 20, 0.5f, 6, 15, 1.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WeaponRig rig;
    WeaponItem& gun = rig.Weapon("Gun", [&](WeaponItem& w) {
      w.clipSize = c.clipSize;
      w.clipAmmo = c.clipAmmo;
      w.cartridgesPerReloadStep = c.step;
      w.reserveAmmo = c.reserve;
      // Keeps the maximum above the largest reserve in the table, which is 100.
      w.reserveAmmoMax = 200;
      w.reloadTime = c.reloadTime;
    });
    rig.Frames(1);
    rig.Set("reload", 1);
    rig.Frames(1);
    rig.Set("reload", 0);
    EXPECT_TRUE(gun.reloading);
    EXPECT_EQ(gun.clipAmmo, c.clipAmmo);  // nothing is loaded before the first step has taken its time
    // Looks 0.1 s before the expected end and, further down, 0.1 s after it, which pins the
    // routine's length without depending on the exact frame.
    rig.Seconds(c.expectedSeconds - 0.1f);
    EXPECT_TRUE(gun.reloading);
    if (c.step < c.clipSize) {
      EXPECT_GT(gun.cartridgesReloaded, 0);
    }
    rig.Seconds(0.2f);
    EXPECT_FALSE(gun.reloading);
    EXPECT_EQ(gun.clipAmmo, c.clipAfter);
    EXPECT_EQ(gun.reserveAmmo, c.reserveAfter);
    // The counter belongs to a running reload and has to be back at 0 for the next one.
    EXPECT_EQ(gun.cartridgesReloaded, 0);
  }
}

TEST(WeaponItem, FiringBreaksOffAStepByStepReloadButNotAWholeClipOne) {
  for (int step : {1, 6}) {
    SCOPED_TRACE(step);
    WeaponRig rig;
    WeaponItem& gun = rig.Weapon("Shotgun", [&](WeaponItem& w) {
      w.clipSize = 6;
      w.clipAmmo = 2;
      w.cartridgesPerReloadStep = step;
      w.reserveAmmo = 20;
      w.reloadTime = 0.5f;
      w.automatic = false;
    });
    rig.Frames(1);
    rig.Set("reload", 1);
    rig.Frames(1);
    rig.Set("reload", 0);
    // With step 1 the first cartridge is in at 0.5 s and the second would follow at 1.0 s. With
    // step 6 nothing is loaded before 0.5 s, and the two frames of the press below still end
    // before that.
    rig.Seconds(step == 1 ? 0.6f : 0.3f);  // one cartridge in; the whole clip still on its way
    ASSERT_TRUE(gun.reloading);
    rig.Set("fire", 1);
    rig.Frames(1);
    rig.Set("fire", 0);
    rig.Frames(1);
    if (step == 1) {
      EXPECT_FALSE(gun.reloading);
      EXPECT_EQ(gun.shotsFired, 1);
      // 2 + 1 loaded - 1 fired. The cartridge already loaded is kept when the reload breaks off,
      // which is why the reserve stands at 19.
      EXPECT_EQ(gun.clipAmmo, 2);  // one loaded, one fired
      EXPECT_EQ(gun.reserveAmmo, 19);
    } else {
      EXPECT_TRUE(gun.reloading);
      EXPECT_EQ(gun.shotsFired, 0);
    }
  }
}

TEST(WeaponItem, AnEmptyClipReloadsByItselfAndAStoppedReloadUnlocksTheWeapon) {
  WeaponRig rig;
  WeaponItem& gun = rig.Weapon("Gun", [](WeaponItem& w) {
    w.clipSize = 3;
    w.clipAmmo = 3;
    w.cartridgesPerReloadStep = 3;
    w.reserveAmmo = 9;
    w.reloadTime = 1.0f;
    w.fireRate = 0.05f;
  });
  rig.Set("fire", 1);
  // Three shots at 0.05 s apart empty the clip well within 0.3 s, so the automatic reload is
  // already running at the checks.
  rig.Seconds(0.3f);
  EXPECT_EQ(gun.clipAmmo, 0);
  EXPECT_TRUE(gun.reloading);
  EXPECT_EQ(gun.emptyClicks, 0);  // a reload is coming, so no click
  rig.Seconds(1.0f);
  EXPECT_EQ(gun.reserveAmmo, 6);
  // Fire stays held, so the refilled clip may already be partly used. The sum holds at any point:
  // with 1 cartridge left it is 3 + 2 = 5 shots.
  EXPECT_EQ(gun.shotsFired, 3 + (3 - gun.clipAmmo));  // firing went on after the reload

  // A weapon switch stops the routine by name: the weapon must not stay locked in "reloading".
  rig.Set("fire", 0);
  rig.Seconds(0.3f);
  // Set by hand so the clip has room for a reload but is not empty, which would start one without
  // the button.
  gun.clipAmmo = 1;
  rig.Set("reload", 1);
  rig.Frames(1);
  rig.Set("reload", 0);
  ASSERT_TRUE(gun.reloading);
  gun.StopRoutine("Reload");
  // The weapon gets a frame to notice that its routine is gone before the flag is checked.
  rig.Frames(1);
  EXPECT_FALSE(gun.reloading);
  // The stop came before the whole-clip step had taken its time, so nothing was loaded.
  EXPECT_EQ(gun.clipAmmo, 1);
  int shots = gun.shotsFired;
  rig.Set("fire", 1);
  rig.Frames(1);
  EXPECT_EQ(gun.shotsFired, shots + 1);
  // The emptied clip starts the automatic reload over.
  rig.Set("fire", 0);
  rig.Frames(1);
  EXPECT_TRUE(gun.reloading);
  // Just over the reloadTime of 1 s; a reserve of at least 3 is left to fill the clip.
  rig.Seconds(1.1f);
  EXPECT_EQ(gun.clipAmmo, 3);
}

TEST(WeaponItem, AThrownGrenadeIsABodyThatDamagesAndPushesWithinItsRadius) {
  WeaponRig rig;
  // Ground to bounce on.
  SceneObject& ground = rig.world.CreateObject("Ground");
  // The box is 1 thick, so its top lies at y = 0, where the crates and the dummy stand.
  ground.transform().SetPosition(Vec3(0, -0.5f, 0));
  ground.AddComponent<BoxCollider>().size = Vec3(100, 1, 100);
  WeaponItem& grenades = rig.Weapon("Frag", [](WeaponItem& w) {
    w.isGrenade = true;
    w.rayMask = LayerMask(0);  // grenades cast no rays
    w.reserveAmmo = 2;
    w.throwSpeed = 6;
    w.fuseTime = 1.5f;
    w.blastRadius = 5;
    w.blastDamage = 80;
    w.blastForce = 10;
  });
  // Level aim, so the throw goes along +Z towards the crate and the dummy.
  rig.camera->transform().SetLocalEulerAngles(Vec3(0, 0, 0));
  SceneObject& crate = rig.world.CreateObject("Crate");
  crate.transform().SetPosition(Vec3(1, 0.5f, 7));
  crate.AddComponent<BoxCollider>().size = Vec3(1, 1, 1);
  auto& crateBody = crate.AddComponent<Rigidbody>();
  SceneObject& farCrate = rig.world.CreateObject("FarCrate");
  farCrate.transform().SetPosition(Vec3(0, 0.5f, 30));
  farCrate.AddComponent<BoxCollider>().size = Vec3(1, 1, 1);
  auto& farBody = farCrate.AddComponent<Rigidbody>();
  SceneObject& dummy = rig.world.CreateObject("Dummy");
  dummy.transform().SetPosition(Vec3(-1, 1, 6));
  dummy.SetLayer(23);
  dummy.AddComponent<BoxCollider>().size = Vec3(0.5f, 2, 0.5f);
  FakeCreature& creature = dummy.AddComponent<FakeCreature>();
  rig.Seconds(0.5f);  // everything settles
  // Read after settling, so the movement measured later comes from the blast and not from landing
  // on the ground.
  Vec3 crateStart = crate.transform().position();

  rig.Set("fire", 1);
  rig.Frames(2);
  EXPECT_TRUE(grenades.pulling);
  EXPECT_EQ(rig.world.FindObjectOfType<Grenade>(), nullptr);  // it leaves the hand on release
  rig.Set("fire", 0);
  rig.Frames(1);
  Grenade* grenade = rig.world.FindObjectOfType<Grenade>();
  ASSERT_NE(grenade, nullptr);
  EXPECT_EQ(grenades.reserveAmmo, 1);
  ASSERT_NE(grenade->GetComponent<Rigidbody>(), nullptr);
  ASSERT_NE(grenade->GetComponent<SphereCollider>(), nullptr);
  // The Ref turns empty when the object is destroyed, so it can be tested after the explosion,
  // when the raw grenade pointer may no longer be used.
  Ref<SceneObject> thrown(grenade->object());
  rig.Seconds(0.5f);
  ASSERT_TRUE(thrown);
  EXPECT_GT(thrown->transform().position().z, 1.5f);  // it flies
  EXPECT_TRUE(creature.hits.empty());

  // Together with the 0.5 s above this is 1.8 s of flight, past the fuse of 1.5 s.
  rig.Seconds(1.3f);
  EXPECT_FALSE(thrown);                 // exploded and gone
  ASSERT_EQ(creature.hits.size(), 1u);  // once, however many colliders
  // More than half of blastDamage but never more than all of it; the bounds leave room for where
  // the grenade comes to rest.
  EXPECT_GT(creature.hits[0], 40);
  EXPECT_LE(creature.hits[0], 80);
  EXPECT_EQ(rig.world.log().Count("hit"), 1);
  rig.Frames(5);
  EXPECT_GT(Length(crate.transform().position() - crateStart), 0.05f);
  // The far crate stands at z = 30, well outside the blast radius of 5, so it must stay at rest.
  EXPECT_LT(Length(farBody.velocity()), 0.01f);
  (void)crateBody;
}

TEST(WeaponItem, AnOffhandGrenadeLeavesWhenTheThrowButtonIsReleasedAndEndsTheThrow) {
  WeaponRig rig;
  WeaponItem& rifle = rig.Weapon("Rifle");
  WeaponItem& frag = rig.Weapon("Frag", [](WeaponItem& w) {
    w.isGrenade = true;
    w.inSelectionCycle = false;
    w.reserveAmmo = 2;
    // Long enough that the grenade is still there to be found after the release.
    w.fuseTime = 5;
  });
  auto& holder = rig.world.CreateObject("Holder").AddComponent<FakeHolder>();
  holder.slots = {nullptr, &rifle, &frag};
  // Goes through the fake's own switch, not just `active`, so the frag's model is inactive at the
  // start, as it would be with the rifle in hand.
  holder.StartSelectWeapon(1, false, false);
  rig.Set("throwHeld", 1);
  rig.Frames(1);
  // What the game's inventory does on the throw button: pull, switch to the grenade.
  holder.pulled = true;
  // The second argument marks an off-hand throw. Together with `pulled` it lets the held throw
  // button stand in for the fire button, which is never pressed in this test.
  holder.StartSelectWeapon(2, true, false);
  rig.Frames(3);
  EXPECT_TRUE(frag.pulling);
  EXPECT_EQ(rig.world.FindObjectOfType<Grenade>(), nullptr);
  EXPECT_EQ(rifle.shotsFired, 0);
  rig.Set("throwHeld", 0);
  rig.Frames(1);
  EXPECT_NE(rig.world.FindObjectOfType<Grenade>(), nullptr);
  EXPECT_EQ(frag.reserveAmmo, 1);
  EXPECT_FALSE(frag.pulling);
  // The fake clears `pulled` in OffhandGrenadeThrown or CancelOffhandThrow. The next check shows
  // that it was the throw that ended it and that no other call followed.
  EXPECT_FALSE(holder.pulled);
  EXPECT_EQ(holder.calls.back(), "OffhandGrenadeThrown");
  // Not pulled any more: the held grenade waits for the fire button like any other.
  rig.Frames(5);
  EXPECT_EQ(frag.reserveAmmo, 1);
}

}  // namespace
}  // namespace wf::test
