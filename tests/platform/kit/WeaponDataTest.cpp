// Weapon and pick-up data as the loader sees it: the bundled templates load clean, and bad numbers,
// a weapon without a ray mask and a pick-up without a slot are refused with the file, the place and
// what was expected.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Asset.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/kit/WeaponItem.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"

namespace wf::test {
namespace {

// Plain concatenation: `name` is relative to tests/fixtures/kit and must carry its file extension.
std::string Fixture(const char* name) {
  return std::string(WF_SOURCE_DIR) + "/tests/fixtures/kit/" + name;
}

TEST(WeaponData, BundledWeaponTemplatesAndPickupsLoadClean) {
  World world;
  Diagnostics diagnostics;
  EXPECT_TRUE(SceneManager::CheckFile(world, Fixture("weapons_good.json"), diagnostics))
      << diagnostics.ToString();
}

TEST(WeaponData, ThePistolsFlashlightHasItsSpotLight) {
  World world;
  Diagnostics diagnostics;
  // The pointer has to be non-null because it is dereferenced below. The diagnostics are checked
  // as well, so a template that loads but draws complaints still fails the test.
  auto tmpl = world.assets().LoadTemplate("templates/kit/weapon_pistol.json", diagnostics);
  ASSERT_NE(tmpl, nullptr) << diagnostics.ToString();
  EXPECT_TRUE(diagnostics.errors().empty()) << diagnostics.ToString();
  SceneObject& pistol = world.Instantiate(*tmpl, Vec3(0), IdentityRotation());
  WeaponItem& item = *pistol.GetComponent<WeaponItem>();
  EXPECT_TRUE(item.hasFlashlight);
  // Both references are asserted, not just expected, because the lines below dereference them and
  // an EXPECT would carry on into an empty one.
  ASSERT_TRUE(item.flashlightCone);
  ASSERT_TRUE(item.flashlightSpot);
  const Light& spot = *item.flashlightSpot;
  EXPECT_EQ(spot.object().name(), "FlashlightSpot");
  EXPECT_TRUE(spot.transform().IsChildOf(item.flashlightCone->transform())) << "it sits in the cone";
  EXPECT_EQ(spot.type, LightType::Spot) << "read from lightType";
  EXPECT_FLOAT_EQ(spot.spotAngle, 40.0f);
  EXPECT_FLOAT_EQ(spot.range, 25.0f);
}

TEST(WeaponData, BadWeaponAndPickupDataIsRefusedWithItsPlace) {
  World world;
  Diagnostics diagnostics;
  EXPECT_FALSE(SceneManager::CheckFile(world, Fixture("weapons_bad.json"), diagnostics));
  struct Expected {
    const char* pathStart;
    const char* text;
  };
  // The paths are matched as prefixes and the texts as fragments of the message. Object 5 stands
  // here twice: both of its bad fields must be reported, so a check that stopped at a component's
  // first error would fail.
  const Expected expected[] = {
      {"/objects/0/components/0", "rayMask names no layer"},
      {"/objects/1/components/0", "cartridgesPerReloadStep must be 1..clipSize (6), got 8"},
      {"/objects/2/components/0", "reserveAmmo must be 0..reserveAmmoMax (100), got 500"},
      {"/objects/3/components/0", "clipAmmo must be 0..clipSize (10), got 11"},
      {"/objects/4/components/0", "blastRadius must be above 0"},
      {"/objects/5/components/0", "AmmoBox weaponNumber must be a weapon slot"},
      {"/objects/5/components/0", "AmmoBox ammoToAdd must be 1 or more, got 0"},
  };
  // The exact count, 7 for this table, catches surplus errors, while the loop below catches
  // missing ones. A new bad object in the fixture therefore needs its row here.
  ASSERT_EQ(diagnostics.errors().size(), std::size(expected)) << diagnostics.ToString();
  for (const Expected& e : expected) {
    bool found = false;
    // rfind from position 0 can match only at the very start, so it works as a prefix test:
    // "/objects/1/components/0/clipAmmo" would still count for object 1.
    for (const Diagnostic& d : diagnostics.errors())
      found =
          found || (d.jsonPath.rfind(e.pathStart, 0) == 0 && d.message.find(e.text) != std::string::npos &&
                    d.file.find("weapons_bad.json") != std::string::npos);
    EXPECT_TRUE(found) << e.pathStart << ": " << e.text << "\n" << diagnostics.ToString();
  }
  // The good rifle of the same file and the grenade's missing ray mask are not complained about.
  for (const Diagnostic& d : diagnostics.errors())
    EXPECT_EQ(d.jsonPath.find("/objects/6"), std::string::npos);
}

}  // namespace
}  // namespace wf::test
