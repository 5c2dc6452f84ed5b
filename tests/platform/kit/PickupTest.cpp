// ArmsPickup, AmmoBox and KitMenu against a fake inventory: what they ask of the game's weapon holder.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "WeaponTestRig.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/kit/AmmoBox.h"
#include "platform/kit/ArmsPickup.h"
#include "platform/kit/KitMenu.h"

namespace wf::test {
namespace {

using Calls = std::vector<std::string>;

// An inventory of empty hands and `count` counted weapons, slot 1 held.
struct Inventory {
  WeaponRig rig;
  FakeHolder* holder = nullptr;
  // The null at index 0 stands for the empty hands, so items[n], holder slot n and weapon number n
  // all mean the same weapon.
  std::vector<WeaponItem*> items{nullptr};

  explicit Inventory(int count) {
    holder = &rig.world.CreateObject("Holder").AddComponent<FakeHolder>();
    holder->slots.push_back(nullptr);
    for (int i = 1; i <= count; ++i) {
      WeaponItem& item = rig.Weapon("Weapon" + std::to_string(i), [&](WeaponItem& w) {
        // Nothing is carried at first; each test marks what it needs and sets the holder's active
        // slot and totals itself.
        w.isCarried = false;
        w.slotIndex = i;
        // Leaves room for 90 more, so a gift can either fit or run into the maximum.
        w.reserveAmmo = 10;
        w.reserveAmmoMax = 100;
      });
      holder->slots.emplace_back(&item);
      items.push_back(&item);
    }
  }
  template <class T>
  T& Pickup(int weapon) {
    SceneObject& o = rig.world.CreateObject("Pickup");
    T& p = o.AddComponent<T>();
    p.weaponNumber = weapon;
    return p;
  }
};

TEST(ArmsPickup, HandsANewWeaponToTheInventoryAndDisappears) {
  Inventory inv(3);
  inv.items[1]->isCarried = true;
  inv.holder->active = 1;
  ArmsPickup& pickup = inv.Pickup<ArmsPickup>(2);
  pickup.reserveAmmoGiven = 40;
  // The handle turns false once the object is destroyed, so it can still be asked when the pickup
  // reference no longer may be used.
  Ref<SceneObject> pickupObject(pickup.object());
  EXPECT_EQ(pickup.object().tag(), "Usable");
  pickup.PickUpItem(inv.rig.player);
  EXPECT_TRUE(inv.items[2]->isCarried);
  // The gift replaces the 10 the weapon had in reserve instead of adding to it, or this would be
  // 50.
  EXPECT_EQ(inv.items[2]->reserveAmmo, 40);
  EXPECT_EQ(inv.holder->calls, (Calls{"SelectWeapon 2", "UpdateTotalWeapons"}));
  EXPECT_EQ(inv.holder->active, 2);
  EXPECT_EQ(inv.holder->totalWeapons, 2);
  inv.rig.Frames(1);
  EXPECT_FALSE(pickupObject);
}

// Slots 1 and 2 are carried and the limit is 2, so taking weapon 3 must first release one. Slot 1
// goes in both cases, but only a droppable weapon goes through the holder's DropWeapon; the other
// merely stops being carried.
TEST(ArmsPickup, AFullInventoryFreesAPlaceFirst) {
  struct Case {
    const char* name;
    bool heldCanBeDropped;
    Calls expected;
    int releasedSlot;  // the slot that is no longer carried
  };
  const Case cases[] = {
      {"held weapon droppable: it is dropped",
       true,
       {"DropWeapon 1", "SelectWeapon 3", "UpdateTotalWeapons"},
       1},
      {"held weapon not droppable: the first counted one is let go",
       false,
       {"SelectWeapon 3", "UpdateTotalWeapons"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Inventory inv(3);
    inv.items[1]->isCarried = true;
    inv.items[2]->isCarried = true;
    inv.items[1]->canBeDropped = c.heldCanBeDropped;
    inv.holder->active = 1;
    inv.holder->maxWeapons = 2;
    // Set by hand to agree with the two weapons marked as carried above.
    inv.holder->totalWeapons = 2;
    inv.Pickup<ArmsPickup>(3).PickUpItem(inv.rig.player);
    EXPECT_EQ(inv.holder->calls, c.expected);
    EXPECT_FALSE(inv.items[c.releasedSlot]->isCarried);
    EXPECT_TRUE(inv.items[2]->isCarried);
    EXPECT_TRUE(inv.items[3]->isCarried);
    // One released and one gained: 2 - 1 + 1.
    EXPECT_EQ(inv.holder->totalWeapons, 2);
  }
  // A new weapon that does not count needs no place.
  Inventory inv(3);
  inv.items[1]->isCarried = inv.items[2]->isCarried = true;
  // The total already equals the limit here too, yet weapon 1 must stay and no DropWeapon may be
  // called.
  inv.items[3]->countsTowardTotal = false;
  inv.holder->active = 1;
  inv.holder->maxWeapons = inv.holder->totalWeapons = 2;
  inv.Pickup<ArmsPickup>(3).PickUpItem(inv.rig.player);
  EXPECT_EQ(inv.holder->calls, (Calls{"SelectWeapon 3", "UpdateTotalWeapons"}));
  EXPECT_TRUE(inv.items[1]->isCarried);
}

TEST(ArmsPickup, AWeaponAlreadyCarriedTakesTheAmmunitionOrLeavesThePickup) {
  Inventory inv(2);
  inv.items[1]->isCarried = true;
  ArmsPickup& pickup = inv.Pickup<ArmsPickup>(1);
  pickup.reserveAmmoGiven = 30;
  pickup.PickUpItem(inv.rig.player);
  // For a weapon already carried the gift is added: 10 + 30.
  EXPECT_EQ(inv.items[1]->reserveAmmo, 40);
  EXPECT_TRUE(inv.holder->calls.empty());  // no switch, no recount

  // With the reserve at its maximum the second pick-up has nothing to give.
  inv.items[1]->reserveAmmo = 100;
  ArmsPickup& second = inv.Pickup<ArmsPickup>(1);
  Ref<SceneObject> secondObject(second.object());
  second.PickUpItem(inv.rig.player);
  inv.rig.Frames(1);
  EXPECT_TRUE(secondObject);
  EXPECT_FALSE(second.taken);
}

TEST(AmmoBox, AddsToTheReserveUpToItsMaximumAndCarriesAWeaponNotYetCarried) {
  Inventory inv(2);
  inv.items[1]->isCarried = true;
  inv.holder->active = 1;
  AmmoBox& box = inv.Pickup<AmmoBox>(1);
  box.ammoToAdd = 120;
  EXPECT_EQ(box.object().tag(), "Usable");
  box.PickUpItem(inv.rig.player);
  // 10 + 120 would be 130, and the maximum cuts it to 100.
  EXPECT_EQ(inv.items[1]->reserveAmmo, 100);
  EXPECT_TRUE(inv.holder->calls.empty());

  // The first box has just filled weapon 1, so this one must be refused.
  AmmoBox& full = inv.Pickup<AmmoBox>(1);
  Ref<SceneObject> fullObject(full.object());
  full.PickUpItem(inv.rig.player);
  EXPECT_EQ(full.timesTaken, 0);

  AmmoBox& other = inv.Pickup<AmmoBox>(2);
  other.ammoToAdd = 5;
  other.PickUpItem(inv.rig.player);
  EXPECT_TRUE(inv.items[2]->isCarried);
  // The box adds to the reserve even for a weapon new to the inventory, 10 + 5, where an arms
  // pick-up would overwrite it.
  EXPECT_EQ(inv.items[2]->reserveAmmo, 15);
  // Unlike an arms pick-up, the box asks for no recount of the total.
  EXPECT_EQ(inv.holder->calls, (Calls{"SelectWeapon 2"}));
  // A frame must pass before the refused box is checked, or a pending destruction would go
  // unnoticed.
  inv.rig.Frames(1);
  EXPECT_TRUE(fullObject);
}

// Both pick-ups, through what they share: the sound of a taken one stays where it lay after the
// pick-up is gone, for two seconds; one that gives nothing plays nothing and stays.
TEST(WeaponPickup, ATakenPickupLeavesItsSoundBehindForTwoSeconds) {
  struct Case {
    const char* name;
    // Returns the shared base type, so one loop body can test both kinds.
    std::function<WeaponPickup&(Inventory&)> make;
  };
  const Case cases[] = {
      {"arms pickup", [](Inventory& inv) -> WeaponPickup& { return inv.Pickup<ArmsPickup>(2); }},
      {"ammo box", [](Inventory& inv) -> WeaponPickup& { return inv.Pickup<AmmoBox>(2); }},
  };
  auto clip = std::make_shared<AudioClip>("click", std::vector<float>(100, 0.5f), 1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Inventory inv(2);
    inv.items[1]->isCarried = true;
    // Weapon 2 is full but not carried, and that alone must be enough for either pick-up to be
    // taken.
    inv.items[2]->reserveAmmo = inv.items[2]->reserveAmmoMax;
    WeaponPickup& pickup = c.make(inv);
    pickup.pickupSound = clip;
    // Away from the origin, so a sound left at a default position would be noticed.
    pickup.transform().SetPosition({3, 0, 4});
    Ref<SceneObject> pickupObject(pickup.object());
    pickup.PickUp();
    inv.rig.Frames(1);
    EXPECT_FALSE(pickupObject);
    SceneObject* sound = inv.rig.world.Find("PickupSound");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->transform().position(), Vec3(3, 0, 4));
    auto* source = sound->GetComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->oneShotCount(), 1);
    Ref<SceneObject> soundObject(*sound);
    // With the single frame above this stays just short of two seconds; the 0.3 that follows
    // carries it past, to about 2.1.
    inv.rig.Seconds(1.8f);
    EXPECT_TRUE(soundObject) << "gone before its two seconds";
    inv.rig.Seconds(0.3f);
    EXPECT_FALSE(soundObject);

    // Nothing to give (the carried weapon's reserve is full): no sound, the pick-up stays.
    inv.items[1]->reserveAmmo = inv.items[1]->reserveAmmoMax;
    WeaponPickup& refused = c.make(inv);
    // Both makers aim at weapon 2, so the pick-up is redirected to weapon 1, which is carried and
    // now full.
    refused.weaponNumber = 1;
    refused.pickupSound = clip;
    Ref<SceneObject> refusedObject(refused.object());
    refused.PickUp();
    inv.rig.Frames(1);
    EXPECT_TRUE(refusedObject);
    // Meaningful only because the first sound has already vanished by now; otherwise the search
    // would find that one.
    EXPECT_EQ(inv.rig.world.Find("PickupSound"), nullptr);
  }
}

TEST(KitMenu, GivesEverythingThroughTheInventory) {
  Inventory inv(2);
  auto& menu = inv.rig.world.CreateObject("Menu").AddComponent<KitMenu>();
  EXPECT_TRUE(menu.GiveAllWeaponsAndAmmo());
  EXPECT_EQ(inv.holder->calls, (Calls{"GiveAllWeaponsAndAmmo"}));
  EXPECT_TRUE(inv.items[1]->isCarried && inv.items[2]->isCarried);
  // Raised from 10 to the maximum, not merely marked as carried.
  EXPECT_EQ(inv.items[2]->reserveAmmo, 100);

  // No holder is added to this second world, so the menu has nobody to ask and must answer false.
  WeaponRig bare;
  auto& lonely = bare.world.CreateObject("Menu").AddComponent<KitMenu>();
  EXPECT_FALSE(lonely.GiveAllWeaponsAndAmmo());
}

}  // namespace
}  // namespace wf::test
