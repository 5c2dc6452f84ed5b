// The bundled MainMenu scene (assets/scenes/MainMenu.json) run for real frames: its buttons clicked
// where they are drawn and worked from the keyboard, the shop's turning stand, the coins for an ad
// paid by the ad SDK stand-in, and the shop's weapons agreeing with the Gameplay holder's slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/AdNetworkManager.h"
#include "ads/AddIds.h"
#include "ads/AddsMain.h"
#include "combat/PlayerWeapons.h"
#include "combat/WeaponShopList.h"
#include "menus/KeyboardNavigation.h"
#include "menus/MainMenuUI.h"
#include "menus/WeaponDetails.h"
#include "menus/WeaponSelectionUIBehaviour.h"
#include "platform/ads/AdSdk.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Asset.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/prefs/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"
#include "support/BundledRun.h"

namespace wf {
namespace {

// Each frame in these tests has this fixed length, so seconds turn into frames by division:
// Run(0.5f) is about ten frames. A check that needs one frame to pass uses a single Step of it.
constexpr float kDt = 0.05f;

// The test framework builds a new fixture for each TEST_F, so coins, purchases and the sound
// setting made by one test don't reach the next. Tests act through ClickOn and Key, then read the
// result from the scene's objects or straight from the store.
class MainMenuScene : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store goes in before the scene loads, so that what the scene reads while starting comes
    // from this in-memory store.
    world_.GetSystem<Preferences>().Install(store_);
    world_.assets().SetRoot(WF_SOURCE_DIR "/assets");
    Diagnostics diagnostics;
    ASSERT_TRUE(world_.scenes().LoadNow("scenes/MainMenu.json", diagnostics)) << diagnostics.ToString();
    Run(0.2f);
  }
  void Run(float seconds) { world_.Run(seconds, kDt); }
  SceneObject& At(const std::string& path) { return test::ObjectAt(world_, path); }
  bool Shown(const std::string& path) { return At(path).activeInHierarchy(); }
  // A click where the button is drawn, through the UI's own hit test.
  void ClickOn(const std::string& path) {
    // A fatal assertion here leaves only this helper, not the calling test, so the test goes on
    // after a failed click and later failures may just follow from the first one.
    ASSERT_TRUE(Shown(path)) << path;
    const Rect r = world_.GetSystem<UiSystem>().WorldRect(At(path));
    AudioSource& clickSound = *At("Game Manager").GetComponent<AudioSource>();
    // The count is taken just before the click and compared before any frame is stepped, so the
    // difference of one comes from this click alone and not from a sound starting or ending in
    // between.
    const int sounding = clickSound.oneShotCount();
    Button* clicked = world_.GetSystem<UiSystem>().Click(r.center());
    ASSERT_EQ(clicked, At(path).GetComponent<Button>()) << path << " is covered by something else";
    EXPECT_EQ(clickSound.oneShotCount(), sounding + 1) << path << " plays the click";
    // One frame runs after the click so that the caller's next checks see the menu after it has
    // reacted.
    world_.Step(kDt);
  }
  void Key(wf::Key key) { test::TapKey(world_, key, kDt); }
  std::string Focused() {
    Button* button = world_.FindObjectOfType<KeyboardNavigation>()->focused();
    return button ? button->object().Path() : "(none)";
  }
  // Joins the names of the models active in the hierarchy with spaces. Comparing with a single
  // name therefore also proves that no second model is shown, and an empty string covers the case
  // where a hidden parent hides them all.
  std::string VisibleModels() {
    std::string names;
    for (Transform* child : At("Menu/Weapons/Weapon Stand/Turntable").transform().children())
      if (child->object().activeInHierarchy()) names += (names.empty() ? "" : " ") + child->object().name();
    return names;
  }
  std::string Coins() { return At("Menu/Coins/Value").GetComponent<Text>()->text; }

