// A headless world with what the kit's weapons need around them: a player root with PlayerInput
// (driven by scripted values), a main camera child looking down +Z, a weapon root with WeaponFx, and
// fakes for the game's seams: an inventory (WeaponHolder) and creature health (CreatureDamageReceiver).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/kit/CreatureDamageReceiver.h"
#include "platform/kit/Damageable.h"
#include "platform/kit/PlayerInput.h"
#include "platform/kit/WeaponFx.h"
#include "platform/kit/WeaponHolder.h"
#include "platform/kit/WeaponItem.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"

namespace wf::test {

class FakeCreature : public CreatureDamageReceiver {
 public:
  std::vector<int> hits;
  void GetDamage(int _damage) override { hits.push_back(_damage); }
  bool IsAlive() const override { return true; }
};

class FakeProp : public Damageable {
 public:
  std::vector<float> hits;
  void ReceiveDamage(float amount) override { hits.push_back(amount); }
};

// The game's inventory reduced to what the kit calls; every call is recorded.
class FakeHolder : public WeaponHolder {
 public:
  std::vector<Ref<WeaponItem>> slots;  // slot i; null for empty hands
  int active = 0;
  int totalWeapons = 0;
  int maxWeapons = 10;
  bool pulled = false;
  std::vector<std::string> calls;

  int WeaponSlotCount() const override { return static_cast<int>(slots.size()); }
  WeaponItem* WeaponInSlot(int slot) const override {
    return slot >= 0 && slot < WeaponSlotCount() ? slots[slot].Get() : nullptr;
  }
  int ActiveWeaponSlot() const override { return active; }
  int TotalWeapons() const override { return totalWeapons; }
  int MaxWeapons() const override { return maxWeapons; }
  void UpdateTotalWeapons() override {
    calls.push_back("UpdateTotalWeapons");
    totalWeapons = 0;
    for (int i = 1; i < WeaponSlotCount(); ++i)
      if (WeaponItem* w = WeaponInSlot(i); w && w->isCarried && w->countsTowardTotal) ++totalWeapons;
  }
  void DropWeapon(int weapon) override {
    calls.push_back("DropWeapon " + std::to_string(weapon));
    if (WeaponItem* w = WeaponInSlot(weapon)) w->isCarried = false;
  }
  // Switches at once: only the selected slot's model stays active.
  void StartSelectWeapon(int index, bool isOffhandThrow, bool endOffhandThrow) override {
    calls.push_back("SelectWeapon " + std::to_string(index) + (isOffhandThrow ? " offhand" : "") +
                    (endOffhandThrow ? " end" : ""));
    WeaponItem* target = WeaponInSlot(index);
    if (index != 0 && (!target || !target->isCarried)) return;
    for (int i = 0; i < WeaponSlotCount(); ++i)
      if (WeaponItem* w = WeaponInSlot(i)) w->object().SetActive(i == index);
    active = index;
    if (target) target->PrepareWeapon();
  }
  void GiveAllWeaponsAndAmmo() override {
    calls.push_back("GiveAllWeaponsAndAmmo");
    for (auto& slot : slots)
      if (slot) {
        slot->isCarried = true;
        slot->reserveAmmo = slot->reserveAmmoMax;
      }
  }
  bool OffhandThrowPulled() const override { return pulled; }
  void OffhandGrenadeThrown() override {
    calls.push_back("OffhandGrenadeThrown");
    pulled = false;
  }
  void CancelOffhandThrow() override {
    calls.push_back("CancelOffhandThrow");
    pulled = false;
  }
  void RecentreWeapon() override { calls.push_back("RecentreWeapon"); }
};

struct WeaponRig {
  static constexpr float kFrame = 0.02f;

  World world;
  InputSystem& input = world.GetSystem<InputSystem>();
  PhysicsWorld& physics = world.GetSystem<PhysicsWorld>();
  SceneObject& player = world.CreateObject("Player");
  PlayerInput* playerInput = nullptr;
  SceneObject* camera = nullptr;
  SceneObject* weaponRoot = nullptr;
  WeaponFx* fx = nullptr;

  WeaponRig() {
    player.SetTag("Player");
    playerInput = &player.AddComponent<PlayerInput>();
    playerInput->readDevices = false;
    camera = &world.CreateObject("Camera", player);
    camera->SetTag("MainCamera");
    camera->transform().SetLocalPosition(Vec3(0, 1.6f, 0));
    camera->AddComponent<Camera>();
    weaponRoot = &world.CreateObject("WeaponRoot", *camera);
    fx = &weaponRoot->AddComponent<WeaponFx>();
    fx->spawnVisuals = false;
  }

  // A carried weapon under the weapon root that hits every layer but 2.
  WeaponItem& Weapon(const std::string& name, const std::function<void(WeaponItem&)>& setup = {}) {
    SceneObject& model = world.CreateObject(name, *weaponRoot);
    auto& item = model.AddComponent<WeaponItem>();
    item.isCarried = true;
    item.rayMask = LayerMask(~(1u << 2));
    item.spread = 0;
    if (setup) setup(item);
    return item;
  }

  // A static box target straight ahead of the camera (at eye height), `distance` units away.
  SceneObject& Target(const std::string& name, float distance, int layer, SceneObject* parent = nullptr) {
    SceneObject& o = parent ? world.CreateObject(name, *parent) : world.CreateObject(name);
    o.SetLayer(layer);
    o.transform().SetPosition(Vec3(0, 1.6f, distance));
    o.AddComponent<BoxCollider>().size = Vec3(1, 1, 0.5f);
    return o;
  }

  void Set(const char* flag, float value) { input.SetScriptedValue(flag, value); }
  void Frames(int count) {
    for (int i = 0; i < count; ++i)
      world.Step(kFrame);
  }
  void Seconds(float seconds) { Frames(static_cast<int>(std::lround(seconds / kFrame))); }
};

}  // namespace wf::test
