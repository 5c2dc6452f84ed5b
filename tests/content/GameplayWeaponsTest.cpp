// The player's arsenal in the bundled Gameplay scene, run for real frames with scripted input: the
// holder's slots follow the shop list, and a switch, an off-hand throw, a pick-up, a drop and picking
// the dropped weapon up again all happen through the weapons' own animation controller and the
// placed pick-ups.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "combat/PlayerWeapons.h"
#include "combat/WeaponShopList.h"
#include "level/GameplayUI.h"
#include "platform/anim/Animator.h"
#include "platform/core/Asset.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/kit/AimSights.h"
#include "platform/kit/ArmsPickup.h"
#include "platform/kit/Grenade.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/kit/PlayerCamera.h"
#include "platform/kit/PlayerInput.h"
#include "platform/kit/WeaponItem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Text.h"
#include "support/RunProgram.h"

namespace wf {
namespace {

constexpr float kDt = 1.0f / 60;

class GameplayWeapons : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.assets().SetRoot(WF_SOURCE_DIR "/assets");
    Diagnostics diagnostics;
    ASSERT_TRUE(world_.scenes().LoadNow("scenes/Gameplay.json", diagnostics)) << diagnostics.ToString();
    weapons_ = world_.FindObjectOfType<PlayerWeapons>();
    ASSERT_NE(weapons_, nullptr);
    // No walking about on its own: the test drives the buttons.
    world_.FindObjectOfType<PlayerInput>()->readDevices = false;
  }

  void Run(float seconds) {
    for (int frame = 0, frames = static_cast<int>(std::lround(seconds / kDt)); frame < frames; ++frame)
      world_.Step(kDt);
  }
  void Set(const char* name, float value) { world_.GetSystem<InputSystem>().SetScriptedValue(name, value); }
  void Press(const char* name) {
    Set(name, 1);
    world_.Step(kDt);
    Set(name, 0);
  }
  std::string HudText(const std::string& name) {
    SceneObject* label = world_.Find("HUD/" + name);
    return label ? label->GetComponent<Text>()->text : "(no " + name + ")";
  }
  std::string GuideText(const std::string& name) {
    SceneObject* label = world_.Find("Guide/" + name);
    return label ? label->GetComponent<Text>()->text : "(no " + name + ")";
  }
  // The shown labels whose text holds `number` as a whole word.
  std::vector<std::string> LabelsShowing(const std::string& number) {
    std::vector<std::string> found;
    for (Text* text : world_.FindObjectsOfType<Text>()) {
      std::istringstream words(text->text);
      for (std::string word; words >> word;)
        if (word == number) {
          found.push_back(text->object().Path() + ": \"" + text->text + "\"");
          break;
        }
    }
    return found;
  }
  SceneObject& Slot(int slot) { return *weapons_->weaponOrder[static_cast<size_t>(slot)].Get(); }
  std::string StateOf(int slot) { return Slot(slot).GetComponent<Animator>()->GetCurrentStateName(0); }
  // Stands the player 1.2 m in front of `target` (south of it), looking down at it.
  void StandBefore(const SceneObject& target) {
    Vec3 at = target.transform().position() + Vec3(0, 0.1f, -1.2f);
    weapons_->playerObj->GetComponent<Rigidbody>()->MovePosition(at);
    Run(0.3f);
    PlayerCamera& view = *weapons_->PlayerCameraComponent;
    Vec3 eye = view.transform().position();
    Vec3 aim = target.transform().position() - eye;
    float down = std::atan2(-aim.y, std::hypot(aim.x, aim.z)) * 57.29578f;
    view.Look(0, down - view.pitch);
    Run(0.1f);
  }

  World world_;
  PlayerWeapons* weapons_ = nullptr;
};