  // Declared before world_, so it is destroyed after it; the tests also keep this pointer to read
  // saved values without going through the menu.
  std::shared_ptr<PreferenceStore> store_ = PreferenceStore::InMemory();
  World world_;
};

TEST_F(MainMenuScene, TheShopSellsTheShopListInTheOrderOfTheGameplaySlots) {
  // Names and prices are copied out as plain values because they are compared again after Gameplay
  // has been loaded, when the menu's own objects can't be relied on.
  std::vector<std::pair<std::string, int>> shop;
  for (Transform* child : At("Menu/Weapons/Weapon Stand/Turntable").transform().children())
    shop.emplace_back(child->object().name(), child->object().GetComponent<WeaponDetails>()->price);
  Diagnostics diagnostics;
  auto list = world_.assets().Load<WeaponShopList>("shop/weapons.json", diagnostics);
  ASSERT_NE(list, nullptr) << diagnostics.ToString();
  ASSERT_EQ(shop.size(), list->weapons.size());
  for (size_t k = 0; k < shop.size(); ++k) {
    EXPECT_EQ(shop[k].first, list->weapons[k].weaponName) << "shop index " << k;
    EXPECT_EQ(shop[k].second, list->weapons[k].price) << shop[k].first;
  }

  ASSERT_TRUE(world_.scenes().LoadNow("scenes/Gameplay.json", diagnostics)) << diagnostics.ToString();
  world_.Step(kDt);
  PlayerWeapons* holder = world_.FindObjectOfType<PlayerWeapons>();
  ASSERT_NE(holder, nullptr);
  // Slot 0 has no counterpart in the shop, so shop index k is slot k + 1. The last index read
  // below equals shop.size(), which is why the holder needs strictly more slots than the shop has
  // weapons.
  ASSERT_GT(holder->weaponOrder.size(), shop.size());
  for (size_t k = 0; k < shop.size(); ++k) {
    ASSERT_TRUE(holder->weaponOrder[k + 1]) << "slot " << k + 1;
    EXPECT_EQ(holder->weaponOrder[k + 1]->name(), shop[k].first)
        << "shop index " << k << " is slot " << k + 1;
  }
}

TEST_F(MainMenuScene, TheMouseBuysAWeaponThatTurnsOnTheStand) {
  ASSERT_EQ(Coins(), "1000");
  EXPECT_EQ(VisibleModels(), "");
  ClickOn("Menu/Home/Shop");
  EXPECT_EQ(VisibleModels(), "Pistol");
  EXPECT_TRUE(Shown("Menu/Weapons/Select"));
  ClickOn("Menu/Weapons/Next");
  EXPECT_EQ(VisibleModels(), "Assault Rifle");
  EXPECT_EQ(At("Menu/Weapons/Buy/Price").GetComponent<Text>()->text, "800");
  const Quat before = At("Menu/Weapons/Weapon Stand/Turntable").transform().rotation();
  Run(0.5f);
  const Quat after = At("Menu/Weapons/Weapon Stand/Turntable").transform().rotation();
  // A turn about the y axis shows in the y and w parts of the quaternion. From no rotation, a 10
  // degree turn changes y by about 0.087 and w by about 0.004, which passes the 0.05 limit.
  EXPECT_GT(std::abs(before.y - after.y) + std::abs(before.w - after.w), 0.05f) << "the stand turns";

  ClickOn("Menu/Weapons/Buy");
  EXPECT_EQ(store_->GetInt("Weapon1"), 1);
  // The saved selection counts from 1 like the Gameplay slots, while the purchase key counts from
  // 0: the rifle is Weapon1 but selection 2. The price of 800 leaves 200 of the 1000 coins.
  EXPECT_EQ(store_->GetInt("SelectedWeaponIndex"), 2);
  EXPECT_EQ(Coins(), "200");
  EXPECT_TRUE(Shown("Menu/Weapons/Select"));
  ClickOn("Menu/Weapons/Next");
  ClickOn("Menu/Weapons/Buy");
  EXPECT_EQ(store_->GetInt("Weapon2"), 0) << "200 coins do not buy the shotgun";
  EXPECT_EQ(store_->GetInt("SelectedWeaponIndex"), 2);
  ClickOn("Menu/Weapons/Back");
  EXPECT_EQ(VisibleModels(), "");
  EXPECT_TRUE(Shown("Menu/Home"));
}

