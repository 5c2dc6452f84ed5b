// The weapon shop of the fixture menu (tests/fixtures/menus: Pistol free, Rifle 500, Shotgun 800),
// opened and used through the scene's own buttons over real frames.
#include "menus/WeaponSelectionUIBehaviour.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "menus/MainMenuUI.h"
#include "menus/MenuTestWorld.h"
#include "menus/WeaponDetails.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"

namespace wf {
namespace {

using test::MenuWorld;

// The menu with `prefs` stored beforehand (a device that already got its starting coins).
struct ShopRun : MenuWorld {
  // The stored values must be in place before the scene loads, since its components may read them
  // as they start. The entries of prefs are written last, so a test can also override
  // GameRunFirstTime. The single frame lets the menu start before a button is pressed.
  explicit ShopRun(const std::map<std::string, int>& prefs = {}) {
    store->SetInt("GameRunFirstTime", 1);
    for (const auto& [key, value] : prefs)
      store->SetInt(key, value);
    Load("Menu");
    Frames(1);
  }
  void OpenShop() {
    Press("Canvas/Home/Shop");
    Frames(1);
  }
  // What the panel shows: the model, then "select" or the price, then which browse buttons.
  std::string Showing() {
    // Puts the whole panel into one string, so that one comparison also catches a button that
    // should be hidden. A priced weapon in the middle of the list reads "Rifle buy 500 < >", an
    // owned first one "Pistol select >".
    std::string s = VisibleModels();
    s += Shown("Canvas/Weapons/Select") ? " select" : "";
    s += Shown("Canvas/Weapons/Buy") ? " buy " + PriceLabel() : "";
    s += Shown("Canvas/Weapons/Previous") ? " <" : "";
    s += Shown("Canvas/Weapons/Next") ? " >" : "";
    return s;
  }
};

TEST(WeaponSelectionUIBehaviour, TheFirstOpeningShowsWeaponZeroWhenTheShopStarts) {
  ShopRun run;
  // Shows that the 1 found after the first frame was written by the shop and was not there before.
  ASSERT_EQ(run.Pref("Weapon0"), 0);
  run.Press("Canvas/Home/Shop");
  EXPECT_EQ(run.VisibleModels(), "")
      << "the shop has not started yet, so the menu's display call shows nothing";
  EXPECT_TRUE(run.shop().weaponsList.empty());
  run.Frames(1);
  EXPECT_EQ(run.shop().weaponsList.size(), 3u);
  EXPECT_EQ(run.Showing(), "Pistol select >");
  EXPECT_EQ(run.Pref("Weapon0"), 1) << "the first weapon is always owned";
  EXPECT_EQ(run.Pref("SelectedWeaponIndex"), 1);
}

TEST(WeaponSelectionUIBehaviour, TheShopOpensOnTheStoredSelection) {
  // SelectedWeaponIndex counts from one while currentIndex and the WeaponN keys count from zero:
  // the stored 3 means index 2, the Shotgun, whose key is Weapon2.
  ShopRun run({{"Weapon2", 1}, {"SelectedWeaponIndex", 3}});
  run.OpenShop();
  EXPECT_EQ(run.shop().currentIndex, 2);
  EXPECT_EQ(run.Showing(), "Shotgun select <");
  EXPECT_EQ(run.Pref("SelectedWeaponIndex"), 3);
  // A later opening finds the list filled and shows the weapon at once, in the menu's own call.
  run.Press("Canvas/Weapons/Back");
  run.Frames(1);
  EXPECT_EQ(run.VisibleModels(), "");
  run.Press("Canvas/Home/Shop");
  // No frame runs between the press and this check, unlike the first opening, which needed one to
  // fill the list.
  EXPECT_EQ(run.VisibleModels(), "Shotgun");
}

TEST(WeaponSelectionUIBehaviour, BrowsingSelectsOwnedWeaponsAndPricesTheOthers) {
  ShopRun run({{"Weapon2", 1}, {"TotalCoins", 300}});
  run.OpenShop();
  run.Press("Canvas/Weapons/Next");
  EXPECT_EQ(run.Showing(), "Rifle buy 500 < >");
  EXPECT_EQ(run.Pref("SelectedWeaponIndex"), 1) << "a weapon not owned is not selected";
  run.Press("Canvas/Weapons/Next");
  EXPECT_EQ(run.Showing(), "Shotgun select <");
  EXPECT_EQ(run.Pref("SelectedWeaponIndex"), 3) << "an owned weapon shown is selected without a press";
  // Past the last weapon there is nothing to show: the index stays.
  run.shop().ShowNextWeapon();
  EXPECT_EQ(run.shop().currentIndex, 2);
  EXPECT_EQ(run.Showing(), "Shotgun select <");
  run.Press("Canvas/Weapons/Previous");
  run.Press("Canvas/Weapons/Previous");
  EXPECT_EQ(run.Showing(), "Pistol select >");
  // Called directly because the Previous button is hidden at index 0 and Press would fail the
  // test. ShowNextWeapon is called the same way at the other end.
  run.shop().ShowPreviousWeapon();
  EXPECT_EQ(run.shop().currentIndex, 0);
  EXPECT_EQ(run.Pref("SelectedWeaponIndex"), 1);
}

struct BuyCase {
  std::string name;
  int balance;
  bool bought;
};

class Buying : public testing::TestWithParam<BuyCase> {};

TEST_P(Buying, TheRifleAtFiveHundred) {
  const BuyCase& c = GetParam();
  ShopRun run({{"TotalCoins", c.balance}});
  run.OpenShop();
  run.Press("Canvas/Weapons/Next");
  ASSERT_EQ(run.CoinsLabel(), std::to_string(c.balance));
  // Remembers where the log ends now, so that only a line written by the Buy press can count as
  // the refusal.
  const size_t from = run.world.log().lines().size();
  run.Press("Canvas/Weapons/Buy");
  // The size is compared first, so the index is not read past the end when the purchase logs
  // nothing.
  const bool refused =
      run.world.log().lines().size() > from && run.world.log().lines()[from].text == "Not Enough Money!";
  EXPECT_EQ(refused, !c.bought);
  // The price of 500 comes off only when bought: 500 leaves 0, 1000 leaves 500, and a refused 499
  // stays 499.
  const int left = c.bought ? c.balance - 500 : c.balance;
  EXPECT_EQ(run.Pref("TotalCoins"), left);
  EXPECT_EQ(run.CoinsLabel(), std::to_string(left)) << "the label follows at once";
  EXPECT_EQ(run.Pref("Weapon1"), c.bought ? 1 : 0);
  // Counted from one: the bought Rifle at index 1 is stored as 2, and after a refusal the 1 of the
  // Pistol remains.
  EXPECT_EQ(run.Pref("SelectedWeaponIndex"), c.bought ? 2 : 1);
  EXPECT_EQ(run.At("Stand/Rifle").GetComponent<WeaponDetails>()->owned, c.bought);
  EXPECT_EQ(run.Showing(), c.bought ? "Rifle select < >" : "Rifle buy 500 < >");
}

// The last argument names each test after its case. GoogleTest needs these names to be unique and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(WeaponSelectionUIBehaviour, Buying,
                         testing::Values(BuyCase{"ExactlyThePriceIsEnough", 500, true},
                                         BuyCase{"OneCoinShortIsRefused", 499, false},
                                         BuyCase{"MoreThanThePriceLeavesTheRest", 1000, true}),
                         [](const testing::TestParamInfo<BuyCase>& info) { return info.param.name; });

}  // namespace
}  // namespace wf
