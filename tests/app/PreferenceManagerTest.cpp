/*
 * Checks how a scene start hands out the opening coin balance and how preferences are read and
 * written by key. Each test builds an in-memory store, lets a SceneRun install it in a fresh
 * World, steps some frames and then compares the store with what the recording display saw. The
 * store is shared between test and world, so it can be inspected directly and handed to a second
 * run. Presets and key names have to be in place before the first frame, because that is when the
 * balance is granted.
 */
#include "app/PreferenceManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/CoinsDisplay.h"
#include "platform/core/JsonCodec.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"

namespace wf {
namespace {

// Stands where the main menu's coins label will be: records what it showed and when it was asked.
class RecordingCoinsDisplay : public CoinsDisplay {
 public:
  // Reads the balance at the moment of the call, so an entry of 1000 also proves that the coins
  // were stored before the display was told.
  void UpdateCoinsUI() override { shown.push_back(PlayerPrefs::GetInt("TotalCoins")); }
  std::vector<int> shown;
};

// One scene run over a store that outlives it, as the device's file outlives the app.
struct SceneRun {
  explicit SceneRun(std::shared_ptr<PreferenceStore> store, bool withDisplay = false) {
    // Installed before any object exists, so that whatever the components read once frames run
    // comes from this store.
    world.GetSystem<Preferences>().Install(std::move(store));
    if (withDisplay) display = &world.CreateObject("MainMenu").AddComponent<RecordingCoinsDisplay>();
    manager = &world.CreateObject("PreferenceManager").AddComponent<PreferenceManager>();
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i)
      world.Step(1.0f / 60);
  }

  World world;
  PreferenceManager* manager = nullptr;
  // Stays null unless withDisplay is set, so check it before use. Like manager, it points into an
  // object of world and must not be used after the run ends.
  RecordingCoinsDisplay* display = nullptr;
};

TEST(PreferenceManager, StartGivesOnlyAFirstRunTheStartingBalance) {
  struct Case {
    const char* name;
    int presetFlag;   // "GameRunFirstTime" before the scene starts
    int presetCoins;  // "TotalCoins" before
    bool withDisplay;
    int coinsAfter;
    std::vector<int> shown;  // what the display showed, in order
  };
  const Case cases[] = {
      {"fresh install with the main menu", 0, 0, true, 1000, {1000}},
      {"fresh install in a scene without a coins display", 0, 0, false, 1000, {}},
      {"flag lost while a balance is stored", 0, 5000, true, 1000, {1000}},
      {"later runs keep the balance", 1, 750, true, 750, {}},
      {"an odd flag value still counts as set", -3, 0, true, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<PreferenceStore> store = PreferenceStore::InMemory();
    // A preset of 0 leaves the key absent instead of storing a zero, which is how the table
    // expresses a fresh install.
    if (c.presetFlag) store->SetInt("GameRunFirstTime", c.presetFlag);
    if (c.presetCoins) store->SetInt("TotalCoins", c.presetCoins);

    SceneRun run(store, c.withDisplay);
    EXPECT_EQ(store->GetInt("TotalCoins"), c.presetCoins);  // nothing happens before the first frame
    // One frame is enough for the grant; the further two would expose a repeated one as a second
    // entry in shown.
    run.Frames(3);
    EXPECT_EQ(store->GetInt("TotalCoins"), c.coinsAfter);
    // A flag that was already set keeps its value, so -3 stays -3, while an absent one becomes 1.
    EXPECT_EQ(store->GetInt("GameRunFirstTime"), c.presetFlag ? c.presetFlag : 1);
    if (run.display) {
      EXPECT_EQ(run.display->shown, c.shown);
    }
  }
}

TEST(PreferenceManager, ASecondStartOfTheMenuSceneLeavesTheBalanceAlone) {
  std::shared_ptr<PreferenceStore> store = PreferenceStore::InMemory();
  {
    SceneRun first(store, true);
    first.Frames(1);
    ASSERT_EQ(first.display->shown, std::vector<int>{1000});
    // Leaves 700 in the store, a value that differs from both 0 and 1000, so a second grant could
    // not go unnoticed.
    first.manager->SetPref("TotalCoins", 1000 - 300);  // bought something
  }
  SceneRun second(store, true);
  second.Frames(2);
  EXPECT_EQ(store->GetInt("TotalCoins"), 700);
  EXPECT_TRUE(second.display->shown.empty());
}

TEST(PreferenceManager, TheStartingBalanceGoesUnderTheKeyTheSceneNames) {
  std::shared_ptr<PreferenceStore> store = PreferenceStore::InMemory();
  SceneRun run(store);
  // Changed before the first frame, since the grant looks up the key name then.
  run.manager->coinsString = "Coins";
  run.Frames(1);
  EXPECT_EQ(store->GetInt("Coins"), 1000);
  EXPECT_EQ(store->GetInt("TotalCoins"), 0);
}

TEST(PreferenceManager, PrefsReadAndWriteTheWorldsStoreByKey) {
  std::shared_ptr<PreferenceStore> store = PreferenceStore::InMemory();
  SceneRun run(store);
  run.Frames(1);
  PreferenceManager& prefs = *run.manager;
  EXPECT_EQ(prefs.GetPref(prefs.ownedWeaponString), 0);
  EXPECT_EQ(prefs.GetPref(prefs.modePrefString), 0);
  EXPECT_EQ(prefs.GetPref(prefs.weaponPrefString + std::to_string(2)), 0);

  prefs.SetPref(prefs.weaponPrefString + std::to_string(2), 1);
  prefs.SetPref(prefs.selectedWeaponString, 4);
  prefs.SetPref(prefs.modePrefString, -7);  // not validated
  EXPECT_EQ(store->GetInt("Weapon2"), 1);
  // The bare prefix is a key of its own: writing "Weapon" + "2" must leave it untouched.
  EXPECT_EQ(store->GetInt("Weapon"), 0);
  EXPECT_EQ(store->GetInt("SelectedWeaponIndex"), 4);
  EXPECT_EQ(prefs.GetPref("Mode"), -7);
  prefs.SetPref("Mode", 2);
  EXPECT_EQ(prefs.GetPref("Mode"), 2);
}

TEST(PreferenceManager, DescribesItsKeyNamesInDeclarationOrder) {
  const TypeInfo* type = TypeRegistry::Get().Find("PreferenceManager");
  ASSERT_NE(type, nullptr);
  EXPECT_TRUE(type->isComponent);
  PreferenceManager defaults;
  std::vector<std::pair<std::string, std::string>> fields;
  for (const FieldInfo& f : type->fields)
    fields.emplace_back(f.name, f.write(&defaults).get<std::string>());
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"modePrefString", "Mode"},     {"volumeString", "Volume"},
      {"weaponPrefString", "Weapon"}, {"selectedWeaponString", "SelectedWeaponIndex"},
      {"ownedWeaponString", "Owned"}, {"coinsString", "TotalCoins"},
  };
  // Compares vectors, not maps, so reordering the fields fails as surely as renaming one or
  // changing its default.
  EXPECT_EQ(fields, expected);
}

}  // namespace
}  // namespace wf