TEST_F(MainMenuScene, EveryButtonClicksFirstAndTheSoundButtonsMuteAndUnmute) {
  ClickOn("Menu/Home/Sound On");
  EXPECT_EQ(store_->GetInt("Volume"), 0);
  EXPECT_FALSE(Shown("Menu/Home/Sound On"));
  EXPECT_TRUE(Shown("Menu/Home/Sound Off"));
  ClickOn("Menu/Home/Sound Off");
  EXPECT_EQ(store_->GetInt("Volume"), 1);
  EXPECT_TRUE(Shown("Menu/Home/Sound On"));
  // Every button of the menu, shown now or not, plays the click before its own action.
  int buttons = 0;
  for (Button* button : world_.FindObjectsOfType<Button>(true)) {
    // The position 0 makes this a prefix test, so buttons outside the menu's tree, such as the
    // promotion panel's Close, are skipped.
    if (button->object().Path().rfind("Menu/", 0) != 0) continue;
    ++buttons;
    const auto& bindings = button->onClick.bindings();
    // Two bindings are the least that can hold both the click sound and an action; a button with
    // only the sound would do nothing.
    ASSERT_GE(bindings.size(), 2u) << button->object().Path();
    EXPECT_NE(bindings.front().description.find("GameManager.PlayButtonClickAudio"), std::string::npos)
        << button->object().Path() << ": " << bindings.front().description;
  }
  EXPECT_GE(buttons, 15);
}

TEST_F(MainMenuScene, AWatchedAdPaysItsCoinsIntoTheLabel) {
  Run(1.5f);  // the first video loads
  ASSERT_TRUE(world_.GetSystem<AdSdk>().IsRewardedVideoAvailable());
  ClickOn("Menu/Home/Coins For An Ad");
  ASSERT_NE(world_.GetSystem<AdSdk>().adOnScreen(), nullptr);
  // Long enough for the video to play to its end; the reward of 50 then takes the 1000 coins to
  // 1050, in the store and in the label.
  Run(7);
  EXPECT_EQ(store_->GetInt("TotalCoins"), 1050);
  EXPECT_EQ(Coins(), "1050");
}

TEST_F(MainMenuScene, TheKeyboardWorksEveryPanel) {
  EXPECT_EQ(Focused(), "Menu/Home/Play");
  EXPECT_TRUE(Shown("Menu/Focus"));
  Key(Key::DownArrow);
  EXPECT_EQ(Focused(), "Menu/Home/Shop");
  Key(Key::Return);
  EXPECT_TRUE(Shown("Menu/Weapons"));
  EXPECT_EQ(VisibleModels(), "Pistol");
  Key(Key::Escape);
  EXPECT_TRUE(Shown("Menu/Home"));
  EXPECT_EQ(VisibleModels(), "");
  Key(Key::UpArrow);
  EXPECT_EQ(Focused(), "Menu/Home/Play");
  Key(Key::Return);
  EXPECT_TRUE(Shown("Menu/Modes"));
  EXPECT_EQ(Focused(), "Menu/Modes/Easy");
  Key(Key::DownArrow);
  Key(Key::DownArrow);
  EXPECT_EQ(Focused(), "Menu/Modes/Hard");
  Key(Key::Escape);
  EXPECT_TRUE(Shown("Menu/Home"));
  // Choosing Hard would have stored 2, so 0 shows that Escape left the panel without pressing the
  // focused button.
  EXPECT_EQ(store_->GetInt("Mode"), 0) << "leaving chose nothing";
}