TEST_F(GameplayWeapons, TheSlotsAreEmptyHandsTheShopListInShopOrderThenTwoGrenades) {
  Diagnostics diagnostics;
  auto shop = world_.assets().Load<WeaponShopList>("shop/weapons.json", diagnostics);
  ASSERT_NE(shop, nullptr) << diagnostics.ToString();
  ASSERT_GE(shop->weapons.size(), 5u);
  ASSERT_EQ(weapons_->weaponOrder.size(), shop->weapons.size() + 3);
  EXPECT_EQ(Slot(0).name(), "Hands");
  for (size_t k = 0; k < shop->weapons.size(); ++k) {
    SceneObject& model = Slot(static_cast<int>(k + 1));
    EXPECT_EQ(model.name(), shop->weapons[k].weaponName) << "shop index " << k << " is slot " << k + 1;
    WeaponItem* item = model.GetComponent<WeaponItem>();
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->dropTemplate, nullptr) << model.name();
    EXPECT_EQ(item->dropTemplate, shop->weapons[k].pickup) << "dropped as the shop shows it";
    EXPECT_NE(item->fireSound, nullptr) << model.name();
  }
  EXPECT_EQ(shop->weapons[0].price, 0);
  ASSERT_EQ(weapons_->grenadeOrder.size(), 2u);
  for (const Ref<SceneObject>& grenade : weapons_->grenadeOrder)
    EXPECT_TRUE(grenade->GetComponent<WeaponItem>()->isGrenade);
  EXPECT_EQ(weapons_->grenadeOrder[0], weapons_->weaponOrder[shop->weapons.size() + 1]);
  // The weapons play differently: a shotgun loads shell by shell, the marksman rifle has a scope.
  WeaponItem& shotgun = *Slot(3).GetComponent<WeaponItem>();
  EXPECT_EQ(shotgun.cartridgesPerReloadStep, 1);
  EXPECT_GT(shotgun.raysPerShot, 1);
  EXPECT_GT(Slot(4).GetComponent<WeaponItem>()->aimFieldOfView, 0);
}

