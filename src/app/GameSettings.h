// GameSettings: the player's own settings (look speed, inverted look, field of view, master volume,
// frame-rate cap), kept as integers in the preference store under keys of their own, beside the game's
// keys. Each has a range and a default that plays as the game did before it had the setting; a key
// never written reads as its default, and a stored value outside the range (a hand edit) reads as the
// default too, said once in the log for that value.
//
// The scene's GameManager owns one and applies the values (GameManager::ApplySettings); the settings
// panel (menus/SettingsPanel) changes them through it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace wf {

class World;

enum class Setting { MouseSensitivity, InvertLook, FieldOfView, MasterVolume, FrameRateCap };
inline constexpr int kSettingCount = 5;

struct SettingInfo {
  const char* key;           // the preference key
  int minimum;               // lowest value accepted on read
  int maximum;               // highest value accepted on read
  int fallback;              // the default: absent or out of range
  std::vector<int> choices;  // what the panel's steppers walk through, ascending, inside the range
};

class GameSettings {
 public:
  explicit GameSettings(World& world) : world_(world) {}

  static const SettingInfo& Info(Setting setting);

  // The stored value, or the default when it is absent or out of range.
  int Get(Setting setting);
  // Stores `value` clamped into the range.
  void Set(Setting setting, int value);
  // Stores the next (`direction` > 0) or previous choice after the current value, staying at the ends;
  // returns the new value.
  int Step(Setting setting, int direction);

 private:
  World& world_;
  std::array<std::optional<int32_t>, kSettingCount> reported_{};  // the bad value last logged per setting
};

}  // namespace wf