// The default build has no app key; the menu's own test key starts the SDK stand-in all the same, so
// coins for an ad pay in every build.
TEST(MainMenuAds, WithNoKeyBuiltInTheScenesTestKeyStartsTheSdkAndAWatchedVideoPays) {
  // The app key is static and shared with other tests. The member initializer copies it before the
  // constructor body clears it, and the destructor puts it back even when an ASSERT returns early.
  struct NoBuiltInKey {
    NoBuiltInKey() { AddIds::adNetworkAppKey.clear(); }
    ~NoBuiltInKey() { AddIds::adNetworkAppKey = builtIn; }
    std::string builtIn = AddIds::adNetworkAppKey;
  } noKey;
  std::shared_ptr<PreferenceStore> store = PreferenceStore::InMemory();
  World world;
  world.GetSystem<Preferences>().Install(store);
  world.assets().SetRoot(WF_SOURCE_DIR "/assets");
  Diagnostics diagnostics;
  ASSERT_TRUE(world.scenes().LoadNow("scenes/MainMenu.json", diagnostics)) << diagnostics.ToString();
  world.Run(1.5f, kDt);
  AdNetworkManager* manager = AdNetworkManager::Instance.Get();
  ASSERT_NE(manager, nullptr);
  EXPECT_TRUE(manager->isTestingActive);
  EXPECT_FALSE(manager->TestAdNetworkKey_android.empty());
  AdSdk& sdk = world.GetSystem<AdSdk>();
  ASSERT_TRUE(sdk.initialized());
  std::vector<std::string> keys;
  for (const AdCall& call : sdk.calls())
    if (call.operation == AdOperation::Init) keys.push_back(call.argument);
  // Comparing the whole list also proves that the SDK was initialized exactly once.
  EXPECT_EQ(keys, std::vector<std::string>{manager->TestAdNetworkKey_android});

  const int before = store->GetInt("TotalCoins");
  ASSERT_TRUE(sdk.IsRewardedVideoAvailable());
  world.FindObjectOfType<MainMenuUI>()->RewardAd();
  // One second beyond the video's length, taken from the SDK's settings so the wait follows them.
  world.Run(sdk.settings().rewardedSeconds + 1, kDt);
  EXPECT_EQ(store->GetInt("TotalCoins"), before + AddsMain::Instance->RewardCash);
}

TEST_F(MainMenuScene, UnderTheLoadingScreenNoButtonHasTheKeyboard) {
  Diagnostics diagnostics;
  // The fixture loads its scene by path; this test sets off a real scene change, so it loads the
  // build list too.
  ASSERT_TRUE(world_.scenes().LoadBuildList("build.json", diagnostics)) << diagnostics.ToString();
  Run(1.5f);  // the interstitial loads, so the way into the level shows it (the headless player closes it)
  ClickOn("Menu/Home/Play");
  EXPECT_EQ(Focused(), "Menu/Modes/Easy");
  ClickOn("Menu/Modes/Hard");  // the mouse chose; the keyboard's focus is still on Easy
  ASSERT_EQ(store_->GetInt("Mode"), 2);
  // Waits for the loading screen for at most 300 frames, 15 seconds of game time, so a screen that
  // never comes fails the assertion below instead of hanging.
  for (int frame = 0; frame < 300 && !Shown("Menu/Loading"); ++frame)
    world_.Step(kDt);
  ASSERT_TRUE(Shown("Menu/Loading"));
  world_.Step(kDt);
  // The mode panel is still up under the loading screen, but covered: neither its frame nor Enter.
  EXPECT_FALSE(Shown("Menu/Focus")) << "the focus frame is drawn over the loading screen";
  EXPECT_EQ(Focused(), "(none)");
  Key(Key::Return);
  EXPECT_EQ(store_->GetInt("Mode"), 2) << "Enter pressed the covered Easy button";
}

}  // namespace
}  // namespace wf