TEST_F(GameplayWeapons, ASwitchAThrowAPickUpAndADropPlayThroughTheBundledContent) {
  Run(2.5f);
  ASSERT_EQ(weapons_->currentWeapon, 2);
  EXPECT_TRUE(Slot(2).activeSelf());
  auto* sights = weapons_->playerObj->GetComponent<AimSights>();
  EXPECT_EQ(sights->gunObject.Get(), &Slot(2));
  EXPECT_EQ(HudText("Weapon Name"), "Assault Rifle");
  EXPECT_EQ(HudText("Grenade Count"), "Frag Grenade x3");
  // The rounds are written once, beside their bars.
  EXPECT_EQ(GuideText("Clip Number"), "30");
  EXPECT_EQ(GuideText("Reserve Number"), "150");
  EXPECT_EQ(LabelsShowing("30"), std::vector<std::string>{"Guide/Clip Number: \"30\""});
  EXPECT_EQ(LabelsShowing("150"), std::vector<std::string>{"Guide/Reserve Number: \"150\""});

  // A switch: the rifle's controller puts it away, the pistol's brings it in and settles.
  Press("slot1");
  EXPECT_EQ(StateOf(2), "PutAway");
  EXPECT_LT(sights->switchDip, 0);
  Run(0.25f);
  EXPECT_EQ(weapons_->currentWeapon, 1);
  EXPECT_FALSE(Slot(2).activeSelf());
  EXPECT_EQ(StateOf(1), "BringIn");
  EXPECT_EQ(sights->gunObject.Get(), &Slot(1));
  Run(0.8f);
  EXPECT_EQ(StateOf(1), "Idle");
  EXPECT_EQ(HudText("Weapon Name"), "Pistol");
  EXPECT_EQ(GuideText("Clip Number"), "12");
  EXPECT_EQ(GuideText("Reserve Number"), "48");
  EXPECT_EQ(LabelsShowing("48"), std::vector<std::string>{"Guide/Reserve Number: \"48\""});

  // An off-hand throw: the frag grenade comes to hand while T is held and leaves it on release.
  WeaponItem& frag = *Slot(6).GetComponent<WeaponItem>();
  const int grenades = frag.reserveAmmo;
  Set("throwHeld", 1);
  Run(0.4f);
  EXPECT_EQ(weapons_->currentWeapon, 6);
  Set("throwHeld", 0);
  world_.Step(kDt);
  EXPECT_EQ(frag.reserveAmmo, grenades - 1);
  EXPECT_EQ(world_.FindObjectsOfType<Grenade>().size(), 1u);
  Run(0.5f);
  EXPECT_EQ(weapons_->currentWeapon, 1) << "the pistol comes back";
  EXPECT_FALSE(weapons_->pullGrenadeState);
  EXPECT_EQ(HudText("Grenade Count"), "Frag Grenade x2");
  Run(0.5f);

  // A pick-up: the shotgun lying by the camp, in reach, shows the HUD's button and is taken with use.
  SceneObject* lying = world_.Find("Weapon Pickups/Shotgun Pickup");
  ASSERT_NE(lying, nullptr);
  StandBefore(*lying);
  GameplayUI* ui = world_.FindObjectOfType<GameplayUI>();
  EXPECT_TRUE(ui->pickupButtonObj->activeInHierarchy()) << "looking at an item in reach";
  Ref<SceneObject> pickup(lying);
  Press("use");
  Run(0.3f);
  EXPECT_FALSE(pickup) << "taken";
  EXPECT_TRUE(Slot(3).GetComponent<WeaponItem>()->isCarried);
  EXPECT_EQ(weapons_->currentWeapon, 3);
  EXPECT_EQ(weapons_->totalWeapons, 2);
  Run(1.0f);

  // A drop: the shotgun is thrown out as its pick-up and the rifle comes out, passing over the pistol.
  Press("drop");
  EXPECT_FALSE(Slot(3).GetComponent<WeaponItem>()->isCarried);
  ArmsPickup* dropped = nullptr;
  for (ArmsPickup* p : world_.FindObjectsOfType<ArmsPickup>())
    if (p->weaponNumber == 3) dropped = p;
  ASSERT_NE(dropped, nullptr);
  EXPECT_GT(dropped->GetComponent<Rigidbody>()->velocity().z, 0.5f) << "thrown forward";
  Run(1.0f);
  EXPECT_EQ(weapons_->currentWeapon, 2);
  EXPECT_EQ(weapons_->weaponsDropped, 1);

  // The dropped weapon is a pick-up like the one it came from.
  Run(1.5f);
  StandBefore(dropped->object());
  Press("use");
  Run(0.5f);
  EXPECT_TRUE(Slot(3).GetComponent<WeaponItem>()->isCarried);
  EXPECT_EQ(weapons_->currentWeapon, 3);
}

// `wildfront sim` drives the inventory through PlayerInput's timeline and reads and calls PlayerWeapons:
// the shop's choice (slot 3) is carried and reached by its key, an off-hand throw returns, a drop moves on.
TEST(GameplayWeaponsSim, AScenarioSwitchesThrowsAndDropsThroughTheInventory) {
  test::ProgramResult r = test::RunProgram("sim " WF_SOURCE_DIR "/tests/fixtures/sim/player_weapons.json");
  ASSERT_EQ(r.code, 0) << r.out;
  std::vector<nlohmann::json> lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);)
    lines.push_back(nlohmann::json::parse(line, nullptr, false));
  ASSERT_EQ(lines.size(), 7u) << r.out;
  EXPECT_EQ(lines[0]["value"], 2) << "the rifle is held at start";
  EXPECT_EQ(lines[1]["value"], 1) << "the shop's choice is not counted before a recount";
  EXPECT_EQ(lines[2]["value"], 3) << "back to the shotgun after the throw";
  EXPECT_EQ(lines[3]["value"], 1) << "one off-hand grenade";
  EXPECT_EQ(lines[4]["value"], 2) << "the drop moved on to the rifle";
  EXPECT_EQ(lines[5]["value"], 1);
  EXPECT_EQ(lines.back()["summary"]["failed"], 0) << r.out;
}

}  // namespace
}  // namespace wf
