/*
 * Shows how static preference calls reach a store: they go to the world made last, which keeps
 * values in memory until a store is installed in it. Both tests depend on the order in which
 * worlds are created and destroyed, since that decides which one answers.
 */
#include "platform/prefs/Preferences.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/World.h"

namespace wf {
namespace {

TEST(Preferences, AWorldWithoutAnInstalledStoreKeepsValuesInMemoryForItselfOnly) {
  {
    World world;
    EXPECT_EQ(PlayerPrefs::GetInt("TotalCoins"), 0);
    PlayerPrefs::SetInt("TotalCoins", 1000);
    EXPECT_EQ(PlayerPrefs::GetInt("TotalCoins"), 1000);
    EXPECT_TRUE(world.GetSystem<Preferences>().store().inMemory());
  }
  World next;
  EXPECT_EQ(PlayerPrefs::GetInt("TotalCoins"), 0);
}

TEST(Preferences, TheFacadeUsesTheCurrentWorldsInstalledStore) {
  std::string dir = (std::filesystem::temp_directory_path() / "wf-prefs-XXXXXX").string();
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  std::string path = dir + "/prefs.sqlite";
  std::shared_ptr<PreferenceStore> file = PreferenceStore::Open(path);
  {
    World first;
    first.GetSystem<Preferences>().Install(file);
    PlayerPrefs::SetInt("Mode", 2);
    World other;  // now current, with a store of its own
    EXPECT_EQ(PlayerPrefs::GetInt("Mode"), 0);
    PlayerPrefs::SetInt("Mode", 1);
    EXPECT_EQ(first.GetSystem<Preferences>().GetInt("Mode"), 2);
  }
  // Gives up the test's own share now that both worlds are gone, so the next Open reads the value
  // from the file.
  file.reset();
  {
    World again;
    again.GetSystem<Preferences>().Install(PreferenceStore::Open(path));
    EXPECT_EQ(PlayerPrefs::GetInt("Mode"), 2);
    EXPECT_TRUE(PlayerPrefs::HasKey("Mode"));
    EXPECT_FALSE(PlayerPrefs::HasKey("Volume"));
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace wf
