// PreferenceManager: one per scene that needs it (main menu, gameplay). Holds the names of the game's
// main preference keys, reads and writes integers through the preference store of the world, and gives
// a fresh install its starting coin balance when it starts.
//
// Other components find it by type at their own start and build keys from its fields; a weapon's
// ownership key is weaponPrefString followed by the shop index in decimal ("Weapon2").
#pragma once

#include <string>

#include "platform/core/Component.h"

namespace wf {

template <class T>
class Describer;

class PreferenceManager : public Component {
 public:
  // Key names. Other components use some of the same keys as literals, so scenes must keep these.
  std::string modePrefString = "Mode";                       // 0 Easy, 1 Medium, 2 Hard
  std::string volumeString = "Volume";                       // 1 sound on, 0 muted
  std::string weaponPrefString = "Weapon";                   // prefix of the per-weapon ownership keys
  std::string selectedWeaponString = "SelectedWeaponIndex";  // shop index + 1 of the weapon to play with
  std::string ownedWeaponString = "Owned";                   // not read by anything
  std::string coinsString = "TotalCoins";                    // the coin balance

  // The store's value under `_name`; 0 when it was never written.
  int GetPref(const std::string& _name);
  // Stores `_value` under `_name`, replacing any previous value.
  void SetPref(const std::string& _name, int _value);

  // On the first run (no "GameRunFirstTime" yet) stores the starting balance and refreshes the scene's
  // coins display, if it has one.
  void Start() override;

  static constexpr int kStartingCoins = 1000;

  // `_balance` plus `_amount` (negative for a purchase), held at the 32-bit limits instead of wrapping
  // round: a rich player stays rich, and signed overflow is undefined behaviour. Every change of a coin
  // balance goes through it (kill rewards, the level's reward, ad rewards, the shop).
  static int AddCoins(int _balance, int _amount);

  static void Describe(Describer<PreferenceManager>& d);
};

}  // namespace wf
