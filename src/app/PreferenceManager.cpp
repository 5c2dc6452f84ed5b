#include "app/PreferenceManager.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "app/CoinsDisplay.h"
#include "platform/core/TypeRegistry.h"
#include "platform/prefs/Preferences.h"

namespace wf {

int PreferenceManager::AddCoins(int _balance, int _amount) {
  const int64_t sum = int64_t{_balance} + _amount;
  return static_cast<int>(
      std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The store of this component's own world, which need not be the current one.
int PreferenceManager::GetPref(const std::string& _name) {
  return world().GetSystem<Preferences>().GetInt(_name);
}

void PreferenceManager::SetPref(const std::string& _name, int _value) {
  world().GetSystem<Preferences>().SetInt(_name, _value);
}

void PreferenceManager::Start() {
  // The flag is a literal, not a field: scenes cannot rename it, so the grant happens once per device.
  if (GetPref("GameRunFirstTime") != 0) return;
  // A balance already there is replaced too: without the flag this counts as a first run.
  SetPref(coinsString, kStartingCoins);
  SetPref("GameRunFirstTime", 1);
  if (CoinsDisplay* display = FindObjectOfType<CoinsDisplay>()) display->UpdateCoinsUI();
}

void PreferenceManager::Describe(Describer<PreferenceManager>& d) {
  d.Field("modePrefString", &PreferenceManager::modePrefString);
  d.Field("volumeString", &PreferenceManager::volumeString);
  d.Field("weaponPrefString", &PreferenceManager::weaponPrefString);
  d.Field("selectedWeaponString", &PreferenceManager::selectedWeaponString);
  d.Field("ownedWeaponString", &PreferenceManager::ownedWeaponString);
  d.Field("coinsString", &PreferenceManager::coinsString);
}

WF_REGISTER_COMPONENT(PreferenceManager, Component)

}  // namespace wf
