// Preferences: the preference store of a running World, and PlayerPrefs, the static facade that game
// code calls (PlayerPrefs::GetInt("TotalCoins")), over World::Current().
//
// The program opens the file (from --prefs or PreferenceStore::DefaultPath()) and installs it with
// world.GetSystem<Preferences>().Install(store); tests install an in-memory or temp-file store. The
// store is shared, so several worlds (a test's second run, the scenario runner) can use one file.
//
// A world nobody installed a store in gets a fresh in-memory one on first use: its values are lost when
// the world ends, which suits headless runs and tests but never real play.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/core/World.h"
#include "platform/prefs/PreferenceStore.h"

namespace wf {

class Preferences : public WorldSystem {
 public:
  static constexpr SystemOrder kFrameOrder = SystemOrder::Preferences;
  explicit Preferences(World& world);

  // Replaces the store (a null store installs a fresh in-memory one).
  void Install(std::shared_ptr<PreferenceStore> store);
  PreferenceStore& store();
  const std::shared_ptr<PreferenceStore>& shared();

  int32_t GetInt(std::string_view key) { return store().GetInt(key); }
  void SetInt(std::string_view key, int32_t value) { store().SetInt(key, value); }
  bool HasKey(std::string_view key) { return store().HasKey(key); }

 private:
  std::shared_ptr<PreferenceStore> store_;
};

// Game-facing calls on the current world's store. A key never written reads 0.
namespace PlayerPrefs {
int32_t GetInt(std::string_view key);
void SetInt(std::string_view key, int32_t value);
bool HasKey(std::string_view key);
}  // namespace PlayerPrefs

}  // namespace wf
